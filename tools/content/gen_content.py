"""Generates the authored content beside the audio: tables, sprites, skeletons and templates.

    python3 tools/content/gen_content.py ASSET_ROOT

Everything is derived from tools/patterns/*.txt and the drawing code below, deterministically.
"""
import colorsys
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import patterns  # noqa: E402
from png import (Canvas, SheetPacker, hex_color, sd_capsule, sd_circle, sd_ellipse,  # noqa: E402
                 sd_polygon, sd_rbox, sd_ring, shade)

PPU = 128  # pixels per world unit of every character sheet
HERE = os.path.dirname(os.path.abspath(__file__))
PATTERNS = os.path.join(HERE, "..", "patterns")

INK = (0.16, 0.11, 0.18, 1.0)
WHITE = (1, 1, 1, 1)

FAMILY_HUE = {"drums": 4, "hats": 46, "bass": 268, "keys": 212, "pad": 174, "arp": 122,
              "lead": 328, "vox": 26, "fx": 192, "perc": 84, "bells": 238}
MODE_TONE = {"Mode1": (0.78, 0.60, 0), "Mode2": (0.42, 0.62, -8), "Mode3": (0.95, 0.56, 10),
             "Mode4": (0.70, 0.50, 6), "Mode5": (0.55, 0.74, -4)}
# Per family: head shape, accessory, body prop, right-hand prop, left-hand prop, motion style.
LOOKS = {
    "drums": ("round", "headband", "drum", "stick", "stick", "hit"),
    "hats": ("round", "cap", "cymbal", "stick", "stick", "hit"),
    "perc": ("wide", "bandana", None, "maraca", "maraca", "shake"),
    "bass": ("boxy", "shades", None, "guitar", None, "strum"),
    "keys": ("boxy", "beret", "keyboard", None, None, "keys"),
    "pad": ("tall", "headphones", "synth", None, None, "sway"),
    "arp": ("round", "sprout", "keyboard", None, None, "keys"),
    "lead": ("round", "spikes", None, "horn", None, "sing"),
    "vox": ("round", "bow", None, "mic", None, "sing"),
    "fx": ("boxy", "antenna", None, "wand", None, "shake"),
    "bells": ("round", "partyhat", None, "bell", "bell", "hit"),
}


# Each mode is a band of its own kind: what its members have behind the head or on the back,
# their eyes, the pattern on the body, and the head shape that replaces the family's.
BANDS = {
    "Mode1": {"back": None, "eyes": "bright", "deco": "star", "head": None},      # candy pop kids
    "Mode2": {"back": "hood", "eyes": "sleepy", "deco": "pocket", "head": None},  # hoodies, eyes half shut
    "Mode3": {"back": None, "eyes": "visor", "deco": "panel", "head": "boxy"},    # robots with visors
    "Mode4": {"back": "ears", "eyes": "bright", "deco": "spots", "head": "wide"},  # animals
    "Mode5": {"back": "key", "eyes": "doll", "deco": "buttons", "head": "round"},  # wind-up dolls
}
# A mode's own instrument where the family's default would say the wrong thing.
BAND_PROPS = {
    ("Mode2", "lead"): (None, "flute", None),
    ("Mode3", "lead"): ("keytar", None, None),
    ("Mode4", "keys"): (None, "guitar", None),
    ("Mode5", "bass"): (None, "horn", None),
    ("Mode5", "keys"): ("accordion", None, None),
    ("Mode5", "lead"): ("musicbox", None, None),
}
FAMILY_EARS = {"drums": "round", "hats": "pointy", "bass": "round", "keys": "long", "pad": "long",
               "arp": "pointy", "lead": "pointy", "vox": "long", "fx": "round", "perc": "pointy"}


def band_look(mode, family):
    look = list(LOOKS[family])
    band = BANDS[mode]
    if band["head"]:
        look[0] = band["head"]
    if (mode, family) in BAND_PROPS:
        look[2:5] = BAND_PROPS[(mode, family)]
    return tuple(look)


def draw_back(kind, color, accent, family):
    """What a band member has behind its head (hood, ears) or body (a wind-up key)."""
    dark = shade(color, -0.55)
    if kind == "hood":
        c = Canvas(176, 170)
        c.outlined(sd_ellipse(88, 92, 82, 74), shade(accent, -0.2), shade(accent, -0.6), 4, gradient=0.15)
        c.paint(sd_ellipse(88, 100, 64, 58), shade(accent, -0.45))
        return c, (0.5, 0.5)
    if kind == "ears":
        c = Canvas(180, 90)
        shape = FAMILY_EARS.get(family, "round")
        for x, flip in ((34, -1), (146, 1)):
            if shape == "round":
                c.outlined(sd_circle(x, 46, 26), color, dark, 4)
                c.paint(sd_circle(x, 48, 13), (1.0, 0.7, 0.72, 1))
            elif shape == "pointy":
                c.outlined(sd_polygon([(x - 26, 86), (x + 26, 86), (x + flip * 8, 4)]), color, dark, 4)
                c.paint(sd_polygon([(x - 12, 80), (x + 12, 80), (x + flip * 5, 26)]), (1.0, 0.7, 0.72, 1))
            else:  # long
                c.outlined(sd_ellipse(x + flip * 6, 46, 14, 42), color, dark, 4)
                c.paint(sd_ellipse(x + flip * 6, 48, 6, 30), (1.0, 0.7, 0.72, 1))
        return c, (0.5, 0.2)
    if kind == "key":
        c = Canvas(56, 76)
        metal = (0.93, 0.8, 0.35, 1)
        c.paint(sd_capsule(28, 72, 28, 34, 4), shade(metal, -0.25))
        for x in (14, 42):
            c.outlined(sd_ellipse(x, 18, 12, 14), metal, (0.55, 0.4, 0.1, 1), 3)
        c.outlined(sd_circle(28, 30, 6), metal, (0.55, 0.4, 0.1, 1), 3)
        return c, (0.5, 0.05)
    raise ValueError(kind)


def family_color(mode, family, shift=0.0, light=0.0):
    sat, lum, hue_shift = MODE_TONE[mode]
    h = ((FAMILY_HUE[family] + hue_shift + shift) % 360) / 360
    r, g, b = colorsys.hls_to_rgb(h, min(0.92, lum + light), sat)
    return (r, g, b, 1.0)


def r4(v):
    return round(v, 4)


# ----------------------------------------------------------------------------------------------
# Drawing of character parts. Each function returns a canvas and its pivot (0..1 from lower-left).

def draw_head(shape, color, size=140, outline_w=4):
    c = Canvas(size, size)
    s = size / 140
    cx, cy = size / 2, size / 2 + 2 * s
    if shape == "round":
        sh = sd_circle(cx, cy, 62 * s)
    elif shape == "wide":
        sh = sd_ellipse(cx, cy + 6 * s, 66 * s, 54 * s)
    elif shape == "tall":
        sh = sd_ellipse(cx, cy, 54 * s, 64 * s)
    else:
        sh = sd_rbox(cx, cy + 2 * s, 62 * s, 58 * s, 26 * s)
    dark = shade(color, -0.55)
    c.outlined(sh, color, dark, outline_w * s, gradient=0.16, highlight=(cx - 26 * s, cy - 30 * s, 46 * s))
    pink = (1.0, 0.55, 0.62, 0.55)
    c.paint(sd_ellipse(cx - 36 * s, cy + 16 * s, 12 * s, 7 * s), pink)
    c.paint(sd_ellipse(cx + 36 * s, cy + 16 * s, 12 * s, 7 * s), pink)
    return c


def draw_body(color, deco=None, accent=None):
    c = Canvas(112, 104)
    dark = shade(color, -0.55)
    c.outlined(sd_rbox(56, 56, 46, 44, 34), color, dark, 4, gradient=0.2, highlight=(38, 30, 36))
    c.paint(sd_ellipse(56, 64, 28, 24), shade(color, 0.35))  # belly
    accent = accent or color
    if deco == "star":
        star = [(56 + (18 if k % 2 == 0 else 8) * math.sin(k * math.pi / 5),
                 60 - (18 if k % 2 == 0 else 8) * math.cos(k * math.pi / 5)) for k in range(10)]
        c.outlined(sd_polygon(star), (1.0, 0.9, 0.35, 1), (0.7, 0.45, 0.05, 1), 2.5)
    elif deco == "pocket":
        c.outlined(sd_rbox(56, 74, 26, 12, 8), shade(color, -0.15), dark, 3)
        for x in (44, 68):
            c.paint(sd_capsule(x, 20, x, 40, 2.2), (0.96, 0.94, 0.9, 1))
    elif deco == "panel":
        c.outlined(sd_rbox(56, 58, 26, 18, 5), (0.12, 0.1, 0.2, 1), shade(accent, 0.2), 3)
        for i, x in enumerate((42, 56, 70)):
            c.paint(sd_circle(x, 58, 4.5), (0.3, 1.0, 0.9, 1) if i != 1 else (1, 0.35, 0.7, 1))
    elif deco == "spots":
        for x, y, r in ((36, 44, 7), (74, 52, 9), (50, 78, 6), (78, 80, 5)):
            c.paint(sd_circle(x, y, r), shade(color, -0.3))
    elif deco == "buttons":
        c.paint(sd_rbox(56, 30, 40, 6, 3), (1, 1, 1, 0.9))  # a lace collar
        for y in (50, 66, 82):
            c.outlined(sd_circle(56, y, 5), shade(accent, 0.3), shade(accent, -0.5), 2)
    return c, (0.5, 0.05)


def draw_arm(color):
    c = Canvas(36, 72)
    dark = shade(color, -0.55)
    c.outlined(sd_capsule(18, 10, 18, 52, 10), color, dark, 3.5, gradient=0.1)
    c.outlined(sd_circle(18, 56, 12), shade(color, 0.25), dark, 3.5, gradient=0.1)
    return c, (0.5, (72 - 10) / 72)


def draw_leg(color):
    c = Canvas(40, 52)
    dark = shade(color, -0.55)
    c.outlined(sd_capsule(20, 8, 20, 30, 11), shade(color, -0.12), dark, 3.5)
    c.outlined(sd_ellipse(20, 40, 16, 9), INK, shade(INK, -0.5), 2.5, highlight=(14, 36, 8))
    return c, (0.5, (52 - 8) / 52)


def draw_eyes(closed, style, band_eyes="bright"):
    c = Canvas(84, 40)
    if band_eyes == "visor":
        c.paint(sd_rbox(42, 20, 38, 10, 8), (0.1, 0.08, 0.18, 1))
        if closed:
            c.paint(sd_rbox(42, 22, 33, 1.5, 1), (0.35, 1.0, 0.95, 0.7))
        else:
            c.paint(sd_rbox(42, 20, 33, 5, 4), (0.35, 1.0, 0.95, 1))
            c.paint(sd_capsule(18, 18, 30, 18, 1.6), (1, 1, 1, 0.8))
        return c, (0.5, 0.5)
    for ex in (22, 62):
        if band_eyes == "sleepy" and not closed and style != "shades":
            c.paint(sd_ellipse(ex, 23, 9, 6), INK)
            c.paint(sd_capsule(ex - 11, 18, ex + 11, 18, 2.8), INK)
            continue
        if band_eyes == "doll" and not closed and style != "shades":
            c.paint(sd_ellipse(ex, 21, 10, 13), INK)
            c.paint(sd_circle(ex + 3, 15, 4), WHITE)
            for k in (-1, 0, 1):
                c.paint(sd_capsule(ex + 7 * k, 8, ex + 9 * k, 2, 1.6), INK)
            continue
        if closed:
            c.paint(sd_capsule(ex - 9, 22, ex, 17, 2.6), INK)
            c.paint(sd_capsule(ex, 17, ex + 9, 22, 2.6), INK)
        elif style == "shades":
            pass
        else:
            c.paint(sd_ellipse(ex, 20, 9, 12), INK)
            c.paint(sd_circle(ex + 3, 14, 3.6), WHITE)
            c.paint(sd_circle(ex - 3, 25, 1.8), (1, 1, 1, 0.8))
    if style == "shades" and not closed:
        frame = (0.1, 0.08, 0.14, 1)
        c.paint(sd_rbox(22, 20, 17, 11, 6), frame)
        c.paint(sd_rbox(62, 20, 17, 11, 6), frame)
        c.paint(sd_capsule(38, 17, 46, 17, 2), frame)
        c.paint(sd_capsule(10, 14, 22, 12, 2.2), (1, 1, 1, 0.5))
        c.paint(sd_capsule(50, 14, 62, 12, 2.2), (1, 1, 1, 0.5))
    return c, (0.5, 0.5)


def draw_mouth(open_):
    c = Canvas(48, 34)
    if open_:
        c.paint(sd_ellipse(24, 17, 13, 12), shade(INK, 0.1))
        c.paint(sd_ellipse(24, 23, 8, 5), (1.0, 0.45, 0.55, 1))
    else:
        pts = [(24 + 12 * math.cos(a), 12 + 10 * math.sin(a)) for a in
               [math.pi * k / 10 for k in range(0, 11)]]
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            c.paint(sd_capsule(ax, ay, bx, by, 2.6), INK)
    return c, (0.5, 0.5)


def draw_accessory(kind, color, accent):
    dark = shade(accent, -0.5)
    if kind == "headband":
        c = Canvas(140, 40)
        c.outlined(sd_rbox(70, 20, 60, 9, 8), accent, dark, 3)
        c.paint(sd_polygon([(112, 18), (134, 6), (130, 30)]), accent)
        return c, (0.5, 0.5)
    if kind == "bandana":
        c = Canvas(150, 70)
        c.outlined(sd_polygon([(12, 40), (138, 40), (75, 10)]), accent, dark, 3)
        for x in range(40, 120, 22):
            c.paint(sd_circle(x, 33, 3.5), (1, 1, 1, 0.85))
        return c, (0.5, 0.5)
    if kind == "cap":
        c = Canvas(150, 76)
        c.outlined(sd_ellipse(70, 50, 56, 34), accent, dark, 3.5, highlight=(52, 30, 26))
        c.outlined(sd_rbox(112, 60, 32, 7, 6), shade(accent, -0.15), dark, 3)
        c.paint(sd_circle(70, 17, 6), shade(accent, 0.4))
        return c, (0.5, 0.5)
    if kind == "beret":
        c = Canvas(130, 60)
        c.outlined(sd_ellipse(70, 34, 54, 20), accent, dark, 3.5, highlight=(55, 26, 20))
        c.paint(sd_capsule(70, 14, 74, 6, 3), dark)
        return c, (0.5, 0.5)
    if kind == "headphones":
        c = Canvas(168, 150)
        arc = [(84 + 66 * math.cos(a), 84 + 66 * math.sin(a)) for a in
               [math.pi * (1.0 + k / 16) for k in range(17)]]
        for (ax, ay), (bx, by) in zip(arc, arc[1:]):
            c.paint(sd_capsule(ax, ay, bx, by, 6), shade(accent, -0.3))
        for x in (20, 148):
            c.outlined(sd_rbox(x, 92, 14, 24, 10), accent, dark, 3, highlight=(x - 4, 80, 12))
        return c, (0.5, 0.5)
    if kind == "sprout":
        c = Canvas(80, 70)
        c.paint(sd_capsule(40, 66, 40, 30, 3.5), (0.3, 0.6, 0.25, 1))
        c.outlined(sd_ellipse(26, 26, 16, 9), (0.45, 0.85, 0.35, 1), (0.2, 0.45, 0.15, 1), 2.5)
        c.outlined(sd_ellipse(54, 20, 16, 9), (0.5, 0.9, 0.4, 1), (0.2, 0.45, 0.15, 1), 2.5)
        return c, (0.5, 0.05)
    if kind == "spikes":
        c = Canvas(130, 60)
        for x, hgt in ((34, 40), (65, 52), (96, 40)):
            c.outlined(sd_polygon([(x - 20, 58), (x + 20, 58), (x + 4, 58 - hgt)]), accent, dark, 3)
        return c, (0.5, 0.1)
    if kind == "bow":
        c = Canvas(90, 56)
        c.outlined(sd_polygon([(45, 28), (8, 8), (8, 48)]), accent, dark, 3)
        c.outlined(sd_polygon([(45, 28), (82, 8), (82, 48)]), accent, dark, 3)
        c.outlined(sd_circle(45, 28, 9), shade(accent, 0.2), dark, 3)
        return c, (0.5, 0.5)
    if kind == "antenna":
        c = Canvas(70, 90)
        c.paint(sd_capsule(35, 88, 35, 30, 3.5), shade(INK, 0.3))
        star = [(35 + (20 if k % 2 == 0 else 9) * math.sin(k * math.pi / 5),
                 24 - (20 if k % 2 == 0 else 9) * math.cos(k * math.pi / 5)) for k in range(10)]
        c.outlined(sd_polygon(star), (1.0, 0.86, 0.3, 1), (0.6, 0.4, 0.05, 1), 2.5)
        return c, (0.5, 0.03)
    if kind == "partyhat":
        c = Canvas(80, 96)
        c.outlined(sd_polygon([(8, 90), (72, 90), (40, 12)]), accent, dark, 3)
        for y in (44, 68):
            w = (y - 12) / 78 * 32
            c.paint(sd_capsule(40 - w + 4, y, 40 + w - 4, y, 3), (1, 1, 1, 0.8))
        c.outlined(sd_circle(40, 12, 8), (1, 0.9, 0.4, 1), dark, 2.5)
        return c, (0.5, 0.08)
    raise ValueError(kind)


def draw_prop(kind, color, accent):
    dark = shade(accent, -0.55)
    metal = (0.93, 0.8, 0.35, 1)
    if kind == "drum":
        c = Canvas(124, 84)
        c.outlined(sd_rbox(62, 48, 54, 28, 12), accent, dark, 4, highlight=(40, 40, 30))
        for x in range(20, 110, 18):
            c.paint(sd_capsule(x, 34, x + 9, 64, 2), (1, 1, 1, 0.7))
        c.outlined(sd_ellipse(62, 22, 54, 12), (0.98, 0.96, 0.9, 1), dark, 4)
        return c, (0.5, 0.5)
    if kind == "stick":
        c = Canvas(20, 70)
        c.paint(sd_capsule(10, 62, 10, 10, 3.4), (0.85, 0.65, 0.4, 1))
        c.paint(sd_circle(10, 10, 5), (0.95, 0.8, 0.55, 1))
        return c, (0.5, 0.12)
    if kind == "cymbal":
        c = Canvas(110, 100)
        c.paint(sd_capsule(55, 30, 55, 98, 3), shade(INK, 0.35))
        c.outlined(sd_ellipse(55, 28, 48, 11), metal, (0.55, 0.4, 0.1, 1), 3, highlight=(40, 22, 20))
        c.paint(sd_circle(55, 24, 5), shade(metal, -0.3))
        return c, (0.5, 0.05)
    if kind == "maraca":
        c = Canvas(40, 70)
        c.paint(sd_capsule(20, 62, 20, 36, 4), (0.8, 0.6, 0.35, 1))
        c.outlined(sd_ellipse(20, 22, 16, 19), accent, dark, 3, highlight=(14, 14, 10))
        c.paint(sd_capsule(8, 22, 32, 22, 2.5), (1, 1, 1, 0.8))
        return c, (0.5, 0.15)
    if kind == "guitar":
        c = Canvas(70, 140)
        c.paint(sd_capsule(35, 74, 35, 12, 5), (0.55, 0.35, 0.2, 1))
        c.outlined(sd_rbox(35, 10, 9, 9, 3), (0.4, 0.25, 0.15, 1), INK, 2)
        c.outlined(sd_ellipse(35, 104, 30, 32), accent, dark, 4, highlight=(25, 92, 20))
        c.paint(sd_circle(35, 98, 8), shade(accent, -0.5))
        c.paint(sd_rbox(35, 122, 12, 3, 1), INK)
        return c, (0.5, 0.3)
    if kind == "horn":
        c = Canvas(110, 50)
        c.paint(sd_capsule(8, 25, 72, 25, 5), metal)
        c.outlined(sd_polygon([(70, 25), (104, 6), (104, 44)]), metal, (0.55, 0.4, 0.1, 1), 3)
        for x in (30, 42, 54):
            c.paint(sd_capsule(x, 20, x, 10, 3), shade(metal, -0.2))
        return c, (0.12, 0.5)
    if kind == "mic":
        c = Canvas(40, 80)
        c.paint(sd_capsule(20, 74, 20, 34, 5), shade(INK, 0.3))
        c.outlined(sd_circle(20, 20, 15), (0.75, 0.78, 0.85, 1), INK, 3, highlight=(14, 14, 10))
        for y in (14, 20, 26):
            c.paint(sd_capsule(9, y, 31, y, 1.2), (0.4, 0.42, 0.5, 1))
        return c, (0.5, 0.25)
    if kind == "wand":
        c = Canvas(60, 96)
        c.paint(sd_capsule(30, 92, 30, 36, 4), (0.35, 0.3, 0.5, 1))
        star = [(30 + (24 if k % 2 == 0 else 10) * math.sin(k * math.pi / 5),
                 28 - (24 if k % 2 == 0 else 10) * math.cos(k * math.pi / 5)) for k in range(10)]
        c.outlined(sd_polygon(star), (1.0, 0.9, 0.35, 1), (0.7, 0.45, 0.05, 1), 3, highlight=(24, 20, 12))
        return c, (0.5, 0.15)
    if kind == "bell":
        c = Canvas(50, 60)
        c.outlined(sd_polygon([(25, 6), (42, 22), (46, 46), (4, 46), (8, 22)]), metal, (0.55, 0.4, 0.1, 1), 3, highlight=(18, 20, 10))
        c.paint(sd_circle(25, 50, 6), shade(metal, -0.35))
        c.paint(sd_capsule(25, 6, 25, 0, 3), shade(metal, -0.3))
        return c, (0.5, 0.95)
    if kind == "keyboard":
        c = Canvas(150, 56)
        c.outlined(sd_rbox(75, 28, 70, 22, 8), accent, dark, 4)
        for i in range(12):
            x = 18 + i * 10.5
            c.paint(sd_rbox(x, 34, 4.4, 11, 1.5), (0.98, 0.98, 0.96, 1))
        for i in (0, 1, 3, 4, 5, 7, 8, 10):
            x = 23 + i * 10.5
            c.paint(sd_rbox(x, 29, 2.8, 6.5, 1), INK)
        return c, (0.5, 0.5)
    if kind == "synth":
        c = Canvas(140, 70)
        c.outlined(sd_rbox(70, 35, 64, 28, 10), shade(accent, -0.2), dark, 4, highlight=(40, 20, 30))
        for i, x in enumerate((28, 56, 84, 112)):
            c.outlined(sd_circle(x, 28, 9), (0.95, 0.95, 0.98, 1), INK, 2.5)
            ang = i * 1.2
            c.paint(sd_capsule(x, 28, x + 7 * math.sin(ang), 28 - 7 * math.cos(ang), 1.8), INK)
        for i, x in enumerate(range(24, 120, 16)):
            c.paint(sd_circle(x, 52, 3.5), (0.3, 1.0, 0.6, 1) if i % 2 == 0 else (1, 0.4, 0.5, 1))
        return c, (0.5, 0.5)
    if kind == "flute":
        c = Canvas(24, 110)
        c.outlined(sd_capsule(12, 8, 12, 102, 5), (0.85, 0.86, 0.9, 1), shade(INK, 0.2), 2.5)
        for y in (30, 46, 62, 78):
            c.paint(sd_circle(12, y, 2.6), INK)
        return c, (0.5, 0.3)
    if kind == "keytar":
        c = Canvas(170, 60)
        c.outlined(sd_polygon([(6, 44), (120, 18), (164, 10), (164, 30), (124, 40), (10, 56)]),
                   shade(accent, -0.1), dark, 3.5)
        for i in range(8):
            x = 30 + i * 11
            c.paint(sd_rbox(x, 42 - i * 2.4, 4, 7, 1.2), (0.98, 0.98, 0.96, 1))
        c.paint(sd_circle(150, 20, 5), (0.35, 1.0, 0.95, 1))
        return c, (0.5, 0.5)
    if kind == "accordion":
        c = Canvas(140, 80)
        c.outlined(sd_rbox(22, 40, 18, 34, 5), accent, dark, 3.5)
        c.outlined(sd_rbox(118, 40, 18, 34, 5), accent, dark, 3.5)
        for x in range(44, 100, 10):
            c.outlined(sd_rbox(x, 40, 5, 30, 2), (0.98, 0.94, 0.88, 1), dark, 2)
        for y in (22, 34, 46, 58):
            c.paint(sd_circle(22, y, 3), (1, 1, 1, 0.9))
        return c, (0.5, 0.5)
    if kind == "musicbox":
        c = Canvas(120, 84)
        c.outlined(sd_rbox(60, 52, 50, 28, 6), accent, dark, 4, highlight=(40, 40, 24))
        c.outlined(sd_polygon([(12, 26), (108, 26), (96, 8), (24, 8)]), shade(accent, 0.2), dark, 3)
        c.paint(sd_capsule(112, 52, 118, 40, 3), metal)
        for x in (40, 60, 80):
            c.paint(sd_circle(x, 56, 4), metal)
        return c, (0.5, 0.5)
    raise ValueError(kind)


def draw_glow(color):
    c = Canvas(120, 120)
    r, g, b, _ = color
    for k in range(10, 0, -1):
        c.paint(sd_circle(60, 60, 6 * k), (r, g, b, 0.12))
    c.paint(sd_circle(60, 60, 14), (1, 1, 1, 0.5))
    return c, (0.5, 0.5)


# ----------------------------------------------------------------------------------------------
# Skeleton layout (pixels at PPU, y up) and animations.

BONES = [
    # name, parent, x, y, rotation
    ("root", None, 0, 0, 0),
    ("hip", "root", 0, 46, 0),
    ("legL", "hip", -24, 8, 0),
    ("legR", "hip", 24, 8, 0),
    ("body", "hip", 0, 0, 0),
    ("armL", "body", -46, 72, -18),
    ("armR", "body", 46, 72, 18),
    ("handL", "armL", 0, -48, 0),
    ("handR", "armR", 0, -48, 0),
    ("prop", "body", 0, 34, 0),
    ("head", "body", 0, 90, 0),
    ("face", "head", 0, 64, 0),
]


def motion_keys(onsets, period, raised, windup=0.08):
    """Key values (time, value) of a striking limb over one looping period."""
    if not onsets:
        return [(0, raised * 0.5), (period, raised * 0.5)]
    keys = []
    ts = [o[0] for o in onsets]
    for i, t in enumerate(ts):
        nxt = ts[i + 1] if i + 1 < len(ts) else ts[0] + period
        gap = max(1e-3, nxt - t)
        keys.append((t, 0.0))
        keys.append((t + min(0.4 * gap, 0.14), raised * 0.6))
        keys.append((nxt - min(0.4 * gap, windup), raised))
    return keys


def periodic(keys, period, value_len=1):
    """Wraps arbitrary key times into [0, period] and closes the loop with equal end keys."""
    wrapped = sorted(((t % period, v) for t, v in keys), key=lambda k: k[0])
    dedup = []
    for t, v in wrapped:
        if dedup and abs(dedup[-1][0] - t) < 1e-4:
            dedup[-1] = (t, v)
        else:
            dedup.append((t, v))
    first_t, first_v = dedup[0]
    last_t, last_v = dedup[-1]
    span = first_t + period - last_t
    a = (period - last_t) / span if span > 1e-9 else 0

    def lerp(x, y):
        if isinstance(x, tuple):
            return tuple(xx + (yy - xx) * a for xx, yy in zip(x, y))
        return x + (y - x) * a
    seam = lerp(last_v, first_v)
    out = [(0.0, seam)] + [k for k in dedup if 1e-4 < k[0] < period - 1e-4] + [(period, seam)]
    return out


EASE = [0.42, 0.0, 0.58, 1.0]


def rotate_tl(keys, curve=EASE):
    return [{"time": r4(t), "value": r4(v), "curve": curve} for t, v in keys]


def translate_tl(keys, curve=EASE):
    return [{"time": r4(t), "x": r4(x / PPU), "y": r4(y / PPU), "curve": curve} for t, (x, y) in keys]


def scale_tl(keys, curve=EASE):
    return [{"time": r4(t), "x": r4(x), "y": r4(y), "curve": curve} for t, (x, y) in keys]


def play_animation(mode, beat, look):
    clip_len = mode.clip_seconds(beat)
    period = clip_len * len(beat.clips)
    beat_s = mode.beat_seconds
    n_beats = round(period / beat_s)
    style = look[5]
    all_onsets = []
    for ci in range(len(beat.clips)):
        all_onsets += [(t + ci * clip_len, ln, v) for t, ln, v in patterns.onsets(mode, beat, ci)]
    all_onsets.sort()
    bones = {}
    hip, body_scale, head = [], [], []
    for k in range(n_beats):
        t = k * beat_s
        hip += [(t, (0, -3)), (t + 0.5 * beat_s, (0, 7))]
        body_scale += [(t, (1.07, 0.93)), (t + 0.35 * beat_s, (1.0, 1.0))]
        head += [(t + 0.5 * beat_s, 7 if k % 2 == 0 else -7)]
    bones["hip"] = {"translate": translate_tl(periodic(hip, period))}
    bones["body"] = {"scale": scale_tl(periodic(body_scale, period))}
    bones["head"] = {"rotate": rotate_tl(periodic(head, period))}
    if style in ("hit", "keys", "shake"):
        if style == "hit" and look[3] and look[4]:
            right = [o for i, o in enumerate(all_onsets) if i % 2 == 0]
            left = [o for i, o in enumerate(all_onsets) if i % 2 == 1] or right
        else:
            right = left = all_onsets
        amp = 45 if style != "shake" else 30
        bones["armR"] = {"rotate": rotate_tl(periodic(motion_keys(right, period, amp), period), "linear")}
        bones["armL"] = {"rotate": rotate_tl(periodic(motion_keys(left, period, -amp), period), "linear")}
    elif style == "strum":
        bones["armR"] = {"rotate": rotate_tl(periodic(motion_keys(all_onsets, period, 25), period), "linear")}
        sway = [(k * beat_s, -10 if k % 2 else 6) for k in range(n_beats)]
        bones["armL"] = {"rotate": rotate_tl(periodic(sway, period))}
    else:
        swayR = [(k * beat_s, 16 if k % 2 else -4) for k in range(n_beats)]
        swayL = [(k * beat_s, -16 if k % 2 else 4) for k in range(n_beats)]
        if style == "sing":
            swayR = [(t, 70) for t, _, _ in all_onsets] + [(t + ln, 40) for t, ln, _ in all_onsets] or swayR
        bones["armR"] = {"rotate": rotate_tl(periodic(swayR, period))}
        bones["armL"] = {"rotate": rotate_tl(periodic(swayL, period))}
    slots = {}
    bar_s = beat_s * mode.meter
    blinks = []
    # Each character blinks at its own moment of the bar, so a crew never blinks as one.
    when = 0.3 + 0.6 * ((sum(ord(ch) * 31 ** i for i, ch in enumerate(beat.id)) % 97) / 97)
    for b in range(max(1, round(period / bar_s))):
        t = b * bar_s + when * bar_s
        blinks += [{"time": r4(t), "name": "eyes_closed"}, {"time": r4(t + 0.12), "name": "eyes_open"}]
    slots["eyes"] = {"attachment": [{"time": 0, "name": "eyes_open"}] + blinks}
    if style in ("sing",):
        mouth = [{"time": 0, "name": "mouth_smile"}]
        for t, ln, _ in all_onsets:
            mouth += [{"time": r4(t), "name": "mouth_open"}, {"time": r4(t + ln * 0.9), "name": "mouth_smile"}]
        slots["mouth"] = {"attachment": sorted(mouth, key=lambda k: k["time"])}
    flashes = []
    for t, ln, v in all_onsets:
        flashes += [(t, min(1.0, 0.6 * v + 0.3)), (t + min(0.2, ln + 0.05), 0.0)]
    if flashes:
        glow = periodic(flashes, period)
        slots["glow"] = {"color": [{"time": r4(t), "color": [1, 1, 1, r4(a)], "curve": "linear"} for t, a in glow]}
    events = [{"time": r4(k * beat_s), "name": "beat", "int": k} for k in range(n_beats)]
    return {"bones": bones, "slots": slots, "events": events}, period


def extra_animations():
    remove = {"bones": {
        "root": {"scale": scale_tl([(0, (1, 1)), (0.1, (1.18, 1.18)), (0.35, (0.0, 0.0))]),
                 "rotate": rotate_tl([(0, 0), (0.35, 200)])}}}
    idle1 = {"bones": {"body": {"scale": scale_tl([(0, (1, 1)), (1.0, (1.04, 0.97)), (2.0, (1, 1))])},
                       "head": {"rotate": rotate_tl([(0, 0), (1.0, 3), (2.0, 0)])}}}
    idle2 = {"bones": {"head": {"rotate": rotate_tl([(0, 0), (0.6, 12), (1.4, -12), (2.0, 0)])}},
             "slots": {"eyes": {"attachment": [{"time": 0, "name": "eyes_open"}, {"time": 1.0, "name": "eyes_closed"},
                                                {"time": 1.12, "name": "eyes_open"}]}}}
    idle3 = {"bones": {"armR": {"rotate": rotate_tl([(0, 0), (0.3, 130), (0.6, 100), (0.9, 130), (1.2, 100),
                                                     (1.5, 130), (2.0, 0)])},
                       "hip": {"translate": translate_tl([(0, (0, 0)), (0.5, (0, 6)), (1.0, (0, 0)),
                                                          (1.5, (0, 6)), (2.0, (0, 0))])}}}
    return {"Remove": remove, "Idle_1": idle1, "Idle_2": idle2, "Idle_3": idle3}


def build_character(root, mode, beat):
    look = band_look(mode.mode, beat.family)
    band = BANDS[mode.mode]
    color = family_color(mode.mode, beat.family)
    accent = family_color(mode.mode, beat.family, shift=150, light=-0.05)
    folder = os.path.join(root, "Characters", beat.id)
    os.makedirs(folder, exist_ok=True)
    sheet = SheetPacker(512)
    head = draw_head(look[0], color)
    sheet.add("head", head, (0.5, 0.06))
    for name, (canvas, pivot) in (("body", draw_body(color, band["deco"], accent)), ("arm", draw_arm(color)),
                                  ("leg", draw_leg(color)),
                                  ("eyes_open", draw_eyes(False, look[1], band["eyes"])),
                                  ("eyes_closed", draw_eyes(True, look[1], band["eyes"])),
                                  ("mouth_smile", draw_mouth(False)), ("mouth_open", draw_mouth(True)),
                                  ("hat", draw_accessory(look[1], color, accent)) if look[1] != "shades" else ("hat", (Canvas(4, 4), (0.5, 0.5))),
                                  ("glow", draw_glow(accent))):
        sheet.add(name, canvas, pivot)
    if band["back"]:
        sheet.add("back", *draw_back(band["back"], color, accent, beat.family))
    props = set(p for p in look[2:5] if p)
    for p in sorted(props):
        canvas, pivot = draw_prop(p, color, accent)
        sheet.add("prop_" + p, canvas, pivot)
    sheet.write(os.path.join(folder, "parts.png"), os.path.join(folder, "parts.json"), "parts.png", PPU)

    hat_y = {"headband": 96, "bandana": 108, "cap": 118, "beret": 122, "headphones": 62, "sprout": 124,
             "spikes": 120, "bow": 118, "antenna": 120, "partyhat": 120, "shades": 64}[look[1]]
    hat_x = 34 if look[1] == "bow" else 0
    slots = [("legL", "legL", "leg"), ("legR", "legR", "leg"), ("armL", "armL", "arm")]
    if look[4]:
        slots.append(("propL", "handL", "prop_" + look[4]))
    if band["back"] == "key":
        slots.append(("back", "body", "back"))
    slots += [("body", "body", "body")]
    if look[2]:
        slots.append(("glow", "prop", "glow"))
    if band["back"] in ("hood", "ears"):
        slots.append(("back", "head", "back"))
    slots += [("head", "head", "head"), ("eyes", "face", "eyes_open"), ("mouth", "face", "mouth_smile"),
              ("hat", "head", "hat")]
    if look[2]:
        slots.append(("propBody", "prop", "prop_" + look[2]))
    if not look[2]:
        slots.append(("glow", "handR", "glow"))
    slots.append(("armR", "armR", "arm"))
    if look[3]:
        slots.append(("propR", "handR", "prop_" + look[3]))
    offsets = {"eyes_open": (0, 4), "eyes_closed": (0, 4), "mouth_smile": (0, -30), "mouth_open": (0, -30),
               "hat": (hat_x, hat_y), "glow": (0, 0), "prop_cymbal": (-70, -40),
               "back": {"hood": (0, 56), "ears": (0, 112), "key": (62, 64), None: (0, 0)}[band["back"]]}
    skin = {}
    for slot, bone, att in slots:
        names = [att]
        if slot == "eyes":
            names = ["eyes_open", "eyes_closed"]
        if slot == "mouth":
            names = ["mouth_smile", "mouth_open"]
        skin[slot] = {}
        for n in names:
            ox, oy = offsets.get(n, (0, 0))
            entry = {"sprite": n, "x": r4(ox / PPU), "y": r4(oy / PPU)}
            if slot == "propL":
                entry["scaleX"] = -1
            skin[slot][n] = entry
    play, period = play_animation(mode, beat, look)
    anims = {"Play": play}
    anims.update(extra_animations())
    skeleton = {
        "skeleton": {"name": beat.id, "atlas": "Characters/%s/parts" % beat.id, "pixelsPerUnit": PPU},
        "bones": [dict({"name": n}, **({"parent": p} if p else {}),
                       **({"x": r4(x / PPU)} if x else {}), **({"y": r4(y / PPU)} if y else {}),
                       **({"rotation": r} if r else {})) for n, p, x, y, r in BONES],
        "slots": [dict({"name": s, "bone": b, "attachment": a},
                       **({"color": [1, 1, 1, 0]} if s == "glow" else {})) for s, b, a in slots],
        "skins": {"default": skin},
        "events": {"beat": {}},
        "animations": anims,
    }
    with open(os.path.join(folder, "skeleton.json"), "w") as f:
        json.dump(skeleton, f, separators=(",", ":"))
    clips = ["Beats/%s/%s_%d" % (mode.mode, beat.id, i) for i in range(len(beat.clips))]
    template = {
        "name": beat.id,
        "components": [
            {"type": "SkeletonAnimation", "skeleton": "Characters/%s/skeleton" % beat.id,
             "material": "Characters/CharacterMaterial", "animation": "Idle_1", "loop": True},
            {"type": "SlotConfig", "cycleLoop": beat.cycle, "frequenceSounds": clips},
            {"type": "AudioSource", "clip": clips[0], "loop": False, "playOnAwake": False,
             "output": "MainMixed/Sound"},
        ],
    }
    write_json(os.path.join(root, "Characters", beat.id + ".json"), template)
    return head, color, accent, look, period


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


# ----------------------------------------------------------------------------------------------
# Icons, UI art, backgrounds, the stand-by figure, tables.

def build_icon(mode, beat, head, color, accent, look):
    band = BANDS[mode.mode]
    c = Canvas(128, 128)
    theme_accent = hex_color(mode.theme["accent"][0])
    c.outlined(sd_circle(64, 64, 58), shade(theme_accent, 0.55), shade(theme_accent, -0.45), 5, gradient=0.2)
    small = draw_head(look[0], color, size=96, outline_w=5)
    c.blit(small, 16, 22)
    eyes, _ = draw_eyes(False, look[1], band["eyes"])
    c.blit(scale_canvas(eyes, 0.68), 35, 50)
    mouth, _ = draw_mouth(look[5] == "sing")
    c.blit(scale_canvas(mouth, 0.68), 48, 74)
    prop = look[3] or look[2] or look[4]
    if prop:
        pc, _ = draw_prop(prop, color, accent)
        f = min(46 / pc.w, 46 / pc.h)
        sc = scale_canvas(pc, f)
        c.blit(sc, 124 - sc.w - 2, 124 - sc.h - 2)
    return c


def scale_canvas(src, f):
    w, h = max(1, int(src.w * f)), max(1, int(src.h * f))
    out = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            acc = [0.0] * 4
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    ix = min(src.w - 1, int((x + sx) / f))
                    iy = min(src.h - 1, int((y + sy) / f))
                    j = (iy * src.w + ix) * 4
                    for k in range(4):
                        acc[k] += src.px[j + k] * 0.25
            i = (y * w + x) * 4
            out.px[i:i + 4] = acc
    return out


def arc(c, cx, cy, r, a0, a1, width, color):
    """A stroked arc from a0 to a1 in turns (0.25 points down: image y grows downwards)."""
    pts = [(cx + r * math.cos(2 * math.pi * (a0 + (a1 - a0) * k / 16)),
            cy + r * math.sin(2 * math.pi * (a0 + (a1 - a0) * k / 16))) for k in range(17)]
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        c.paint(sd_capsule(ax, ay, bx, by, width), color)


def build_ui(root, modes):
    sheet = SheetPacker(1024)
    white, grey = (1, 1, 1, 1), (0.75, 0.77, 0.82, 1)

    def canvas(w, h):
        return Canvas(w, h)
    c = canvas(132, 132)
    c.outlined(sd_circle(66, 66, 60), white, grey, 4, gradient=0.12)
    sheet.add("btn_round", c)
    c = canvas(260, 96)
    c.outlined(sd_rbox(130, 48, 124, 42, 40), white, grey, 4, gradient=0.12)
    sheet.add("btn_pill", c)
    c = canvas(200, 200)
    c.outlined(sd_rbox(100, 100, 94, 94, 36), (1, 1, 1, 0.96), grey, 4)
    sheet.add("panel", c)
    c = canvas(220, 90)
    for k in range(8, 0, -1):
        c.paint(sd_ellipse(110, 45, 12 * k + 10, 4 * k + 6), (1, 1, 0.85, 0.1))
    sheet.add("slot_glow", c)
    c = canvas(200, 64)
    c.paint(sd_ellipse(100, 32, 94, 26), (0, 0, 0, 0.22))
    c.paint(sd_ellipse(100, 30, 80, 20), (1, 1, 1, 0.16))
    sheet.add("slot_base", c)
    c = canvas(96, 64)
    c.outlined(sd_rbox(48, 32, 42, 26, 10), (1.0, 0.78, 0.2, 1), (0.55, 0.3, 0.05, 1), 4)
    c.paint(sd_polygon([(38, 18), (38, 46), (62, 32)]), (0.35, 0.2, 0.05, 1))
    sheet.add("badge_ads", c)
    c = canvas(64, 64)
    c.outlined(sd_rbox(32, 36, 20, 16, 5), (1.0, 0.8, 0.25, 1), (0.5, 0.3, 0.05, 1), 3)
    c.paint(sd_ring(32, 20, 12, 6), (0.5, 0.3, 0.05, 1))
    c.paint(sd_rbox(32, 36, 20, 16, 5), (1.0, 0.8, 0.25, 1))
    c.paint(sd_circle(32, 35, 4), (0.5, 0.3, 0.05, 1))
    sheet.add("icon_lock", c)
    ink = (0.27, 0.24, 0.33, 1)
    # Icons drawn in one ink colour; the UI tints them.
    c = canvas(64, 64)
    for k in range(8):
        a = k * math.pi / 4
        c.paint(sd_capsule(32 + 18 * math.cos(a), 32 + 18 * math.sin(a), 32 + 25 * math.cos(a), 32 + 25 * math.sin(a), 5), ink)
    c.paint(sd_ring(32, 32, 15, 9), ink)
    sheet.add("icon_settings", c)
    c = canvas(64, 64)
    c.paint(sd_polygon([(8, 32), (32, 8), (56, 32)]), ink)
    c.paint(sd_rbox(32, 42, 16, 14, 2), ink)
    c.paint(sd_rbox(32, 48, 5, 8, 1), WHITE)
    sheet.add("icon_home", c)
    c = canvas(64, 64)
    pts = [(32 + 20 * math.cos(a), 32 + 20 * math.sin(a)) for a in [0.5 + k * 0.25 for k in range(21)]]
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        c.paint(sd_capsule(ax, ay, bx, by, 4), ink)
    c.paint(sd_polygon([(44, 2), (58, 20), (38, 22)]), ink)
    sheet.add("icon_restart", c)
    c = canvas(64, 64)
    c.paint(sd_capsule(16, 16, 48, 48, 6), ink)
    c.paint(sd_capsule(48, 16, 16, 48, 6), ink)
    sheet.add("icon_close", c)

    def speaker(cv):
        cv.paint(sd_rbox(16, 32, 8, 10, 2), ink)
        cv.paint(sd_polygon([(14, 32), (34, 12), (34, 52)]), ink)
    c = canvas(64, 64)
    speaker(c)
    arc(c, 34, 32, 14, -0.28, 0.28, 2.2, ink)
    arc(c, 34, 32, 22, -0.25, 0.25, 2.2, ink)
    sheet.add("icon_sound", c)
    c = canvas(64, 64)
    speaker(c)
    c.paint(sd_capsule(42, 24, 56, 40, 3.5), ink)
    c.paint(sd_capsule(56, 24, 42, 40, 3.5), ink)
    sheet.add("icon_mute", c)
    c = canvas(64, 64)
    c.paint(sd_capsule(24, 46, 24, 14, 3.5), ink)
    c.paint(sd_capsule(24, 14, 48, 8, 3.5), ink)
    c.paint(sd_capsule(48, 8, 48, 40, 3.5), ink)
    c.paint(sd_ellipse(18, 48, 8, 6), ink)
    c.paint(sd_ellipse(42, 42, 8, 6), ink)
    sheet.add("icon_music", c)
    c = canvas(64, 64)
    c.outlined(sd_rbox(32, 32, 12, 20, 4), WHITE, ink, 4)
    for s in (-1, 1):
        c.paint(sd_capsule(32 + s * 20, 24, 32 + s * 24, 40, 2.5), ink)
    sheet.add("icon_vibrate", c)
    c = canvas(64, 64)
    arc(c, 32, 38, 18, 0.5, 1.0, 3.5, ink)
    for s in (-1, 1):
        c.paint(sd_rbox(32 + s * 16, 42, 6, 10, 3), ink)
    sheet.add("icon_solo", c)
    c = canvas(64, 64)
    c.paint(sd_rbox(32, 38, 16, 18, 3), ink)
    c.paint(sd_rbox(32, 16, 22, 3, 2), ink)
    c.paint(sd_rbox(32, 11, 6, 3, 2), ink)
    for x in (25, 32, 39):
        c.paint(sd_capsule(x, 28, x, 48, 1.6), WHITE)
    sheet.add("icon_remove", c)
    c = canvas(120, 64)
    c.paint(sd_rbox(60, 32, 54, 26, 26), (0.35, 0.85, 0.45, 1))
    c.outlined(sd_circle(88, 32, 21), WHITE, grey, 2)
    sheet.add("toggle_on", c)
    c = canvas(120, 64)
    c.paint(sd_rbox(60, 32, 54, 26, 26), (0.72, 0.72, 0.76, 1))
    c.outlined(sd_circle(32, 32, 21), WHITE, grey, 2)
    sheet.add("toggle_off", c)
    # A pointing hand in one outline: the index finger up, three folded fingers, the thumb.
    def union(*shapes):
        return (lambda x, y: min(f(x, y) for f, _ in shapes),
                (min(b[0] for _, b in shapes), min(b[1] for _, b in shapes),
                 max(b[2] for _, b in shapes), max(b[3] for _, b in shapes)))
    c = canvas(80, 100)
    c.outlined(union(sd_capsule(31, 12, 31, 58, 9), sd_rbox(44, 72, 23, 21, 11), sd_capsule(20, 66, 10, 54, 7)),
               WHITE, ink, 4, gradient=0)
    for x, y in ((42, 51), (53, 53), (63, 56)):
        c.paint(sd_capsule(x, y, x, y + 10, 2), ink)
    sheet.add("hand_pointer", c, (0.42, 0.8))
    # The option menu's pointer up to its character.
    c = canvas(64, 40)
    c.paint(sd_polygon([(4, 38), (32, 4), (60, 38)]), WHITE)
    sheet.add("menu_arrow", c, (0.5, 0.0))
    for m in modes:
        a = hex_color(m.theme["accent"][0])
        b = hex_color(m.theme["bg"][0])
        c = canvas(300, 140)
        c.paint(sd_rbox(150, 76, 140, 58, 30), shade(b, -0.4))
        c.outlined(sd_rbox(150, 68, 140, 58, 30), a, shade(a, -0.45), 4, gradient=0.25, highlight=(80, 30, 60))
        sheet.add("mode_" + m.mode[-1], c)
    sheet.write(os.path.join(root, "Sprites", "ui.png"), os.path.join(root, "Sprites", "ui.json"), "ui.png", 100)


def build_background(path, theme, seed):
    w, h = 480, 270
    c = Canvas(w, h)
    top, bottom = hex_color(theme["bg"][0]), hex_color(theme["bg"][1])
    c.fill_gradient(top, bottom)
    x = seed * 7919
    for k in range(14):
        x = (x * 1103515245 + 12345) % (1 << 31)
        cx = x % w
        x = (x * 1103515245 + 12345) % (1 << 31)
        cy = x % (h // 2 + 40)
        r = 6 + (x >> 8) % 22
        c.paint(sd_circle(cx, cy, r), (1, 1, 1, 0.08 + 0.04 * (k % 3)))
    c.paint(sd_ellipse(w / 2, h + 60, w * 0.75, 150), shade(bottom, -0.25))
    c.paint(sd_ellipse(w / 2, h + 70, w * 0.7, 140), shade(bottom, -0.1))
    c.save(path)


def build_default_guy(root):
    folder = os.path.join(root, "DefaultGuy")
    os.makedirs(folder, exist_ok=True)
    body_c = (0.96, 0.96, 0.98, 1)
    line = (0.7, 0.72, 0.8, 1)
    sheet = SheetPacker(512)
    head = Canvas(140, 140)
    head.outlined(sd_circle(70, 72, 60), body_c, line, 4, gradient=0.1)
    head.paint(sd_ellipse(50, 72, 8, 11), line)
    head.paint(sd_ellipse(90, 72, 8, 11), line)
    head.paint(sd_capsule(60, 100, 80, 100, 3), line)
    sheet.add("head", head, (0.5, 0.08))
    body = Canvas(112, 104)
    body.outlined(sd_rbox(56, 56, 46, 44, 34), body_c, line, 4, gradient=0.1)
    sheet.add("body", body, (0.5, 0.05))
    arm = Canvas(36, 72)
    arm.outlined(sd_capsule(18, 10, 18, 54, 11), body_c, line, 3.5)
    sheet.add("arm", arm, (0.5, (72 - 10) / 72))
    leg = Canvas(40, 52)
    leg.outlined(sd_capsule(20, 8, 20, 38, 12), body_c, line, 3.5)
    sheet.add("leg", leg, (0.5, (52 - 8) / 52))
    shadow = Canvas(180, 50)
    shadow.paint(sd_ellipse(90, 25, 84, 20), (1, 1, 1, 0.35))
    sheet.add("shadow", shadow)
    mark = Canvas(60, 60)
    mark.outlined(sd_circle(30, 30, 24), (1, 1, 1, 1), line, 3)
    mark.paint(sd_capsule(30, 18, 30, 34, 4), line)
    mark.paint(sd_circle(30, 44, 4.5), line)
    sheet.add("plus", mark)
    sheet.write(os.path.join(folder, "parts.png"), os.path.join(folder, "parts.json"), "parts.png", PPU)

    def sprite(name, order):
        return {"type": "SpriteRenderer", "sprite": "DefaultGuy/parts," + name, "sortingOrder": order}

    def u(v):
        return r4(v / PPU)
    template = {
        "name": "DefaultGuy",
        "components": [{"type": "Animator", "controller": "DefaultGuy/animator", "state": "Idle_1"}],
        "children": [
            {"name": "Shadow", "position": [0, u(4)], "components": [sprite("shadow", 0)]},
            {"name": "Root", "children": [
                {"name": "LegL", "position": [u(-24), u(54)], "components": [sprite("leg", 1)]},
                {"name": "LegR", "position": [u(24), u(54)], "components": [sprite("leg", 1)]},
                {"name": "Body", "position": [0, u(46)], "components": [sprite("body", 3)], "children": [
                    {"name": "ArmL", "position": [u(-46), u(72)], "rotation": [0, 0, -18], "components": [sprite("arm", 2)]},
                    {"name": "ArmR", "position": [u(46), u(72)], "rotation": [0, 0, 18], "components": [sprite("arm", 5)]},
                    {"name": "Head", "position": [0, u(90)], "components": [sprite("head", 4)], "children": [
                        {"name": "Mark", "position": [u(84), u(118)], "components": [sprite("plus", 6)]}]}]}]}]}
    write_json(os.path.join(folder, "1.json"), template)

    def keys(pairs, curve=EASE):
        return [{"time": r4(t), "value": r4(v), "curve": curve} for t, v in pairs]
    y0 = u(46)
    head_y = u(90)
    states = {
        "Idle_1": {"length": 2.0, "loop": True, "curves": [
            {"path": "Root/Body", "property": "scale.y", "keys": keys([(0, 1), (1.0, 0.96), (2.0, 1)])},
            {"path": "Root/Body", "property": "scale.x", "keys": keys([(0, 1), (1.0, 1.03), (2.0, 1)])},
            {"path": "Root/Body/Head", "property": "rotationZ", "keys": keys([(0, 0), (1.0, 4), (2.0, 0)])}]},
        "Idle_2": {"length": 2.4, "loop": True, "curves": [
            {"path": "Root/Body/Head", "property": "rotationZ", "keys": keys([(0, 0), (0.6, 14), (1.6, -14), (2.4, 0)])},
            {"path": "Root/Body/ArmL", "property": "rotationZ", "keys": keys([(0, -18), (1.2, -30), (2.4, -18)])}]},
        "Idle_3": {"length": 1.6, "loop": True, "curves": [
            {"path": "Root/Body", "property": "position.y", "keys": keys([(0, y0), (0.4, y0 + u(12)), (0.8, y0), (1.2, y0 + u(12)), (1.6, y0)])},
            {"path": "Root/Body/ArmR", "property": "rotationZ", "keys": keys([(0, 18), (0.4, 140), (0.8, 110), (1.2, 140), (1.6, 18)])},
            {"path": "Root/Body/Head/Mark", "property": "scale.x", "keys": keys([(0, 1), (0.8, 1.25), (1.6, 1)])},
            {"path": "Root/Body/Head/Mark", "property": "scale.y", "keys": keys([(0, 1), (0.8, 1.25), (1.6, 1)])}]},
        "Remove": {"length": 0.5, "loop": False, "next": "Idle_1", "curves": [
            {"path": "Root", "property": "scale.y", "keys": keys([(0, 0.2), (0.2, 1.2), (0.35, 0.92), (0.5, 1)])},
            {"path": "Root", "property": "scale.x", "keys": keys([(0, 1.4), (0.2, 0.85), (0.35, 1.05), (0.5, 1)])},
            {"path": "Root/Body/Head", "property": "position.y", "keys": keys([(0, head_y), (0.2, head_y + u(20)), (0.5, head_y)])}]},
    }
    write_json(os.path.join(folder, "animator.json"), {"defaultState": "Idle_1", "states": states})


def csv_cell(v):
    s = str(v)
    if any(ch in s for ch in ',"\n'):
        s = '"' + s.replace('"', '""') + '"'
    return s


def write_csv(path, header, rows):
    with open(path, "w", newline="") as f:
        f.write(",".join(header) + "\n")
        for r in rows:
            f.write(",".join(csv_cell(c) for c in r) + "\n")


NOTIFICATIONS = [
    ("NotiDaily1", "loopcrew_daily", 101, "Daily jam", "A daily reminder to play with your crew",
     "Your crew is warming up!", "", "The beat is ready. Drop in a drummer and start a jam.", "true", 9, 0, 0, 24),
    ("NotiDaily2", "loopcrew_daily", 102, "Daily jam", "A daily reminder to play with your crew",
     "Lunch break groove?", "", "Five modes, dozens of characters. Mix a new loop in a minute.", "true", 13, 0, 0, 24),
    ("NotiDaily3", "loopcrew_daily", 103, "Daily jam", "A daily reminder to play with your crew",
     "Night session", "", "Lo-Fi Nights is calling. Build a chill stage before bed.", "true", 20, 30, 0, 24),
]


def main():
    root = sys.argv[1]
    modes = patterns.load_modes(PATTERNS)
    os.makedirs(os.path.join(root, "Sprites"), exist_ok=True)
    icons = SheetPacker(1280, pad=0)
    beat_rows = []
    report = []
    for m in modes:
        for b in m.beats:
            head, color, accent, look, period = build_character(root, m, b)
            icons.add(b.id, build_icon(m, b, head, color, accent, look))
            beat_rows.append([b.id, "Characters/" + b.id, "Sprites/icons," + b.id, b.delay_play,
                              "true" if b.lock else "false", m.mode])
            report.append((m.mode, b.id, b.name, b.family, b.cycle, len(b.clips), b.lock, period))
        build_background(os.path.join(root, "Sprites", "bg_" + m.mode.lower() + ".png"), m.theme, int(m.mode[-1]))
    build_background(os.path.join(root, "Sprites", "bg_home.png"),
                     {"bg": ["#FFB86B", "#FF6F91"]}, 9)
    icons.write(os.path.join(root, "Sprites", "icons.png"), os.path.join(root, "Sprites", "icons.json"), "icons.png", 100)
    build_ui(root, modes)
    build_default_guy(root)
    write_json(os.path.join(root, "Characters", "CharacterMaterial.mat.json"),
               {"shader": "Sprite", "floats": {"_FillPhase": 0}})
    write_csv(os.path.join(root, "dataBeats.csv"),
              ["id", "prefabPath", "iconOnPath", "timeDelayPlay", "isLockByAds", "modeType"], beat_rows)
    write_csv(os.path.join(root, "dataMode.csv"), ["mode", "timeLoop"],
              [[m.mode, repr(m.time_loop)] for m in modes])
    write_csv(os.path.join(root, "dataNotification.csv"),
              ["type", "idChannel", "id", "chanelName", "chanelDescription", "title", "subtitle", "content",
               "isRepeat", "timeHours", "timeMinutes", "timeSeconds", "intervalTime", "smallIcon", "largeIcon"],
              [list(n) + ["", ""] for n in NOTIFICATIONS])
    write_json(os.path.join(root, "Sprites", "modes.json"), {"modes": [
        {"mode": m.mode, "title": m.title, "key": m.key, "bpm": m.bpm, "meter": m.meter, "bars": m.bars,
         "samplesPerLoop": m.samples_per_loop, "button": "Sprites/ui,mode_" + m.mode[-1],
         "background": "Sprites/bg_" + m.mode.lower(), "colors": m.theme} for m in modes]})
    for row in report:
        print("%s %s %-9s %-6s cycle %d clips %d lock %-5s play %.3f s" % row)


if __name__ == "__main__":
    main()
