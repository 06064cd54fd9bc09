#!/usr/bin/env python3
"""Draws the pictures of the demo's save and load screens as PNG (standard library only).

Pictures (turned into BPX/*.bpx by `talvek-tool bpx encode` at build time,
each in the mode demo/demo.cmake gives it):
  SAVEBG   640x480 the save screen: a dark panel over the game with its
           title, the hint for going back and three slot frames
  LOADBG   640x480 the load screen, the same with its own title
  NODATA   160x120 what an empty slot shows in place of its thumbnail
  DATESEP  256x24 the separators of a slot's date "YYYY/MM/DD hh:mm"
  D0-D9    16x24 the digits of the date
The letters are drawn from a 5 by 7 pixel font of their own, enlarged.

Run from this folder: python3 make_screens.py
"""
from make_pictures import png

FONT = {
    'A': ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'B': ['####.', '#...#', '#...#', '####.', '#...#', '#...#', '####.'],
    'C': ['.###.', '#...#', '#....', '#....', '#....', '#...#', '.###.'],
    'D': ['####.', '#...#', '#...#', '#...#', '#...#', '#...#', '####.'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'G': ['.###.', '#...#', '#....', '#.###', '#...#', '#...#', '.###.'],
    'H': ['#...#', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'I': ['.###.', '..#..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
    'N': ['#...#', '##..#', '#.#.#', '#..##', '#...#', '#...#', '#...#'],
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'R': ['####.', '#...#', '#...#', '####.', '#.#..', '#..#.', '#...#'],
    'S': ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
    'T': ['#####', '..#..', '..#..', '..#..', '..#..', '..#..', '..#..'],
    'V': ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
    '0': ['.###.', '#...#', '#..##', '#.#.#', '##..#', '#...#', '.###.'],
    '1': ['..#..', '.##..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    '2': ['.###.', '#...#', '....#', '...#.', '..#..', '.#...', '#####'],
    '3': ['####.', '....#', '....#', '.###.', '....#', '....#', '####.'],
    '4': ['...#.', '..##.', '.#.#.', '#..#.', '#####', '...#.', '...#.'],
    '5': ['#####', '#....', '####.', '....#', '....#', '#...#', '.###.'],
    '6': ['.###.', '#....', '#....', '####.', '#...#', '#...#', '.###.'],
    '7': ['#####', '....#', '...#.', '..#..', '.#...', '.#...', '.#...'],
    '8': ['.###.', '#...#', '#...#', '.###.', '#...#', '#...#', '.###.'],
    '9': ['.###.', '#...#', '#...#', '.####', '....#', '....#', '.###.'],
    '/': ['....#', '...#.', '...#.', '..#..', '.#...', '.#...', '#....'],
    ':': ['.....', '..#..', '..#..', '.....', '..#..', '..#..', '.....'],
    ' ': ['.....'] * 7,
}


class Canvas:
    """w by h pixels of RGBA, top-down."""

    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = list(colour)

    def frame(self, x0, y0, x1, y1, width, colour):
        self.rect(x0, y0, x1, y0 + width, colour)
        self.rect(x0, y1 - width, x1, y1, colour)
        self.rect(x0, y0, x0 + width, y1, colour)
        self.rect(x1 - width, y0, x1, y1, colour)

    def text(self, x, y, s, scale, colour, shadow=None):
        """Letters of the font, each 6 columns apart; shadow one pixel below right."""
        for layer, (dx, c) in enumerate([(scale // 2 or 1, shadow), (0, colour)]):
            if c is None:
                continue
            for i, ch in enumerate(s):
                for row, bits in enumerate(FONT[ch]):
                    for col, bit in enumerate(bits):
                        if bit == '#':
                            gx = x + (i * 6 + col) * scale + dx
                            gy = y + row * scale + dx
                            self.rect(gx, gy, gx + scale, gy + scale, c)

    def width(self, s, scale):
        return (len(s) * 6 - 1) * scale

    def rows(self, channels):
        return [b''.join(bytes(p[:channels]) for p in self.px[y * self.w:(y + 1) * self.w]) for y in range(self.h)]


PANEL = (16, 24, 48, 224)
SLOT = (40, 56, 96, 240)
BORDER = (120, 150, 220, 255)
TITLE = (255, 220, 140, 255)
SHADOW = (0, 0, 0, 255)


def screen(title):
    c = Canvas(640, 480, PANEL)
    c.text(24, 14, title, 5, TITLE, SHADOW)
    hint = 'RIGHT CLICK: BACK'
    c.text(616 - c.width(hint, 2), 28, hint, 2, (200, 200, 220, 255))
    for k in range(3):
        top = 66 + 135 * k
        c.rect(24, top, 616, top + 128, SLOT)
        c.frame(24, top, 616, top + 128, 2, BORDER)
        c.frame(26, top + 2, 190, top + 126, 2, (80, 100, 160, 255))
        c.text(204, top + 18, 'SLOT %d' % (k + 1), 3, (255, 255, 255, 255), SHADOW)
    return c.rows(4)


def no_data():
    c = Canvas(160, 120, (48, 48, 64, 255))
    s = 'NO DATA'
    c.text((160 - c.width(s, 3)) // 2, (120 - 21) // 2, s, 3, (150, 150, 170, 255))
    return c.rows(3)


def date_separators():
    c = Canvas(256, 24, (0, 0, 0, 0))
    for cell, ch in ((4, '/'), (7, '/'), (13, ':')):
        c.text(cell * 16, 1, ch, 3, (230, 230, 240, 255))
    return c.rows(4)


def digit(d):
    c = Canvas(16, 24, (0, 0, 0, 0))
    c.text(0, 1, str(d), 3, (255, 255, 255, 255))
    return c.rows(4)


def main():
    png('SAVEBG.png', 640, 480, screen('SAVE'), 'RGBA')
    png('LOADBG.png', 640, 480, screen('LOAD'), 'RGBA')
    png('NODATA.png', 160, 120, no_data(), 'RGB')
    png('DATESEP.png', 256, 24, date_separators(), 'RGBA')
    for d in range(10):
        png('D%d.png' % d, 16, 24, digit(d), 'RGBA')


if __name__ == '__main__':
    main()
