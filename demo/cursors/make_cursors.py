#!/usr/bin/env python3
"""Draws the demo game's two cursors as PNG frames (standard library only).

TALVEK32: a 32x32 pointer with soft edges, a shadow and a twinkling star,
alpha-blended.  TALVEK08: the same pointer with hard edges (alpha 0 or 255)
and no shadow, for systems without alpha cursors.  Four frames each; the
frames are turned into .ANI files by `talvek-tool ani build` at build time.

Run from this folder: python3 make_cursors.py
"""
import math
import struct
import zlib

SIZE = 32
FRAMES = 4
SUPER = 4  # samples per pixel side

# The pointer, tip at (1, 1), in pixel units.
ARROW = [(1.0, 1.0), (1.0, 20.0), (5.6, 15.8), (9.0, 23.5), (12.2, 22.0),
         (8.9, 14.6), (15.0, 14.6)]


def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % n]
        if (y0 > y) != (y1 > y):
            cx = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
            if x < cx:
                hit = not hit
    return hit


def edge_distance(poly, x, y):
    best = 1e9
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % n]
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        best = min(best, math.hypot(x - px, y - py))
    return best


def star_points(cx, cy, outer, inner, turn):
    pts = []
    for k in range(8):
        r = outer if k % 2 == 0 else inner
        a = turn + k * math.pi / 4
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def blend(dst, src):
    """src over dst, both (r, g, b, a) floats 0..1."""
    sa = src[3]
    da = dst[3] * (1 - sa)
    a = sa + da
    if a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((src[i] * sa + dst[i] * da) / a for i in range(3)) + (a,)


STAR_COLOURS = [(1.0, 0.80, 0.25), (1.0, 0.55, 0.70), (0.55, 0.80, 1.0), (0.75, 1.0, 0.55)]


def shade(frame, x, y, soft):
    """Colour of one sample point."""
    colour = (0.0, 0.0, 0.0, 0.0)
    if soft and inside(ARROW, x - 1.5, y - 1.5):
        colour = (0.0, 0.0, 0.0, 0.35)  # shadow
    if inside(ARROW, x, y) or edge_distance(ARROW, x, y) < 0.5:
        d = edge_distance(ARROW, x, y)
        if d < 1.1 or not inside(ARROW, x, y):
            body = (0.08, 0.05, 0.12, 1.0)
        else:
            g = (y - 1) / 22.0
            body = (1.0, 1.0 - 0.12 * g, 1.0 - 0.05 * g, 1.0) if soft else (1.0, 1.0, 1.0, 1.0)
        colour = blend(colour, body)
    # The star twinkles: it grows, turns and changes colour from frame to frame.
    grow = [0.55, 0.8, 1.0, 0.8][frame]
    star = star_points(23.5, 23.5, 7.0 * grow, 2.6 * grow, frame * math.pi / 8)
    if inside(star, x, y):
        c = STAR_COLOURS[frame]
        rim = edge_distance(star, x, y) < 0.9
        if rim:
            c = (c[0] * 0.45, c[1] * 0.45, c[2] * 0.45)
        colour = blend(colour, c + (1.0,))
    elif soft and math.hypot(x - 23.5, y - 23.5) < 8.0 * grow:
        glow = 0.35 * (1 - math.hypot(x - 23.5, y - 23.5) / (8.0 * grow))
        colour = blend(colour, STAR_COLOURS[frame] + (glow,))
    return colour


def render(frame, soft):
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            samples = SUPER if soft else 1
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    r, g, b, a = shade(frame, x, y, soft)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            a = acc[3] / n
            if a > 0:
                r, g, b = acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3]
            else:
                r = g = b = 0.0
            if not soft:
                a = 1.0 if a >= 0.5 else 0.0
                if a == 0.0:
                    r = g = b = 0.0
            row.append(tuple(int(round(v * 255)) for v in (r, g, b, a)))
        rows.append(row)
    return rows


def write_png(path, rows):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    for name, soft in (("talvek32", True), ("talvek08", False)):
        for frame in range(FRAMES):
            write_png("%s_%d.png" % (name, frame), render(frame, soft))


if __name__ == "__main__":
    main()
