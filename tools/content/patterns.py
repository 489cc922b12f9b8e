"""Reads the pattern files that the synthesiser renders: modes, beats, clips and note onsets."""
import os

STEP_CHARS = set("xXo.-_")


class Beat:
    def __init__(self, beat_id):
        self.id = beat_id
        self.name = beat_id
        self.family = "perc"
        self.lock = False
        self.cycle = 1
        self.out = beat_id
        self.delay_play = 0.0
        self.clips = []  # each: list of lanes; a lane: (instrument, [(step, length, has_pitch, velocity)])


class Mode:
    def __init__(self, path):
        self.path = path
        self.mode = ""
        self.title = ""
        self.key = ""
        self.bpm = 120.0
        self.meter = 4
        self.steps = 4
        self.bars = 1
        self.swing = 0.0
        self.theme = {}
        self.beats = []

    @property
    def steps_per_loop(self):
        return self.meter * self.steps * self.bars

    @property
    def samples_per_loop(self):
        return round(60.0 / self.bpm * self.meter * self.bars * 48000)

    @property
    def time_loop(self):
        return self.samples_per_loop / 48000

    @property
    def step_seconds(self):
        return self.time_loop / self.steps_per_loop

    @property
    def beat_seconds(self):
        return 60.0 / self.bpm

    def clip_seconds(self, beat):
        return self.time_loop * beat.cycle


def parse_steps(tokens):
    events = []
    step = 0
    for tok in tokens:
        if set(tok) <= STEP_CHARS:
            for ch in tok:
                if ch == "_":
                    events[-1][1] += 1
                elif ch != "-":
                    vel = {"X": 1.25, "x": 1.0, "o": 0.6, ".": 0.3}[ch]
                    events.append([step, 1, False, vel])
                step += 1
        else:
            vel = float(tok.split("@")[1]) if "@" in tok else 1.0
            events.append([step, 1, True, vel])
            step += 1
    return events, step


def load(path):
    m = Mode(path)
    beat = None
    with open(path) as f:
        for raw in f:
            line = raw.split("# ")[0] if not raw.lstrip().startswith("#") else ""
            parts = line.split()
            if not parts:
                continue
            key, rest = parts[0], parts[1:]
            if key == "mode":
                m.mode = rest[0]
            elif key == "title":
                m.title = " ".join(rest)
            elif key == "key":
                m.key = " ".join(rest)
            elif key == "bpm":
                m.bpm = float(rest[0])
            elif key == "meter":
                m.meter = int(rest[0])
            elif key == "steps":
                m.steps = int(rest[0])
            elif key == "bars":
                m.bars = int(rest[0])
            elif key == "swing":
                m.swing = float(rest[0])
            elif key == "theme":
                for item in rest:
                    k, v = item.split("=")
                    m.theme[k] = v.split(",")
            elif key == "beat":
                beat = Beat(rest[0])
                m.beats.append(beat)
            elif key == "name":
                beat.name = " ".join(rest)
            elif key == "family":
                beat.family = rest[0]
            elif key == "lock":
                beat.lock = rest[0] == "true"
            elif key == "cycle":
                beat.cycle = int(rest[0])
            elif key == "out":
                beat.out = rest[0]
            elif key == "delayPlay":
                beat.delay_play = float(rest[0])
            elif key == "clip":
                beat.clips.append([])
            elif key == "lane":
                colon = rest.index(":")
                params = dict(p.split("=") for p in rest[1:colon])
                events, length = parse_steps(rest[colon + 1:])
                times = int(params.get("repeat", "1"))
                tiled = [[e[0] + t * length] + e[1:] for t in range(times) for e in events]
                beat.clips[-1].append((rest[0], tiled))
    return m


def load_modes(folder):
    return [load(os.path.join(folder, "mode%d.txt" % i)) for i in range(1, 6)]


def onsets(mode, beat, clip_index):
    """Note starts of one clip as (seconds, length in seconds, velocity), merged over lanes."""
    out = []
    for instrument, events in beat.clips[clip_index]:
        for step, length, _, vel in events:
            t = step * mode.step_seconds
            if step % 2 == 1:
                t += mode.swing * mode.step_seconds
            out.append((t, length * mode.step_seconds, vel))
    out.sort()
    return out
