"""Shapes rasterised into small RGBA pictures, written as PNG.

Shared by the scripts that draw the committed pictures
(libwin/pictures/make_pictures.py, client/markers/make_markers.py). A shape
is a function (x, y) -> inside, in pixel units with (0, 0) the top left
corner of the first pixel; each pixel is sampled 4 x 4 times and the covered
share of the colour is painted 'over' what is there. Standard library only.
"""
import struct
import zlib

SS = 4  # supersampling factor per axis


def png(width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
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
    """Premultiplication-free 'over' painting of coverage shapes; square
    when only the width is given."""

    def __init__(self, width, height=None):
        self.w, self.h = width, width if height is None else height
        self.px = [[(0, 0, 0, 0) for _ in range(self.w)] for _ in range(self.h)]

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
        return png(self.w, self.h, self.px)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    """Even-odd rule."""
    def inside(x, y):
        c = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside
