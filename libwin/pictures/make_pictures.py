#!/usr/bin/env python3
"""Draws the map engine's own pictures and writes libwin/MapPictures.qrc.

Each picture is a PNG with an alpha channel, looked up by name under the
resource prefix /bitmaps (the map draws them by name):

* PUSH_PIN (45 x 42): a user's point of interest at close zoom, a red pin
  head on a needle whose tip is the centre of the picture;
* SMALL_PUSHPIN (16 x 16): the same point at far zoom, a red dot with a
  white rim;
* MAP_TRACE (20 x 20) and MAP_SMALL_TRACE (17 x 17): the points of a trace
  drawn as pictures, a blue ring with a white middle;
* MTB_0 to MTB_16 (42 x 21): the map toolbar's buttons, in the order of the
  toolbar's button values, each the normal 21 x 21 image and beside it the
  greyed one of a disabled button: zoom in, zoom out, zoom all the way in
  and out, texts, find, detailed plan, main plan, follow the object, scale,
  trace, user objects, photo, map, calibration, map selection, route.

Pixel (1, 1) of every picture is fully transparent, which is the colour key
the map uses for these pictures. Run it again after changing a picture; the
output is committed. Shapes are rasterised by tools/raster.py.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
QRC = os.path.join(os.path.dirname(HERE), "MapPictures.qrc")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import raster  # noqa: E402
from raster import disc, polygon, rect, ring  # noqa: E402


class Canvas(raster.Canvas):
    def data(self):
        self.px[1][1] = (0, 0, 0, 0)  # the colour key
        return super().data()


def segment(x0, y0, x1, y1, half):
    def inside(x, y):
        vx, vy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy)))
        dx, dy = x - (x0 + t * vx), y - (y0 + t * vy)
        return dx * dx + dy * dy <= half * half
    return inside


RED = (214, 38, 38)
DARK_RED = (120, 16, 16)
BLUE = (28, 70, 210)
DARK_BLUE = (12, 36, 120)
WHITE = (255, 255, 255)


INK = (40, 40, 48)
PAPER = (250, 248, 240)
MAPGREEN = (150, 200, 130)
ROAD = (240, 190, 70)
SKY = (70, 120, 210)


class Glyph(Canvas):
    """A 21 x 21 toolbar image."""

    def __init__(self):
        super().__init__(21, 21)

    def line(self, x0, y0, x1, y1, width, colour, alpha=255):
        self.fill(segment(x0, y0, x1, y1, width / 2.0), colour, alpha)

    def frame(self, x0, y0, x1, y1, colour=INK, width=1.2):
        self.line(x0, y0, x1, y0, width, colour)
        self.line(x1, y0, x1, y1, width, colour)
        self.line(x1, y1, x0, y1, width, colour)
        self.line(x0, y1, x0, y0, width, colour)


def magnifier(g, sign=None, badge=False):
    g.fill(disc(8.5, 8.5, 6.6), INK)
    g.fill(disc(8.5, 8.5, 5.3), (225, 238, 250))
    g.line(13.2, 13.2, 18.6, 18.6, 3.0, INK)
    if sign:
        g.line(5.7, 8.5, 11.3, 8.5, 1.5, INK)
        if sign == "+":
            g.line(8.5, 5.7, 8.5, 11.3, 1.5, INK)
    if badge:  # all the way: a red badge with the sign again
        g.fill(disc(4.3, 16.7, 3.9), (255, 255, 255))
        g.fill(disc(4.3, 16.7, 3.2), (200, 30, 30))
        g.line(2.4, 16.7, 6.2, 16.7, 1.3, (255, 255, 255))
        if sign == "+":
            g.line(4.3, 14.8, 4.3, 18.6, 1.3, (255, 255, 255))


def map_sheet(g, x0=2.5, y0=3.5, x1=18.5, y1=17.5):
    g.fill(rect(x0, y0, x1, y1), PAPER)
    g.fill(polygon([(x0, y1), (x0, y0 + 7), (x0 + 6, y0 + 4), (x0 + 9, y1)]), MAPGREEN)
    g.line(x0, y0 + 3, x1, y1 - 4, 1.6, ROAD)
    g.frame(x0, y0, x1, y1)


def glyph_zoom_in(g): magnifier(g, "+")
def glyph_zoom_out(g): magnifier(g, "-")
def glyph_max_in(g): magnifier(g, "+", badge=True)
def glyph_max_out(g): magnifier(g, "-", badge=True)


def glyph_text(g):
    g.line(4, 4, 17, 4, 2.6, INK)            # a bold T
    g.line(10.5, 4, 10.5, 17.5, 2.8, INK)
    g.line(7, 17.5, 14, 17.5, 1.6, INK)


def glyph_find(g):
    g.fill(rect(2.5, 1.5, 13.5, 17.5), PAPER)
    g.frame(2.5, 1.5, 13.5, 17.5)
    for y in (5, 8, 11):
        g.line(5, y, 11, y, 1.0, (120, 120, 130))
    g.fill(disc(13, 13, 4.4), INK)
    g.fill(disc(13, 13, 3.2), (225, 238, 250))
    g.line(16.2, 16.2, 19.5, 19.5, 2.4, INK)


def glyph_detail(g):
    map_sheet(g)
    g.frame(9.5, 7.5, 15.5, 13.5, (200, 30, 30), 1.6)


def glyph_main(g):
    map_sheet(g)
    g.fill(polygon([(10.5, 5.0), (15.5, 10.0), (5.5, 10.0)]), (200, 30, 30))
    g.fill(rect(7.5, 10.0, 13.5, 14.5), (200, 30, 30))


def glyph_follow(g):
    g.fill(ring(10.5, 10.5, 8.0, 6.6), INK)
    g.line(10.5, 0.5, 10.5, 5.0, 1.4, INK)
    g.line(10.5, 16.0, 10.5, 20.5, 1.4, INK)
    g.line(0.5, 10.5, 5.0, 10.5, 1.4, INK)
    g.line(16.0, 10.5, 20.5, 10.5, 1.4, INK)
    g.fill(disc(10.5, 10.5, 3.2), (31, 158, 58))


def glyph_scale(g):
    g.fill(rect(1.5, 8.5, 19.5, 13.5), INK)
    for x0 in (2.5, 10.5):
        g.fill(rect(x0, 9.5, x0 + 3.9, 12.5), (255, 255, 255))
    for x in (1.5, 10.5, 19.5):
        g.line(x, 5.5, x, 8.5, 1.2, INK)


def glyph_trace(g):
    pts = [(2.5, 17.5), (7.0, 12.0), (11.0, 13.5), (15.0, 7.0), (18.5, 3.5)]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        g.line(x0, y0, x1, y1, 2.2, SKY)
    for x, y in pts:
        g.fill(disc(x, y, 2.0), (220, 40, 40))
        g.fill(disc(x, y, 0.9), (255, 255, 255))


def glyph_user(g):
    g.line(6.0, 18.5, 11.5, 10.0, 1.4, (90, 90, 90))
    g.fill(disc(13.0, 7.5, 5.6), DARK_RED)
    g.fill(disc(13.0, 7.5, 4.5), RED)
    g.fill(disc(11.5, 6.0, 1.5), (255, 190, 190), 200)


def glyph_photo(g):
    g.fill(rect(2.5, 6.5, 18.5, 17.5), INK)
    g.fill(rect(6.5, 4.0, 11.5, 6.5), INK)
    g.fill(disc(10.5, 12.0, 4.2), (200, 200, 210))
    g.fill(disc(10.5, 12.0, 2.6), SKY)
    g.fill(rect(15.0, 8.0, 17.0, 9.5), (250, 230, 120))


def glyph_map(g):
    folds = [(1.5, 4.5), (7.5, 2.5), (13.5, 4.5), (19.5, 2.5)]
    bottoms = [(1.5, 18.5), (7.5, 16.5), (13.5, 18.5), (19.5, 16.5)]
    shades = [PAPER, (232, 228, 214), PAPER]
    for i in range(3):
        g.fill(polygon([folds[i], folds[i + 1], bottoms[i + 1], bottoms[i]]), shades[i])
    g.line(3.5, 15.0, 9.5, 8.0, 1.6, ROAD)
    g.line(9.5, 8.0, 17.5, 12.0, 1.6, ROAD)
    for i in range(3):
        g.line(*folds[i], *folds[i + 1], 1.0, INK)
        g.line(*bottoms[i], *bottoms[i + 1], 1.0, INK)
    for i in range(4):
        g.line(*folds[i], *bottoms[i], 1.0, INK)


def glyph_calibration(g):
    g.line(10.5, 3.0, 10.5, 18.0, 1.2, (200, 30, 30))
    g.line(3.0, 10.5, 18.0, 10.5, 1.2, (200, 30, 30))
    for cx, cy, sx, sy in ((2, 2, 1, 1), (19, 2, -1, 1), (2, 19, 1, -1), (19, 19, -1, -1)):
        g.line(cx, cy, cx + 5 * sx, cy, 1.6, INK)
        g.line(cx, cy, cx, cy + 5 * sy, 1.6, INK)
    g.fill(ring(10.5, 10.5, 3.4, 2.3), INK)


def glyph_selection(g):
    for i, off in enumerate((4.0, 2.0, 0.0)):
        x0, y0 = 2.5 + off, 1.5 + off
        g.fill(rect(x0, y0, x0 + 12, y0 + 13), PAPER if i == 2 else (225, 222, 210))
        g.frame(x0, y0, x0 + 12, y0 + 13)
    g.fill(polygon([(6.5, 14.5), (6.5, 7.5), (10.5, 6.5), (12.5, 14.5)]), MAPGREEN)


def glyph_route(g):
    pts = [(3.0, 18.0), (6.0, 11.0), (12.0, 13.0), (14.0, 6.0)]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        g.line(x0, y0, x1, y1, 2.4, (31, 120, 220))
    g.fill(disc(3.0, 18.0, 2.0), (31, 158, 58))
    g.line(14.0, 2.0, 14.0, 9.0, 1.2, INK)
    g.fill(polygon([(14.0, 2.0), (19.5, 3.8), (14.0, 5.6)]), (220, 40, 40))


GLYPHS = [glyph_zoom_in, glyph_zoom_out, glyph_max_in, glyph_max_out, glyph_text, glyph_find, glyph_detail,
          glyph_main, glyph_follow, glyph_scale, glyph_trace, glyph_user, glyph_photo, glyph_map,
          glyph_calibration, glyph_selection, glyph_route]


def toolbar_button(draw):
    """The 21 x 21 image, and beside it the same greyed and faded."""
    g = Glyph()
    draw(g)
    out = Canvas(42, 21)
    for y in range(21):
        for x in range(21):
            r, gg, b, a = g.px[y][x]
            out.px[y][x] = (r, gg, b, a)
            grey = int(0.3 * r + 0.59 * gg + 0.11 * b)
            grey = int(grey + (235 - grey) * 0.45)
            out.px[y][21 + x] = (grey, grey, grey, int(a * 0.8))
    return out.data()


def push_pin():
    # Tip at the picture centre (22, 21); the needle leans to the upper right
    # and the head sits at its top.
    c = Canvas(45, 42)
    tip = (22.5, 21.5)
    head = (33.0, 9.0)
    c.fill(disc(tip[0] + 1.0, tip[1] + 0.5, 1.6), (0, 0, 0), 70)          # shadow of the tip
    c.fill(segment(tip[0], tip[1], head[0], head[1], 1.1), (90, 90, 90))   # needle
    c.fill(disc(head[0] + 1.2, head[1] + 1.2, 7.5), (0, 0, 0), 80)         # head shadow
    c.fill(disc(head[0], head[1], 7.5), DARK_RED)
    c.fill(disc(head[0], head[1], 6.3), RED)
    c.fill(disc(head[0] - 2.3, head[1] - 2.3, 2.2), (255, 190, 190), 200)  # highlight
    return c.data()


def small_pushpin():
    c = Canvas(16, 16)
    c.fill(disc(8, 8, 6.5), WHITE)
    c.fill(disc(8, 8, 5.2), DARK_RED)
    c.fill(disc(8, 8, 4.2), RED)
    c.fill(disc(6.8, 6.8, 1.4), (255, 190, 190), 200)
    return c.data()


def trace(size):
    c = Canvas(size, size)
    m = size / 2.0
    r = m - 1.5
    c.fill(disc(m, m, r), WHITE)
    c.fill(ring(m, m, r - 0.8, r * 0.45), DARK_BLUE)
    c.fill(ring(m, m, r - 1.8, r * 0.45 + 1.0), BLUE)
    return c.data()


PICTURES = {
    "PUSH_PIN": push_pin,
    "SMALL_PUSHPIN": small_pushpin,
    "MAP_TRACE": lambda: trace(20),
    "MAP_SMALL_TRACE": lambda: trace(17),
}
for _n, _draw in enumerate(GLYPHS):
    PICTURES["MTB_%d" % _n] = (lambda d: lambda: toolbar_button(d))(_draw)


def main():
    lines = ["<!DOCTYPE RCC>", "<!-- Written by pictures/make_pictures.py. -->", '<RCC version="1.0">',
             '<qresource prefix="/bitmaps">']
    for name, draw in PICTURES.items():
        with open(os.path.join(HERE, name + ".png"), "wb") as f:
            f.write(draw())
        lines.append('    <file alias="%s">pictures/%s.png</file>' % (name, name))
    lines += ["</qresource>", "</RCC>", ""]
    with open(QRC, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
