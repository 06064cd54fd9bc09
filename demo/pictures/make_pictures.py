#!/usr/bin/env python3
"""Draws the demo game's pictures and wipe masks as PNG (standard library only).

Pictures (turned into BPX/*.bpx by `talvek-tool bpx encode` at build time,
each in the mode demo/demo.cmake gives it):
  BG01     640x480 day: sky, sun and two rows of hills
  BG02     640x480 evening: the same hills under a red sky
  BG03     640x960 a tall night sky with stars, for pans
  CHARA01  640x480 a figure with soft edges on a clear ground; only the
           part 220,60 200x420 of it is stored
  ICON01   64x64 a round badge with alpha
  EMPTY    640x480 fully clear (its mode stores no pixels)
  SNOW1-3  particle sprites: soft flakes of 8, 6 and 4 pixels
  PETAL1-2 particle sprites: petals of 10 and 8 pixels
  CEL1-4   96x96 the four frames of a turning pinwheel with alpha, loaded
           together as a serial image for cel animation
Masks (MSK/*.msk by `talvek-tool msk encode`), 640x480 grey:
  WIPE01   a left-to-right wipe with a ragged edge
  WIPE02   a wipe from the centre outwards

Colours are quantised to a few levels so that the files stay small.
Run from this folder: python3 make_pictures.py
"""
import math
import struct
import zlib


def png(path, w, h, rows, mode):
    """rows: list of bytes objects, one per top-down row; mode 'RGBA' or 'L'."""
    colour = {'RGBA': 6, 'RGB': 2, 'L': 0}[mode]
    raw = b''.join(b'\x00' + r for r in rows)

    def chunk(kind, body):
        c = struct.pack('>I', len(body)) + kind + body
        return c + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)

    data = b'\x89PNG\r\n\x1a\n'
    data += chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, colour, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9))
    data += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


def q(v, step=8):
    return max(0, min(255, int(v) // step * step))


def landscape(w, h, sky_top, sky_bottom, hill_a, hill_b, sun):
    rows = []
    for y in range(h):
        t = y / h
        sky = [q(a + (b - a) * t) for a, b in zip(sky_top, sky_bottom)]
        row = bytearray()
        for x in range(w):
            c = sky
            if sun and (x - sun[0]) ** 2 + (y - sun[1]) ** 2 < sun[2] ** 2:
                c = sun[3]
            if y > 300 + 40 * math.sin(x / 90.0):
                c = hill_a
            if y > 360 + 30 * math.sin(x / 60.0 + 2):
                c = [q(v * (0.8 + 0.2 * (y - 360) / 120)) for v in hill_b]
            row += bytes(c)
        rows.append(bytes(row))
    return rows


def night(w, h):
    rows = []
    for y in range(h):
        base = [q(10 + 30 * y / h), q(10 + 20 * y / h), q(40 + 60 * y / h)]
        row = bytearray()
        for x in range(w):
            star = (x * 7919 + y * 104729) % 997 == 0
            row += bytes([250, 250, 220] if star else base)
        rows.append(bytes(row))
    return rows


def figure():
    def pixel(x, y):
        # Head and body: two ellipses inside x 220..420, y 60..480.
        dh = ((x - 320) / 60.0) ** 2 + ((y - 130) / 70.0) ** 2
        db = ((x - 320) / 100.0) ** 2 + ((y - 420) / 220.0) ** 2
        a = edge(min(dh, db), 0.9)
        if a == 0:
            return bytes(4)
        if dh <= db:
            return bytes([q(240 - (y - 60) / 2), q(200 - (y - 60) / 3), q(170), a])
        return bytes([q(60 + (y - 200) / 4), q(80), q(150 + (x - 220) / 4), a])
    return image(640, 480, pixel)


def image(w, h, pixel):
    """Top-down rows of w by h pixels, each the bytes pixel(x, y) gives."""
    return [b''.join(pixel(x, y) for x in range(w)) for y in range(h)]


def edge(d, inner):
    """Alpha of a shape at normalised distance d: full inside inner, fading to 0 at 1."""
    return 255 if d < inner else int((1.0 - d) / (1.0 - inner) * 255) if d < 1.0 else 0


def badge(size):
    c = (size - 1) / 2

    def pixel(x, y):
        d = math.hypot(x - c, y - c) / (size / 2)
        ring = 0.6 < d < 0.75
        return bytes(([250, 210, 60] if ring else [200, 60, 60]) + [edge(d, 0.85)])
    return image(size, size, pixel)


def flake(size, colour):
    c = (size - 1) / 2

    def pixel(x, y):
        d = math.hypot(x - c, y - c) / (size / 2)
        return bytes(colour + [max(0, min(255, int((1.0 - d) * 320)))])
    return image(size, size, pixel)


def petal(size):
    c = (size - 1) / 2

    def pixel(x, y):
        u, v = (x - c) / (size / 2), (y - c) / (size / 4)
        return bytes([255, q(180 + 60 * u), q(200 + 40 * v), edge(u * u + v * v, 0.7)])
    return image(size, size, pixel)


def pinwheel(size, frame):
    """Four blades around a hub, turned by frame * 22.5 degrees."""
    c = (size - 1) / 2
    turn = frame * math.pi / 8

    def pixel(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy) / (size / 2)
        if r < 0.14:
            return bytes([250, 230, 120, 255])
        a = (math.atan2(dy, dx) - turn) % (math.pi / 2)
        blade = a < math.pi / 2 * (1.0 - r) and r < 0.95
        if not blade:
            return bytes(4)
        shade = [(240, 80, 80), (80, 200, 120), (90, 140, 240), (240, 200, 70)]
        k = int(((math.atan2(dy, dx) - turn) % (2 * math.pi)) // (math.pi / 2)) % 4
        return bytes(list(shade[k]) + [edge(r, 0.85)])
    return image(size, size, pixel)


def wipe_left():
    rows = []
    for y in range(480):
        edge = 12 * math.sin(y / 9.0) + 8 * math.sin(y / 3.1)
        rows.append(bytes(max(0, min(255, int(255 - (x + edge) * 255 / 640))) for x in range(640)))
    return rows


def wipe_centre():
    rows = []
    r = math.hypot(320, 240)
    for y in range(480):
        rows.append(bytes(max(0, min(255, int(255 - math.hypot(x - 320, y - 240) * 255 / r))) for x in range(640)))
    return rows


def main():
    png('BG01.png', 640, 480,
        landscape(640, 480, (60, 120, 220), (170, 210, 250), [60, 150, 70], [40, 110, 50], (500, 90, 40, [255, 240, 180])),
        'RGB')
    png('BG02.png', 640, 480,
        landscape(640, 480, (90, 30, 80), (250, 140, 60), [70, 60, 80], [40, 30, 50], (140, 260, 50, [255, 200, 120])),
        'RGB')
    png('BG03.png', 640, 960, night(640, 960), 'RGB')
    png('CHARA01.png', 640, 480, figure(), 'RGBA')
    png('ICON01.png', 64, 64, badge(64), 'RGBA')
    png('EMPTY.png', 640, 480, [bytes(640 * 4)] * 480, 'RGBA')
    png('SNOW1.png', 8, 8, flake(8, [255, 255, 255]), 'RGBA')
    png('SNOW2.png', 6, 6, flake(6, [240, 245, 255]), 'RGBA')
    png('SNOW3.png', 4, 4, flake(4, [230, 240, 255]), 'RGBA')
    png('PETAL1.png', 10, 10, petal(10), 'RGBA')
    png('PETAL2.png', 8, 8, petal(8), 'RGBA')
    for k in range(4):
        png('CEL%d.png' % (k + 1), 96, 96, pinwheel(96, k), 'RGBA')
    png('WIPE01.png', 640, 480, wipe_left(), 'L')
    png('WIPE02.png', 640, 480, wipe_centre(), 'L')


if __name__ == '__main__':
    main()
