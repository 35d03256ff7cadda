#!/usr/bin/env python3
"""Draws the HUD's small icons (heart, meat, bolt) into content/ui/*.png.

White shapes with a soft dark rim, so an Image's colour tints the shape and the rim keeps it
readable over any bar. Each pixel is 4x4 supersampled. Run from the repository root:
    python3 tools/icons/make_icons.py
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64
RIM = 3.0  # pixels of dark rim around each shape
SUPER = 4


def heart(x, y):
    # The classic implicit heart, (u² + v² − 1)³ − u² v³ ≤ 0, fitted into the square.
    u = (x - 32.0) / 21.0
    v = (34.0 - y) / 21.0 + 0.1
    a = u * u + v * v - 1.0
    return a * a * a - u * u * v * v * v <= 0.0


def bolt(x, y):
    return inside_polygon(x, y, [(38, 4), (13, 36), (29, 36), (22, 61), (51, 25), (34, 25), (44, 4)])


def meat(x, y):
    # A drumstick: a round joint of meat, and the bone with its knuckle poking out.
    c, s = math.cos(math.radians(45)), math.sin(math.radians(45))
    dx, dy = x - 25.0, y - 25.0
    u, v = dx * c + dy * s, -dx * s + dy * c
    if (u / 20.0) ** 2 + (v / 15.0) ** 2 <= 1.0:
        return True
    if segment_distance(x, y, (34, 34), (49, 49)) <= 4.0:
        return True
    return math.hypot(x - 52, y - 46) <= 5.5 or math.hypot(x - 46, y - 52) <= 5.5


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)
    t = max(0.0, min(1.0, t))
    return math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay)))


def inside_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


RING = [(RIM * math.cos(a * math.pi / 8), RIM * math.sin(a * math.pi / 8)) for a in range(16)]


def render(shape):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter type: none
        for px in range(SIZE):
            fill = rim = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    x = px + (sx + 0.5) / SUPER
                    y = py + (sy + 0.5) / SUPER
                    if shape(x, y):
                        fill += 1
                    elif any(shape(x + dx, y + dy) for dx, dy in RING):
                        rim += 1
            n = SUPER * SUPER
            f, r = fill / n, rim / n
            # White over a 60 % black rim: premultiplied blend, stored straight.
            alpha = f + r * 0.6
            grey = f / alpha if alpha > 0 else 0.0
            row += bytes([round(255 * grey)] * 3 + [round(255 * min(alpha, 1.0))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "ui")
    os.makedirs(out, exist_ok=True)
    for name, shape in (("heart", heart), ("meat", meat), ("bolt", bolt)):
        path = os.path.normpath(os.path.join(out, name + ".png"))
        with open(path, "wb") as f:
            f.write(png(render(shape)))
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
