"""Pictures for the end-to-end checks, with the standard library only: a PNG reader (8-bit RGB
or RGBA), a binary PPM reader, and mean colours of small boxes to compare pictures of any size."""
import struct, zlib


def png(path):
    data = path.read_bytes()
    pos, idat = 8, b""
    while pos < len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]; kind = data[pos + 4:pos + 8]; body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR": w, h, _, ctype = struct.unpack(">IIBB", body[:10])
        if kind == b"IDAT": idat += body
        pos += 12 + n
    raw = zlib.decompress(idat); bpp = 4 if ctype == 6 else 3; stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]; line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for x in range(bpp, stride): line[x] = (line[x] + line[x - bpp]) & 255
        elif f == 2:
            for x in range(stride): line[x] = (line[x] + prev[x]) & 255
        elif f == 3:
            for x in range(stride): line[x] = (line[x] + ((line[x - bpp] if x >= bpp else 0) + prev[x]) // 2) & 255
        elif f == 4:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0; b = prev[x]; c = prev[x - bpp] if x >= bpp else 0
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line)); prev = line
    return w, h, bpp, rows


def ppm(path):
    data = path.read_bytes()
    magic, w, h, maxval = data.split(maxsplit=4)[:4]
    assert magic == b"P6" and maxval == b"255"
    w, h = int(w), int(h)
    body = data[len(data) - w * h * 3:]  # not split off: the first pixels may be white-space bytes
    return w, h, 3, [body[y * w * 3:(y + 1) * w * 3] for y in range(h)]


def box(img, fx, fy, r=0.015):
    """Mean colour around a point given in fractions of the picture, from the top-left."""
    w, h, bpp, rows = img
    acc, n = [0, 0, 0], 0
    for y in range(max(0, int((fy - r) * h)), min(h, int((fy + r) * h) + 1)):
        for x in range(max(0, int((fx - r) * w)), min(w, int((fx + r) * w) + 1)):
            for k in range(3): acc[k] += rows[y][x * bpp + k]
            n += 1
    return [v / n for v in acc]


def dist(a, b): return max(abs(x - y) for x, y in zip(a, b))
