"""Is this window grab the home screen? Compares it cell by cell with a headless render of the
home screen made by the same program. Usage: home_check.py WINDOW.ppm HEADLESS.png"""
import pathlib, sys

from png_read import png, ppm, box, dist

window, headless = ppm(pathlib.Path(sys.argv[1])), png(pathlib.Path(sys.argv[2]))
# The bottom eighth holds the ad banner, which a short headless session does not show yet.
grid = [((i + 0.5) / 8, (j + 0.5) / 16 * 0.875) for j in range(16) for i in range(8)]
cols = [box(window, *p) for p in grid]
spread = max(max(c[k] for c in cols) - min(c[k] for c in cols) for k in range(3))
off = sum(1 for c, p in zip(cols, grid) if dist(c, box(headless, *p)) > 40)
print(f"home_check: {off} of {len(grid)} cells differ from the headless home screen, colour spread {spread:.0f}")
sys.exit(0 if spread >= 60 and off <= len(grid) // 10 else 1)
