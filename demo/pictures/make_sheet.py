#!/usr/bin/env python3
"""Draws the demo's user-interface sheet TALVEK35.png (standard library only).

The runtime cuts the pieces of the message window out of this 640x480 sheet
at the rectangles of the demo configuration's uiGeometry, so the pieces are
drawn where ../talvek35_dat.json puts them:
  name plate   a rounded tab in four pieces (left end, middle, extra, right end)
  frame        the border round the message window's two tinted panels, with a
               grip in its top edge (the drag handle)
  buttons      backlog back and forward, normal and lit
  wait icon    eight frames of a bobbing arrow, fontSize pixels square
  choice bars  rounded bars in three pieces, normal and highlighted
Every piece is transparent where the runtime tints the area below it with the
window colour.  Encoded by the build with `talvek-tool bpx encode --mode 3`.
Run from this folder: python3 make_sheet.py
"""
import json
import math
import os

from make_pictures import png

IVORY = (240, 232, 212)
GOLD = (255, 214, 120)
NAVY = (16, 24, 52)


def blend(c, a):
    return [int(c[0]), int(c[1]), int(c[2]), max(0, min(255, int(a)))]


class Sheet:
    def __init__(self):
        self.px = [[0, 0, 0, 0] for _ in range(640 * 480)]

    def put(self, rect, pixel):
        """Fills the sheet rectangle [left, right, top, bottom] with pixel(x, y, w, h),
        x and y counted inside the rectangle."""
        left, right, top, bottom = rect
        w, h = right - left, bottom - top
        for y in range(h):
            for x in range(w):
                self.px[(top + y) * 640 + left + x] = pixel(x, y, w, h)

    def rows(self):
        return [bytes(v for p in self.px[y * 640:(y + 1) * 640] for v in p) for y in range(480)]


def capsule(px, py, h, inset, r):
    """Signed distance from (px, py) to a bar of height h that starts at x = inset,
    runs on to the right and has rounded corners of radius r."""
    x0, y0, y1 = inset + r, inset + r, h - inset - r
    dx = max(x0 - px, 0.0)
    dy = max(y0 - py, py - y1, 0.0)
    return math.hypot(dx, dy) - r


def rim(d, fill, fill_alpha, border, width, glow=None):
    """Colour of a shape at signed distance d from its edge: a border of the given
    width inside the edge, fill inside it, a faint dark (or glowing) halo outside."""
    if d > 0:
        halo = glow or (0, 0, 0)
        return blend(halo, 110 * max(0.0, 1.0 - d / 2.5)) if d < 2.5 else [0, 0, 0, 0]
    if d > -width:
        return blend(border, 255 * min(1.0, 0.5 - d) if d > -0.5 else 255)
    return blend(fill, fill_alpha) if fill_alpha else [0, 0, 0, 0]


def bar_piece(kind, h, inset, r, inner, fill_alpha, border, glow):
    """One piece of a horizontal bar: kind 'left', 'mid' or 'right'.  Pixels inside
    the inner box (x0, y0, x1, y1 in the piece, None for an open side) stay clear."""
    def pixel(x, y, w, hh):
        px = x + 0.5 if kind != 'right' else w - x - 0.5
        d = capsule(px if kind != 'mid' else 1000.0, y + 0.5, h, inset, r)
        x0, y0, x1, y1 = inner
        if d < -2.0 and y0 <= y < y1 and (x0 is None or x >= x0) and (x1 is None or x < x1):
            return [0, 0, 0, 0]
        return rim(d, NAVY, fill_alpha, border, 2.0, glow)
    return pixel


def frame(g):
    """The message frame: a rounded border whose inside is clear where the two
    panels are tinted, a dark ring round them and a grip in the drag area."""
    fx, fy = g['msgFramePos']
    pa, pb = g['msgPanelA'], g['msgPanelB']
    panel = (min(pa[0], pb[0]) - fx, min(pa[1], pb[1]) - fy,
             max(pa[0] + pa[2], pb[0] + pb[2]) - fx, max(pa[1] + pa[3], pb[1] + pb[3]) - fy)
    drag = g['msgDragArea']
    grip_y = (drag[2] + drag[3]) / 2 - fy
    grip_x = (drag[0] + drag[1]) / 2 - fx

    def pixel(x, y, w, h):
        px, py = x + 0.5, y + 0.5
        # Distance to a rounded rectangle inset by 2 with corners of 8.
        dx = max(10 - px, px - (w - 10), 0.0)
        dy = max(10 - py, py - (h - 10), 0.0)
        d = math.hypot(dx, dy) - 8
        if panel[0] <= x < panel[2] and panel[1] <= y < panel[3]:
            # A thin gold line just inside the panels' edge.
            edge = min(x - panel[0], panel[2] - 1 - x, y - panel[1], panel[3] - 1 - y)
            return blend(GOLD, 150) if edge == 0 else [0, 0, 0, 0]
        if abs(py - grip_y) < 1.0 and abs(px - grip_x) < 40 and int(px) % 4 < 2:
            return blend(IVORY, 220)
        return rim(d, NAVY, 200, IVORY, 2.0)
    return pixel


def button(up, hot):
    """A round button with an arrow: up for backlog back, down for forward."""
    ring = GOLD if hot else IVORY
    fill = (60, 70, 120) if hot else NAVY

    def pixel(x, y, w, h):
        cx, cy = w / 2, h / 2
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - (min(w, h) / 2 - 2)
        ty = (y + 0.5 - cy) * (1 if up else -1)
        # The arrow: a triangle of half-width 6 pointing up (or down).
        inside = -4 <= ty <= 4 and abs(x + 0.5 - cx) <= (ty + 4) * 0.75
        if d < -2 and inside:
            return blend(ring, 255)
        return rim(d, fill, 220, ring, 1.5, GOLD if hot else None)
    return pixel


def wait_icon(font):
    """Eight frames of a downward arrow that bobs: frame 0 rests longest."""
    offsets = [0, 1, 2, 3, 4, 3, 2, 1]

    def pixel(x, y, w, h):
        k, fx = x // font, x % font
        cy = font * 0.35 + offsets[k] * font / 20.0
        ty = y + 0.5 - cy
        half = font * 0.3
        # A triangle pointing down: wide at ty = -half/2, a point at ty = half.
        if -half / 2 <= ty <= half and abs(fx + 0.5 - font / 2) <= (half - ty) * 0.7:
            shade = 1.0 - 0.25 * (ty + half / 2) / (1.5 * half)
            return blend([c * shade for c in GOLD], 255)
        dx = abs(fx + 0.5 - font / 2)
        if -half / 2 - 1.5 <= ty <= half + 1.5 and dx <= (half + 1.5 - ty) * 0.7 + 1:
            return blend((0, 0, 0), 120)
        return [0, 0, 0, 0]
    return pixel


def choice_bar(sheet, b, glow):
    """The three pieces of a choice bar; the inner area stays clear for the tint."""
    top, bottom = b['rows']
    h = bottom - top
    il, ir, it, ib = b['inner']
    l0, l1 = b['leftEnd']
    m0, m1 = b['mid']
    r0, r1 = b['rightEnd']
    border = GOLD if glow else IVORY
    inset = 1
    r = h / 2 - inset - 1
    halo = GOLD if glow else None
    sheet.put([l0, l1, top, bottom], bar_piece('left', h, inset, r, (il - l0, it - top, None, ib - top), 170, border, halo))
    sheet.put([m0, m1, top, bottom], bar_piece('mid', h, inset, r, (None, it - top, None, ib - top), 170, border, halo))
    sheet.put([r0, r1, top, bottom], bar_piece('right', h, inset, r, (None, it - top, ir - r0, ib - top), 170, border, halo))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, '..', 'talvek35_dat.json'), encoding='utf-8') as f:
        config = json.load(f)
    g = config['uiGeometry']
    font = config['fontSize']
    sheet = Sheet()

    # The name plate: its pieces as one rounded tab, clear inside the name box.
    left, mid, extra, right = (g['namePlateLeftSrc'], g['namePlateMidSrc'], g['namePlateExtraSrc'],
                               g['namePlateRightSrc'])
    h = mid[3] - mid[2]
    box_top = g['nameBox'][1] - g['namePlateMidPos'][1]
    box = (box_top, box_top + g['nameBoxHeight'])
    box_left = g['nameBox'][0] - g['namePlateLeftPos'][0]
    r = h / 2 - 4
    if left[1] - left[0] != 1:
        sheet.put(left, bar_piece('left', h, 2, r, (box_left, box[0], None, box[1]), 150, IVORY, None))
    sheet.put(mid, bar_piece('mid', h, 2, r, (None, box[0], None, box[1]), 150, IVORY, None))
    sheet.put(extra, bar_piece('mid', h, 2, r, (None, box[0], None, box[1]), 150, IVORY, None))
    # The box ends name-text margin into the right piece.
    margin = g['nameText'][0] - g['nameBox'][0]
    sheet.put(right, bar_piece('right', h, 2, r, (None, box[0], margin, box[1]), 150, IVORY, None))

    sheet.put(g['msgFrameSrc'], frame(g))
    sheet.put(g['msgButtonASrc'], button(True, False))
    sheet.put(g['msgButtonAHotSrc'], button(True, True))
    sheet.put(g['msgButtonBSrc'], button(False, False))
    sheet.put(g['msgButtonBHotSrc'], button(False, True))
    top = g['waitIconTop']
    sheet.put([0, 8 * font, top, top + font], wait_icon(font))
    choice_bar(sheet, g['choiceBarSrc'], False)
    choice_bar(sheet, g['choiceHiBarSrc'], True)

    png(os.path.join(here, 'TALVEK35.png'), 640, 480, sheet.rows(), 'RGBA')


if __name__ == '__main__':
    main()
