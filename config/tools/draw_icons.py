#!/usr/bin/env python3
"""Draws the application's icons: the bundle icons in desktop-icons/ and the 32x32 RGBA default
window icon that the program carries in its read-only data (src/window_icon_pixels.inc).

The picture: a dark blue rounded square holding a light identity card (a person's silhouette beside
three text lines) with a small round badge at the card's lower right. Shapes are signed distance
functions in unit coordinates, so every size is drawn from the same description and edges are
anti-aliased by their distance in pixels. Corner pixels come out fully transparent.

Run from anywhere: python3 config/tools/draw_icons.py. Only the standard library is used; the output
is deterministic, and the generated files are committed.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = os.path.dirname(HERE)

BG_TOP = (30, 62, 138)
BG_BOTTOM = (15, 34, 86)
CARD = (238, 243, 250)
PERSON = (58, 88, 148)
TEXT = (122, 141, 176)
BADGE = (34, 181, 94)
WHITE = (255, 255, 255)


def rounded_box(px, py, cx, cy, hx, hy, r):
    qx = abs(px - cx) - (hx - r)
    qy = abs(py - cy) - (hy - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def ellipse(px, py, cx, cy, rx, ry):
    return (math.hypot((px - cx) / rx, (py - cy) / ry) - 1.0) * min(rx, ry)


def segment(px, py, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) - half_width


# Layers from back to front: (distance function of (x, y), colour function of y).
def layers():
    def bg_colour(y):
        return tuple(round(a + (b - a) * y) for a, b in zip(BG_TOP, BG_BOTTOM))

    flat = lambda c: (lambda y: c)
    bars = [(0.38, 0.79), (0.48, 0.75), (0.58, 0.64)]
    items = [
        (lambda x, y: rounded_box(x, y, 0.5, 0.5, 0.5, 0.5, 0.19), bg_colour),
        (lambda x, y: rounded_box(x, y, 0.5, 0.49, 0.36, 0.25, 0.06), flat(CARD)),
        (lambda x, y: circle(x, y, 0.31, 0.41, 0.075), flat(PERSON)),
        (lambda x, y: max(ellipse(x, y, 0.31, 0.625, 0.13, 0.1), y - 0.665), flat(PERSON)),
    ]
    for cy, right in bars:
        items.append((lambda x, y, cy=cy, right=right: segment(x, y, 0.49, cy, right, cy, 0.026),
                      flat(TEXT)))
    items += [
        # A ring of the square's colour separates the badge from the card.
        (lambda x, y: circle(x, y, 0.8, 0.76, 0.155), bg_colour),
        (lambda x, y: circle(x, y, 0.8, 0.76, 0.12), flat(BADGE)),
        (lambda x, y: min(segment(x, y, 0.748, 0.764, 0.787, 0.801, 0.019),
                          segment(x, y, 0.787, 0.801, 0.857, 0.722, 0.019)), flat(WHITE)),
    ]
    return items


def draw(size):
    """Returns straight-alpha RGBA bytes, row by row from the top."""
    out = bytearray(size * size * 4)
    items = layers()
    for j in range(size):
        y = (j + 0.5) / size
        for i in range(size):
            x = (i + 0.5) / size
            r = g = b = a = 0.0  # premultiplied
            for dist, colour in items:
                cov = min(1.0, max(0.0, 0.5 - dist(x, y) * size))
                if cov == 0.0:
                    continue
                cr, cg, cb = colour(y)
                r = cr * cov + r * (1 - cov)
                g = cg * cov + g * (1 - cov)
                b = cb * cov + b * (1 - cov)
                a = 255 * cov + a * (1 - cov)
            k = (j * size + i) * 4
            if a <= 0.0:
                continue
            scale = 255.0 / a
            out[k:k + 4] = bytes((min(255, round(r * scale)), min(255, round(g * scale)),
                                  min(255, round(b * scale)), min(255, round(a))))
    return bytes(out)


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    stride = size * 4
    raw = b"".join(b"\x00" + rgba[row * stride:(row + 1) * stride] for row in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_bmp(size, rgba):
    """A 32-bit BMP image as an ICO entry: BGRA rows bottom-up, then an all-clear AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for row in range(size - 1, -1, -1):
        line = bytearray()
        for col in range(size):
            k = (row * size + col) * 4
            r, g, b, a = rgba[k:k + 4]
            line += bytes((b, g, r, a))
        rows.append(bytes(line))
    mask_stride = ((size + 31) // 32) * 4
    return header + b"".join(rows) + b"\x00" * (mask_stride * size)


def ico(images):
    """images: list of (size, entry bytes), PNG or BMP."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return head + directory + b"".join(data for _, data in images)


def pixels_inc(rgba):
    lines = ["// Generated by config/tools/draw_icons.py: 32x32 RGBA, row by row from the top."]
    for k in range(0, len(rgba), 16):
        lines.append(" ".join("0x%02x," % v for v in rgba[k:k + 16]))
    return "\n".join(lines) + "\n"


def main():
    icons = os.path.join(CONFIG, "desktop-icons")
    os.makedirs(icons, exist_ok=True)
    drawn = {size: draw(size) for size in (16, 32, 48, 128, 256, 512)}

    def write(name, data, mode="wb"):
        with open(name, mode) as f:
            f.write(data)

    write(os.path.join(icons, "32x32.png"), png(32, drawn[32]))
    write(os.path.join(icons, "128x128.png"), png(128, drawn[128]))
    write(os.path.join(icons, "128x128@2x.png"), png(256, drawn[256]))
    write(os.path.join(icons, "icon.png"), png(512, drawn[512]))
    write(os.path.join(icons, "icon.ico"),
          ico([(16, ico_bmp(16, drawn[16])), (32, ico_bmp(32, drawn[32])),
               (48, ico_bmp(48, drawn[48])), (256, png(256, drawn[256]))]))
    write(os.path.join(CONFIG, "src", "window_icon_pixels.inc"), pixels_inc(drawn[32]), "w")


if __name__ == "__main__":
    main()
