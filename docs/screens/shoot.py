#!/usr/bin/env python3
"""Screenshots of what a player meets, taken from the real game window under Xvfb.

    docs/screens/shoot.py [--game $BUILD/loopcrew] [--assets assets] [--out docs/screens] [--tag after]
                          [--sizes 417x972,300x700,1200x1000] [--display 171]

For each window size it starts a private X server, opens the game with a fresh data folder,
resizes the window and plays: home, the empty stage, a full stage of seven, the character menu
on slots 0, 3 and 6, recording the mix and its saved toast, settings with Sound off, the bottom
banner, a rewarded video, the early close of one, and the interstitial on going home. Each picture is the whole window (bars
included) grabbed from the X server, written as OUT/<state>_<W>x<H>_<tag>.png.

Where things are is read from the assets given (the stage's anchors and camera, the palette's
grid), so the same driver shoots an older build against its own assets.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
REF_W, REF_H = 1080, 2520
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
from png import write_png  # noqa: E402

SERVICES = """# instant fills, long full-screen placeholders, no expanded banner over the palette
applovin.init_latency = 0
admob.init_latency = 0
applovin.ad_seconds = 30
admob.ad_seconds = 30
applovin.banner.latency = 0
applovin.interstitial.latency = 0
applovin.rewarded.latency = 0
admob.banner.latency = 0
admob.interstitial.latency = 0
admob.rewarded.latency = 0
admob.collapsible.fill = 0
applovin.app_open.fill = 0
admob.app_open.fill = 0
"""


def read_ppm(path):
    data = open(path, "rb").read()
    parts = data.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    return w, h, parts[3]


def find(node, name):
    if node.get("name") == name:
        return node
    for child in node.get("children", []):
        hit = find(child, name)
        if hit:
            return hit
    return None


class Layout:
    """Layout points (1080 x 2520, from the top-left) of the parts the driver presses."""

    def __init__(self, assets):
        scene = json.load(open(os.path.join(assets, "Scenes", "Home.json")))
        cam = find(scene, "Main Camera")
        self.cam_size = next(c for c in cam["components"] if c["type"] == "Camera").get("orthographicSize", 5)
        self.cam_pos = cam.get("position", [0, 0, -10])
        slots = find(scene, "containSlots")
        self.anchors = [a["position"] for row in slots["children"] for a in row["children"]]
        ui = json.load(open(os.path.join(assets, "UI", "UIGameplay.json")))
        footer, content = find(ui, "footer")["rect"], find(ui, "ContentBeat")
        grid = next(c for c in content["components"] if c["type"] == "LayoutGroup")
        top = REF_H - (footer["anchoredPosition"][1] + footer["sizeDelta"][1]) - content["rect"]["anchoredPosition"][1]
        pad = grid.get("padding", [0, 0, 0, 0])
        cols, (cw, ch), (sx, sy) = grid["columns"], grid["cellSize"], grid["spacing"]
        left = pad[0]
        if grid.get("childAlignment", "UpperLeft").endswith("Center"):
            left = (REF_W - (cols * cw + (cols - 1) * sx)) / 2
        self.cells = [(left + (i % cols) * (cw + sx) + cw / 2, top + pad[2] + (i // cols) * (ch + sy) + ch / 2)
                      for i in range(10)]
        # Mode 1's palette, in order: which cells are free and which are locked behind a video.
        rows = [l.split(",") for l in open(os.path.join(assets, "dataBeats.csv")).read().splitlines()[1:] if l.strip()]
        locks = [r[-2].strip() == "true" for r in rows if r[-1].strip() == "Mode1"]
        self.free = [i for i, locked in enumerate(locks) if not locked]
        self.locked = [i for i, locked in enumerate(locks) if locked]

    def world(self, x, y):
        unit = REF_H / (2 * self.cam_size)
        return REF_W / 2 + (x - self.cam_pos[0]) * unit, REF_H / 2 - (y - self.cam_pos[1]) * unit

    def slot(self, i):
        x, y = self.anchors[i][0], self.anchors[i][1]
        return self.world(x, y + 0.9)


class Session:
    def __init__(self, args, size, work):
        self.w, self.h = size
        self.args, self.work = args, work
        data = os.path.join(work, "data")
        os.makedirs(data)
        with open(os.path.join(data, "services.ini"), "w") as f:
            f.write(SERVICES)
        self.env = dict(os.environ, DISPLAY=":%d" % args.display, SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software",
                        XDG_MUSIC_DIR=os.path.join(work, "music"), HOME=work)
        self.xvfb = subprocess.Popen(["Xvfb", ":%d" % args.display, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            if subprocess.run(["xdotool", "getmouselocation"], env=self.env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        cmd = [args.game, "--data-dir", data]
        if args.assets:
            cmd += ["--assets", args.assets]
        self.log = open(os.path.join(work, "game.log"), "w")
        self.game = subprocess.Popen(cmd, env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.wid = self.x("search", "--sync", "--name", "^LoopCrew$").split()[0]
        time.sleep(0.3)
        self.x("windowmove", self.wid, "0", "0")  # all of it on the screen, or it cannot be read back
        self.x("windowsize", self.wid, str(self.w), str(self.h))
        time.sleep(0.5)

    def x(self, *a):
        return subprocess.run(["timeout", "20", "xdotool", *a], env=self.env, capture_output=True, text=True).stdout

    def pt(self, lx, ly):
        s = min(self.w / REF_W, self.h / REF_H)
        vx, vy = (self.w - REF_W * s) / 2, (self.h - REF_H * s) / 2
        return str(round(vx + lx * s)), str(round(vy + ly * s))

    def click(self, lx, ly, wait=0.5):
        x, y = self.pt(lx, ly)
        self.x("mousemove", "--window", self.wid, x, y, "click", "1")
        time.sleep(wait)

    def drag(self, a, b):
        (x1, y1), (x2, y2) = [tuple(map(int, self.pt(*p))) for p in (a, b)]
        self.x("mousemove", "--window", self.wid, str(x1), str(y1), "mousedown", "1")
        for i in range(1, 7):
            self.x("mousemove", "--window", self.wid, str(x1 + (x2 - x1) * i // 6), str(y1 + (y2 - y1) * i // 6))
            time.sleep(0.04)
        self.x("mouseup", "1")
        time.sleep(0.4)

    def key(self, k, wait=0.5):
        self.x("key", "--window", self.wid, k)
        time.sleep(wait)

    def shot(self, state):
        self.x("mousemove", "--window", self.wid, str(self.w - 2), "1")  # the pointer off the picture
        time.sleep(0.35)
        ppm = os.path.join(self.work, state + ".ppm")
        subprocess.run([sys.executable, os.path.join(ROOT, "tests", "e2e", "xgrab.py"), self.wid, str(self.w), str(self.h),
                        ppm], env=self.env, check=True)
        w, h, rgb = read_ppm(ppm)
        out = os.path.join(self.args.out, "%s_%dx%d_%s.png" % (state, self.w, self.h, self.args.tag))
        write_png(out, w, h, rgb, channels=3)
        print("shot", out)

    def close(self):
        self.game.kill()
        self.game.wait()
        self.xvfb.kill()
        self.xvfb.wait()


def play(s, lay):
    time.sleep(2.2)
    s.shot("home")
    s.key("1", 1.2)                      # mode 1; the first gameplay opens the tutorial
    s.key("Escape", 0.6)
    s.shot("stage_empty")
    s.shot("banner")                     # the bottom banner, over the stage's palette panel
    for slot, cell in enumerate(lay.free[:7]):  # the first seven free beats onto slots 0-6
        s.drag(lay.cells[cell], lay.slot(slot))
    time.sleep(1.0)
    s.shot("stage_full")
    s.click(540, 130, wait=3.3)          # Rec: the time runs on the button
    s.shot("recording")
    s.click(540, 130, wait=0.5)          # stop: a toast names the file
    s.shot("recording_saved")
    time.sleep(3.0)
    for i in (0, 3, 6):
        s.click(*lay.slot(i), wait=0.6)
        s.shot("menu_slot%d" % i)
        s.key("Escape", 0.4)             # closes the menu
    s.key("s", 0.6)
    s.key("n", 0.4)                      # Sound off
    s.shot("settings_sound_off")
    s.key("n", 0.3)
    s.key("Escape", 0.6)
    s.click(*lay.cells[lay.locked[0]], wait=1.5)  # a locked beat: its rewarded video
    s.shot("rewarded")
    s.click(970, 110, wait=0.8)          # the video's close button, early
    s.shot("rewarded_closed_early")
    time.sleep(2.5)
    s.key("h", 1.5)                      # home, with an interstitial
    s.shot("interstitial")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--game", default=os.path.join(ROOT, os.environ.get("BUILD", "build"), "loopcrew"))
    p.add_argument("--assets", default="")
    p.add_argument("--out", default=HERE)
    p.add_argument("--tag", default="after")
    p.add_argument("--sizes", default="417x972,300x700,1200x1000")
    p.add_argument("--display", type=int, default=171)
    args = p.parse_args()
    lay = Layout(args.assets or os.path.join(ROOT, "assets"))
    for size in args.sizes.split(","):
        w, h = map(int, size.split("x"))
        work = tempfile.mkdtemp(prefix="loopcrew-shots-")
        s = Session(args, (w, h), work)
        try:
            play(s, lay)
        finally:
            s.close()
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
