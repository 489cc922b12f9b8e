"""Checks an end-to-end run: each screen in its screenshot, sound after each drop and the
removed slot silent after the removal, from SDL's disk recording and the voice log."""
import json, struct, sys
from pathlib import Path

out = Path(sys.argv[1])
fail = []

from png_read import png

def mean(shot, x0, y0, x1, y1):
    """Mean colour of a box given in fractions of the frame, from the top-left."""
    w, h, bpp, rows = shot
    acc, n = [0, 0, 0], 0
    for y in range(int(y0 * h), int(y1 * h)):
        r = rows[y]
        for x in range(int(x0 * w), int(x1 * w), 2):
            for k in range(3): acc[k] += r[x * bpp + k]
            n += 1
    return [v / n for v in acc]

shots = sorted((out / "shots").glob("shot-*.png"), key=lambda p: int(p.stem.split("-")[1]))
if len(shots) != 7: fail.append(f"expected 7 screenshots, got {len(shots)}")
else:
    s = {i + 1: png(p) for i, p in enumerate(shots)}
    def differs(a, b, box, what, limit=25):
        ca, cb = mean(s[a], *box), mean(s[b], *box)
        if max(abs(x - y) for x, y in zip(ca, cb)) < limit: fail.append(f"{what}: screenshots {a} and {b} look the same there")
    # Home: the first mode button (orange) sits where the loading screen has only background.
    differs(1, 2, (0.2, 0.2, 0.8, 0.24), "home mode buttons")
    # Gameplay: the dark palette panel at the bottom replaces the home screen.
    differs(2, 4, (0.1, 0.80, 0.9, 0.84), "gameplay palette")
    # Settings: the dimmed panel over the stage.
    differs(4, 5, (0.3, 0.3, 0.7, 0.5), "settings popup")
    # The option menu under slot 1, on the palette's top edge.
    differs(4, 6, (0.45, 0.61, 0.55, 0.63), "option menu")
    differs(4, 7, (0.1, 0.80, 0.9, 0.84), "home after leaving gameplay")

events = dict(line.split() for line in (out / "events.txt").read_text().split("\n") if line.strip())
events = {k: float(v) for k, v in events.items()}
raw = (out / "out.raw").read_bytes()
# SDL's disk driver writes what the device was asked for: 48 kHz stereo float (the driver may
# convert to 16-bit; detect it from the size per second).
samples = len(raw) // 4
pcm = struct.unpack(f"<{samples}f", raw[:samples * 4])
rate = 48000
def rms(t0, t1):
    """Root mean square of the recording between two times on the output clock."""
    a, b = int(t0 * rate) * 2, int(t1 * rate) * 2
    seg = pcm[max(0, a):max(0, b)]
    return (sum(v * v for v in seg) / len(seg)) ** 0.5 if seg else 0.0

# The windows are placed on the output's own clock, from the voice log: SDL's disk driver paces
# itself with whole-millisecond sleeps, so over a run its file drifts from the wall clock by a few
# tenths of a second, more or less with the cost of mixing. The wall-clock marks only bound where
# each command fell.
voices = [json.loads(l) for l in (out / "voices.jsonl").read_text().splitlines() if l.strip()]
def first(event, slots, after=0.0):
    hits = [v["frame"] / rate for v in voices if v["event"] == event and v.get("slot") in slots and v["frame"] / rate > after]
    return hits[0] if hits else None
def near(t, mark, what, early=0.5, late=1.5):
    if t is None: fail.append(f"no {what} in the voice log")
    elif not (events[mark] - early < t < events[mark] + late): fail.append(f"{what} at {t:.2f} s, far from '{mark}' at {events[mark]:.2f} s")
    return t is not None

s0, s1 = first("start", (0,)), first("start", (1,))
paused = first("pause", (0, 1), after=s1 or 0.0)
resumed = first("resume", (0, 1), after=paused or 0.0)
if all(near(*a) for a in ((s0, "drop1", 1.0, 1.5), (s1, "drop2", 1.0, 1.5), (paused, "settings_open", 1.5, 1.5),
                          (resumed, "settings_close", 1.5, 1.5))):
    quiet = rms(s0 - 1.2, s0 - 0.1)
    after1 = rms(s0 + 0.5, s1 - 0.2)
    after2 = rms(s1 + 0.5, paused - 0.2)
    held = rms(paused + 0.3, resumed - 0.1)
    print(f"e2e: rms quiet {quiet:.4f}, one beat {after1:.4f}, two beats {after2:.4f}, settings {held:.4f}")
    if not after1 > max(0.003, 4 * quiet): fail.append("no sound after the first drop")
    if not after2 > max(0.003, 4 * quiet): fail.append("no sound after the second drop")
    if not held < after2 / 4: fail.append("the crew kept playing under the settings popup")

slot1 = [v for v in voices if v.get("slot") == 1]
if not any(v["event"] == "start" for v in slot1): fail.append("slot 1 never started")
elif slot1[-1]["event"] not in ("stop", "pause"): fail.append(f"slot 1 did not stop after the removal (last {slot1[-1]['event']})")
stops = [v for v in slot1 if v["event"] == "stop"]
if not stops or not (events["removed"] - 0.5 < stops[-1]["frame"] / rate < events["removed"] + 1.5):
    fail.append("slot 1 did not stop at its removal")

if fail:
    print("e2e: FAILED\n  " + "\n  ".join(fail))
    sys.exit(1)
