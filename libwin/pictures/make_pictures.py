#!/usr/bin/env python3
"""Draws the map engine's own pictures and writes libwin/MapPictures.qrc.

Each picture is a PNG with an alpha channel, looked up by name under the
resource prefix /bitmaps (the map draws them by name):

* PUSH_PIN (45 x 42): a user's point of interest at close zoom, a red pin
  head on a needle whose tip is the centre of the picture;
* SMALL_PUSHPIN (16 x 16): the same point at far zoom, a red dot with a
  white rim;
* MAP_TRACE (20 x 20) and MAP_SMALL_TRACE (17 x 17): the points of a trace
  drawn as pictures, a blue ring with a white middle.

Pixel (1, 1) of every picture is fully transparent, which is the colour key
the map uses for these pictures. Run it again after changing a picture; the
output is committed. Standard library only: shapes are rasterised with
4 x 4 supersampling and written with zlib.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
QRC = os.path.join(os.path.dirname(HERE), "MapPictures.qrc")
SS = 4


def png(width, height, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[(0, 0, 0, 0) for _ in range(width)] for _ in range(height)]

    def fill(self, inside, colour, alpha=255):
        for y in range(self.h):
            for x in range(self.w):
                hits = sum(1 for sy in range(SS) for sx in range(SS)
                           if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS))
                if hits:
                    self._over(x, y, colour, alpha * hits / (SS * SS))

    def _over(self, x, y, colour, alpha):
        r0, g0, b0, a0 = self.px[y][x]
        a, ad = alpha / 255.0, a0 / 255.0
        out = a + ad * (1 - a)
        if out <= 0:
            return
        mix = [(c * a + c0 * ad * (1 - a)) / out for c, c0 in zip(colour, (r0, g0, b0))]
        self.px[y][x] = (round(mix[0]), round(mix[1]), round(mix[2]), round(out * 255))

    def data(self):
        self.px[1][1] = (0, 0, 0, 0)  # the colour key
        return png(self.w, self.h, self.px)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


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
