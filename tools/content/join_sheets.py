"""Joins a mode's contact sheets into one: the first sheet's stage (every slot filled) above the
top row of the next ones (the rest of the cast).

    python3 tools/content/join_sheets.py OUT.png FIRST.png [MORE.png ...]

Rows are cropped from the game's 540x1260 screenshots: the stage is rows 128-792, its top row
of slots rows 128-430.
"""
import struct
import sys
import zlib

STAGE = (128, 792)
TOP_ROW = (128, 430)


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("join_sheets: %s is not a PNG file" % path)
    at, idat, width = 8, b"", 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise SystemExit("join_sheets: %s: only 8-bit RGB(A) without interlacing" % path)
            bpp = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if bpp == 3 else bytes(line[k] for k in range(stride) if k % 4 != 3))
        prev = line
    return width, rows


def write_png(path, width, rows):
    raw = bytearray()
    for r in rows:  # "Sub" filter: screenshots compress far better than unfiltered
        raw.append(1)
        raw += bytes(r[:3]) + bytes((r[i] - r[i - 3]) & 255 for i in range(3, len(r)))

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    out, first, more = sys.argv[1], sys.argv[2], sys.argv[3:]
    width, rows = read_png(first)
    joined = rows[STAGE[0]:STAGE[1]]
    for path in more:
        w, r = read_png(path)
        if w != width:
            raise SystemExit("join_sheets: %s is %d pixels wide, %s %d" % (path, w, first, width))
        joined += r[TOP_ROW[0]:TOP_ROW[1]]
    write_png(out, width, joined)


if __name__ == "__main__":
    main()
