"""A tiny RGBA canvas with anti-aliased signed-distance shapes, and a PNG writer."""
import math
import struct
import zlib


def write_png(path, width, height, pixels, channels=4):
    """pixels: width*height*channels bytes (4 RGBA, 3 RGB), top row first."""
    raw = bytearray()
    stride = width * channels
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6 if channels == 4 else 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def hex_color(text, alpha=1.0):
    text = text.lstrip("#")
    r, g, b = (int(text[i:i + 2], 16) / 255 for i in (0, 2, 4))
    return (r, g, b, alpha)


def shade(color, k):
    """k > 0 lightens towards white, k < 0 darkens towards black."""
    r, g, b, a = color
    if k >= 0:
        return (r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k, a)
    return (r * (1 + k), g * (1 + k), b * (1 + k), a)


# Signed distances in pixels (negative inside).
def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r)


def sd_ellipse(cx, cy, rx, ry):
    m = min(rx, ry)

    def f(x, y):
        return (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * m
    return f, (cx - rx, cy - ry, cx + rx, cy + ry)


def sd_rbox(cx, cy, hw, hh, r):
    def f(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f, (cx - hw, cy - hh, cx + hw, cy + hh)


def sd_capsule(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-9

    def f(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - r
    return f, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r)


def sd_polygon(points):
    n = len(points)

    def f(x, y):
        d = float("inf")
        s = 1
        j = n - 1
        for i in range(n):
            vx, vy = points[i]
            ux, uy = points[j]
            ex, ey = ux - vx, uy - vy
            wx, wy = x - vx, y - vy
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey or 1e-9)))
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            c1, c2, c3 = y >= vy, y < uy, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                s = -s
            j = i
        return s * math.sqrt(d)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return f, (min(xs), min(ys), max(xs), max(ys))


def sd_ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2, (cx - r - width, cy - r - width, cx + r + width, cy + r + width)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [0.0] * (w * h * 4)  # premultiplied RGBA

    def paint(self, shape, color, grow=0.0, gradient=0.0, highlight=None):
        """Composites a shape over the canvas. `grow` enlarges it (for outlines); `gradient`
        darkens its lower part; `highlight` (hx, hy, radius) adds a soft light spot."""
        fn, (x0, y0, x1, y1) = shape
        x0 = max(0, int(x0 - grow - 2))
        y0 = max(0, int(y0 - grow - 2))
        x1 = min(self.w, int(x1 + grow + 3))
        y1 = min(self.h, int(y1 + grow + 3))
        if x0 >= x1 or y0 >= y1:
            return
        r, g, b, a = color
        span = max(1.0, y1 - y0)
        px = self.px
        for y in range(y0, y1):
            cy = y + 0.5
            k = 1 - gradient * (cy - y0) / span
            for x in range(x0, x1):
                cx = x + 0.5
                d = fn(cx, cy) - grow
                if d >= 0.5:
                    continue
                cov = 1.0 if d <= -0.5 else 0.5 - d
                sa = a * cov
                rr, gg, bb = r * k, g * k, b * k
                if highlight:
                    hx, hy, hr = highlight
                    t = max(0.0, 1 - math.hypot(cx - hx, cy - hy) / hr)
                    t = t * t * 0.55
                    rr, gg, bb = rr + (1 - rr) * t, gg + (1 - gg) * t, bb + (1 - bb) * t
                i = (y * self.w + x) * 4
                inv = 1 - sa
                px[i] = rr * sa + px[i] * inv
                px[i + 1] = gg * sa + px[i + 1] * inv
                px[i + 2] = bb * sa + px[i + 2] * inv
                px[i + 3] = sa + px[i + 3] * inv

    def outlined(self, shape, color, outline, width=4.0, gradient=0.18, highlight=None):
        self.paint(shape, outline, grow=width)
        self.paint(shape, color, gradient=gradient, highlight=highlight)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            ty = oy + y
            if not 0 <= ty < self.h:
                continue
            for x in range(other.w):
                tx = ox + x
                if not 0 <= tx < self.w:
                    continue
                j = (y * other.w + x) * 4
                sa = other.px[j + 3]
                if sa <= 0:
                    continue
                i = (ty * self.w + tx) * 4
                inv = 1 - sa
                for c in range(3):
                    self.px[i + c] = other.px[j + c] + self.px[i + c] * inv
                self.px[i + 3] = sa + self.px[i + 3] * inv

    def fill_gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = [top[k] + (bottom[k] - top[k]) * t for k in range(4)]
            for x in range(self.w):
                i = (y * self.w + x) * 4
                self.px[i:i + 4] = [c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]]

    def rgba_bytes(self):
        out = bytearray(self.w * self.h * 4)
        px = self.px
        for i in range(0, len(px), 4):
            a = px[i + 3]
            if a <= 0:
                continue
            inv = 1 / a
            out[i] = min(255, int(px[i] * inv * 255 + 0.5))
            out[i + 1] = min(255, int(px[i + 1] * inv * 255 + 0.5))
            out[i + 2] = min(255, int(px[i + 2] * inv * 255 + 0.5))
            out[i + 3] = min(255, int(a * 255 + 0.5))
        return out

    def save(self, path):
        write_png(path, self.w, self.h, self.rgba_bytes())


class SheetPacker:
    """Packs canvases into rows of one image and writes the atlas JSON."""

    def __init__(self, width, pad=2):
        self.width, self.pad = width, pad
        self.items = []

    def add(self, name, canvas, pivot=(0.5, 0.5)):
        self.items.append((name, canvas, pivot))

    def write(self, png_path, json_path, image_name, ppu):
        import json
        x = y = row_h = 0
        placed = []
        for name, c, pivot in self.items:
            if x + c.w + self.pad > self.width:
                x, y, row_h = 0, y + row_h + self.pad, 0
            placed.append((name, c, pivot, x, y))
            x += c.w + self.pad
            row_h = max(row_h, c.h)
        height = y + row_h
        sheet = Canvas(self.width, height)
        sprites = []
        for name, c, pivot, px, py in placed:
            sheet.blit(c, px, py)
            sprites.append({"name": name, "x": px, "y": py, "w": c.w, "h": c.h,
                            "pivot": [round(pivot[0], 4), round(pivot[1], 4)]})
        sheet.save(png_path)
        with open(json_path, "w") as f:
            json.dump({"image": image_name, "pixelsPerUnit": ppu, "sprites": sprites}, f, indent=1)
            f.write("\n")
        return {s["name"]: s for s in sprites}
