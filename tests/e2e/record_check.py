"""Checks the mix recorded with the record button in an end-to-end run: one Ogg Vorbis file in
the music folder, as long as the recording was, holding the mixer's own output (SDL's disk
file, found where the game's log says the recording began) with both characters of the voice
log playing through it."""
import json, math, random, struct, subprocess, sys, wave
from pathlib import Path

out = Path(sys.argv[1])
fail = []
rate = 48000

files = sorted((out / "music" / "LoopCrew").glob("LoopCrew-*.ogg"))
if len(files) != 1:
    sys.exit(f"e2e record: expected one recording in {out / 'music' / 'LoopCrew'}, found {len(files)}")
wav = out / "recording.wav"
subprocess.run(["oggdec", "-Q", "-o", str(wav), str(files[0])], check=True)
with wave.open(str(wav)) as w:
    assert w.getframerate() == rate and w.getnchannels() == 2 and w.getsampwidth() == 2
    frames = w.getnframes()
    rec = struct.unpack(f"<{frames * 2}h", w.readframes(frames))
rec = [v / 32768 for v in rec]
seconds = frames / rate

events = {k: float(v) for k, v in (l.split() for l in (out / "events.txt").read_text().splitlines() if l.strip())}
pressed = events["rec_stop"] - events["rec_start"]
# The presses bound the recording; the game sees each click a little after xdotool sends it
# (more so on a busy machine).
if not (max(9.5, pressed - 0.5) <= seconds <= pressed + 1.0):
    fail.append(f"the recording lasts {seconds:.2f} s for presses {pressed:.2f} s apart")

log = (out / "game.log").read_text()
start = None
for line in log.splitlines():
    if "record: recording to" in line and "from output frame" in line:
        start = int(line.rsplit("from output frame", 1)[1].split()[0])
if start is None: sys.exit("e2e record: the game's log does not say where the recording began")

raw = (out / "out.raw").read_bytes()
n = len(raw) // 4
pcm = struct.unpack(f"<{n}f", raw[:n * 4])

# Where the file lies on the output: the tap starts within a device buffer of the logged frame.
random.seed(7)
probes = [random.randrange(0, frames - 1) for _ in range(1500)]
def err(offset):
    return sum((rec[2 * i] - pcm[2 * (start + offset + i)]) ** 2 for i in probes if 0 <= start + offset + i < n // 2)
best = min(range(-1024, 1025), key=err)
sig = noise = 0.0
for i in range(frames):
    j = start + best + i
    if j >= n // 2: break
    for c in (0, 1):
        a = pcm[2 * j + c]
        sig += a * a
        noise += (a - rec[2 * i + c]) ** 2
snr = 10 * math.log10(sig / max(noise, 1e-12))
rms = math.sqrt(sig / (2 * frames))
if rms < 0.02: fail.append(f"the disk output is nearly silent where the recording lies (rms {rms:.4f})")
if snr < 12: fail.append(f"the recording does not match the mixer's output: {snr:.1f} dB at offset {best}")

# The voice log: both characters were playing through the recording and restarted in it.
voices = [json.loads(l) for l in (out / "voices.jsonl").read_text().splitlines() if l.strip()]
t0, t1 = start + best, start + best + frames
for slot in (0, 1):
    mine = [v for v in voices if v.get("slot") == slot]
    before = [v for v in mine if v["frame"] <= t0]
    inside = [v for v in mine if t0 < v["frame"] < t1]
    if not before or before[-1]["event"] not in ("start", "resume"):
        fail.append(f"slot {slot} was not playing when the recording began")
    if any(v["event"] in ("stop", "pause") for v in inside):
        fail.append(f"slot {slot} stopped during the recording")
    restarts = [v for v in inside if v["event"] == "start"]
    if len(restarts) < 4: fail.append(f"slot {slot}: {len(restarts)} restarts in ten seconds of a 2 s loop")
    # Each restart is heard: the recording around it carries sound.
    for v in restarts:
        i = v["frame"] - t0
        seg = rec[2 * i:2 * min(frames, i + 4800)]
        if seg and math.sqrt(sum(x * x for x in seg) / len(seg)) < 0.01:
            fail.append(f"slot {slot}'s restart at frame {v['frame']} is silent in the recording")

print(f"e2e record: {files[0].name}: {seconds:.2f} s (presses {pressed:.2f} s apart), matches the output at "
      f"{best:+d} frames from the logged start with {snr:.1f} dB, rms {rms:.3f}")
if fail:
    print("e2e record: FAILED\n  " + "\n  ".join(fail))
    sys.exit(1)
