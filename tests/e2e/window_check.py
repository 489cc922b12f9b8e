"""Checks a window_check run: the pointer event log names the objects the xdotool gestures
landed on, and the window's pixels match the headless render of the home screen cell by cell."""
import re, struct, sys
from pathlib import Path

out, win_w, win_h = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
fail = []

# ---- pointer events ----
line_re = re.compile(r"pointer (\w+) finger (\d+) at \((-?\d+), (-?\d+)\) on (\S.*)$")
events = []
for line in (out / "game.log").read_text(errors="replace").splitlines():
    m = line_re.search(line)
    if m: events.append((m[1], int(m[2]), m[5].strip(), int(m[3]), int(m[4])))
print(f"window_check: {len(events)} pointer event(s) logged")


def find(kind, pattern, after=0):
    """Index of the first event of `kind` at or after `after` whose object path matches."""
    for i in range(after, len(events)):
        if events[i][0] == kind and re.search(pattern, events[i][2]): return i
    return None


def sequence(what, steps):
    """The events (kind, path pattern) in this order; returns the last index."""
    at = 0
    for kind, pattern in steps:
        i = find(kind, pattern, at)
        if i is None:
            fail.append(f"{what}: no {kind} on /{pattern}/ after event {at}")
            return None
        at = i + 1
    return at


MODE1 = r"(^|/)mode1$"
sequence("mode button", [("Enter", MODE1), ("Down", MODE1), ("Up", MODE1), ("Click", MODE1)])
# Nothing but the mode button took the press.
downs = [e for e in events if e[0] == "Down"]
if downs and not re.search(MODE1, downs[0][2]): fail.append(f"the first press landed on {downs[0][2]}, not mode1")
# The drag starts on a palette cell and stays on it to the end.
start = find("BeginDrag", r"(^|/)bt_beat[^/]*$")
if start is None: fail.append("no drag began on a palette cell")
else:
    cell = events[start][2]
    press = max((i for i in range(start) if events[i][0] == "Down"), default=None)
    if press is None or events[press][2] != cell: fail.append(f"the drag on {cell} did not begin with a press on it")
    c = re.escape(cell) + "$"
    # The release ends the drag: an up and an end-of-drag on the cell, in either order.
    for kind in ("Up", "EndDrag"):
        if find(kind, c, start + 1) is None: fail.append(f"palette drag: no {kind} on {cell} after the drag began")
# With no button down the pointer leaves slot 0 for the sand, enters slot 1's collider and
# leaves it again (the slots share a name; slot 1 is told by where the pointer was).
SLOT = r"(^|/)containBeats/SlotBeatPrefab$"
scale = win_w / 1080
slot1 = (round(540 * scale), win_h - round(632 * scale))  # screen pixels, from the lower-left
last_drag = max((i for i, e in enumerate(events) if e[0] == "EndDrag"), default=len(events))
enter = next((i for i in range(last_drag + 1, len(events)) if events[i][0] == "Enter" and re.search(SLOT, events[i][2])
              and max(abs(events[i][3] - slot1[0]), abs(events[i][4] - slot1[1])) <= 3), None)
if enter is None: fail.append(f"no enter on slot 1's collider near {slot1} after the drag")
else:
    nxt = next((e for e in events[enter + 1:] if e[0] in ("Enter", "Exit")), None)
    if nxt is None or nxt[0] != "Exit" or not re.search(SLOT, nxt[2]) or nxt[3:5] == events[enter][3:5]:
        fail.append(f"after entering slot 1 the next hover event is {nxt}, not an exit from it elsewhere")
    between = [e for e in events[last_drag + 1:enter] if e[0] == "Exit" and re.search(SLOT, e[2])]
    if not between: fail.append("the pointer never left slot 0 for the sand before slot 1")


# ---- pictures ----
from png_read import png, ppm, box, dist  # noqa: E402

shot_path = out / "shots" / "shot-1.png"
if not (out / "window.ppm").exists() or not (out / "headless.png").exists() or not shot_path.exists():
    fail.append("missing a picture (window.ppm, headless.png or shots/shot-1.png)")
else:
    window, headless, frame = ppm(out / "window.ppm"), png(out / "headless.png"), png(shot_path)
    if (window[0], window[1]) != (win_w, win_h): fail.append(f"window grab is {window[0]}x{window[1]}, not {win_w}x{win_h}")
    # The game frame keeps the 1080 x 2520 aspect; the window's bars are at most a pixel or two here.
    for name, img in (("window", window), ("headless", headless), ("F12 frame", frame)):
        if abs(img[0] / img[1] - 1080 / 2520) > 0.01: fail.append(f"{name} picture is {img[0]}x{img[1]}, not the game's aspect")
    # The bottom eighth holds the ad banner, which the window shows and a headless session of a
    # few seconds does not yet; the grid stops above it.
    grid = [((i + 0.5) / 8, (j + 0.5) / 16 * 0.875) for j in range(16) for i in range(8)]
    wcols = [box(window, *p) for p in grid]
    spread = max(max(c[k] for c in wcols) - min(c[k] for c in wcols) for k in range(3))
    if spread < 60: fail.append(f"the window looks blank (colour spread {spread:.0f})")
    if max(max(c) for c in wcols) < 40: fail.append("the window is black")
    # Cell by cell, the window against the headless render and against the frame it was given.
    for other_name, other in (("headless render", headless), ("F12 frame", frame)):
        diffs = [dist(a, box(other, *p)) for a, p in zip(wcols, grid)]
        off = sum(1 for d in diffs if d > 40)
        print(f"window_check: window vs {other_name}: {off} of {len(grid)} cells differ, mean difference "
              f"{sum(diffs) / len(diffs):.1f}")
        # Both are drawn by SDL's software renderer from the same frame: no cell may differ.
        if off > 0: fail.append(f"the window and the {other_name} differ in {off} of {len(grid)} cells")
    # Expected colours at a few points, in fractions of the frame from the top-left.
    POINTS = [("background, left", (0.06, 0.30), (255, 162, 118)), ("background, right", (0.93, 0.45), (255, 151, 124)),
              ("first mode button (orange)", (0.2, 0.22), (222, 154, 42)),
              ("third mode button (teal)", (0.2, 0.44), (41, 211, 196)),
              ("fifth mode button (pink)", (0.2, 0.66), (223, 111, 154))]
    for name, img in (("window", window), ("headless render", headless)):
        for what, p, want in POINTS:
            got = box(img, *p)
            if dist(got, want) > 30: fail.append(f"{name}: {what} is {[round(v) for v in got]}, expected about {list(want)}")

if fail:
    print("window_check: FAILED\n  " + "\n  ".join(fail))
    sys.exit(1)
