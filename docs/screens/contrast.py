#!/usr/bin/env python3
"""Contrast ratios (WCAG) of every text on the home screen and in the settings popup, measured
on screenshots at 417 x 972 (the frame fills the window at that size).

    docs/screens/contrast.py HOME.png SETTINGS.png

For each text a box around it (in layout units, 1080 x 2520 from the top-left) is read: the
background is the median colour of the box, the text the box's pixel farthest from it in
luminance (a glyph's core). Prints one line per text: its ratio and the two colours.
"""
import struct
import sys
import zlib

# name: (x0, y0, x1, y1) in layout units
HOME = {"logo": (250, 110, 830, 250), "tagline": (150, 345, 930, 415)}
for i, name in enumerate(["Sunny Pop", "Lo-Fi Nights", "Neon Club", "Jungle Rush", "Music Box Waltz"]):
    top = 430 + 278 * i
    HOME[name] = (200, top + 62, 880, top + 142)
    HOME[name + " (mood)"] = (140, top + 160, 940, top + 205)
SETTINGS = {"Settings": (360, 860, 720, 960), "Music": (360, 1050, 560, 1110), "Sound": (360, 1220, 560, 1280),
            "Home": (480, 1450, 680, 1510), "version": (380, 1625, 700, 1675)}


def read_png(path):
    data = open(path, "rb").read()
    i, w, h, ctype, idat = 8, 0, 0, 2, b""
    while i < len(data):
        n = struct.unpack(">I", data[i:i + 4])[0]
        kind, body = data[i + 4:i + 8], data[i + 8:i + 8 + n]
        if kind == b"IHDR":
            w, h, _, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        i += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def luminance(rgb):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def measure(path, boxes):
    w, h, bpp, rows = read_png(path)
    sx, sy = w / 1080, h / 2520
    out = []
    for name, (x0, y0, x1, y1) in boxes.items():
        px = [tuple(rows[y][x * bpp:x * bpp + 3]) for y in range(int(y0 * sy), int(y1 * sy))
              for x in range(int(x0 * sx), int(x1 * sx))]
        lums = sorted((luminance(p), p) for p in px)
        bg_l, bg = lums[len(lums) // 2]
        fg_l, fg = max(lums, key=lambda lp: abs(lp[0] - bg_l))
        hi, lo = max(bg_l, fg_l), min(bg_l, fg_l)
        out.append((name, (hi + 0.05) / (lo + 0.05), fg, bg))
    return out


def main():
    for label, path, boxes in (("home", sys.argv[1], HOME), ("settings", sys.argv[2], SETTINGS)):
        for name, ratio, fg, bg in measure(path, boxes):
            print("%-9s %-24s %5.1f : 1   text #%02X%02X%02X on #%02X%02X%02X" % ((label, name, ratio) + fg + bg))


if __name__ == "__main__":
    main()
