#!/usr/bin/env python3
"""Draws the vehicle pictures of the map and writes client/VehicleMarkers.qrc.

Two families, each picture a PNG with an alpha channel:

* vehicle markers (24 x 24), named as the marker rule builds them:
  B_CAR and B_CAR_<heading>; G_CAR, G_CAR_<heading> and each of them with
  _3D, _P, _S or _SP; R_CAR and Y_CAR with the same four suffixes.
  The letter is the colour (B blue: SMS unit, G green: live, Y yellow: stale
  with a GPRS connection, R red: stale without one), the heading an arrow by
  compass sector, _3D a raised style, S and P the two marked inputs.
* the followed vehicle's big icon (40 x 40): GREEN_CAR_<heading or 00>,
  YELLOW_CAR_00, RED_CAR_00 and the start picture RED_CAR, each also with
  _3D, _P, _S and _SP, since the icon's name gets the same suffix.

The map looks pictures up by name under the resource prefix /bitmaps, so the
set that exists is exactly the set written here. Run it again after changing
a picture; the output is committed.

Shapes are rasterised by tools/raster.py.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
QRC = os.path.join(os.path.dirname(HERE), "VehicleMarkers.qrc")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from raster import Canvas, disc, polygon, rect, ring  # noqa: E402

HEADINGS = ["NN", "NE", "EE", "SE", "SS", "SW", "WW", "NW"]
SUFFIXES = ["", "_3D", "_P", "_S", "_SP"]

COLOURS = {
    "B": (0x1E, 0x5A, 0xD8),
    "G": (0x1F, 0x9E, 0x3A),
    "Y": (0xE6, 0xB8, 0x10),
    "R": (0xCC, 0x24, 0x24),
}

# 3 x 5 glyphs of the input letters.
GLYPHS = {
    "S": ["###", "#..", "###", "..#", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."],
}

def arrow(cx, cy, r, heading_index):
    """An arrow pointing into the compass sector (0 north, clockwise)."""
    angle = math.radians(heading_index * 45)
    pts = [(0, -r), (0.62 * r, 0.7 * r), (0, 0.32 * r), (-0.62 * r, 0.7 * r)]
    out = []
    for px, py in pts:
        out.append((cx + px * math.cos(angle) - py * math.sin(angle), cy + px * math.sin(angle) + py * math.cos(angle)))
    return polygon(out)


def car(cx, cy, s):
    """A small car seen from the side: body, cabin and two wheels."""
    body = rect(cx - 0.8 * s, cy - 0.1 * s, cx + 0.8 * s, cy + 0.35 * s)
    cabin = polygon([(cx - 0.45 * s, cy - 0.1 * s), (cx - 0.25 * s, cy - 0.5 * s), (cx + 0.3 * s, cy - 0.5 * s),
                     (cx + 0.5 * s, cy - 0.1 * s)])
    return lambda x, y: body(x, y) or cabin(x, y)


def wheels(cx, cy, s):
    a = disc(cx - 0.45 * s, cy + 0.38 * s, 0.2 * s)
    b = disc(cx + 0.45 * s, cy + 0.38 * s, 0.2 * s)
    return lambda x, y: a(x, y) or b(x, y)


def darker(c, f=0.55):
    return tuple(int(v * f) for v in c)


def lighter(c, f=0.5):
    return tuple(int(v + (255 - v) * f) for v in c)


def letters(canvas, text, right, top, scale):
    """White badge with dark letters in the top-right corner."""
    if not text:
        return
    w = (len(text) * 4 - 1) * scale + 2 * scale
    h = 5 * scale + 2 * scale
    canvas.fill(rect(right - w, top, right, top + h), (255, 255, 255), 235)
    x0 = right - w + scale
    for ch in text:
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, on in enumerate(line):
                if on == "#":
                    px = x0 + gx * scale
                    py = top + scale + gy * scale
                    canvas.fill(rect(px, py, px + scale, py + scale), (20, 20, 20))
        x0 += 4 * scale


def draw(size, colour, heading, suffix, big):
    c = Canvas(size)
    m = size / 2.0
    r = m - (3.5 if big else 1.5)
    raised = suffix == "_3D"
    if raised:  # shadow below and to the right, highlight at the top left
        c.fill(disc(m + 1.6, m + 1.6, r), (0, 0, 0), 110)
    if big:
        c.fill(ring(m, m, m - 0.5, r + 0.3), (255, 255, 255), 230)
        c.fill(ring(m, m, m - 1.5, r + 1.0), darker(colour), 255)
    c.fill(disc(m, m, r), darker(colour))
    c.fill(disc(m, m, r - 1.2), colour)
    if raised:
        c.fill(disc(m - r * 0.3, m - r * 0.35, r * 0.45), lighter(colour, 0.6), 150)
    if heading is None:
        c.fill(car(m, m, r * 0.72), (255, 255, 255))
        c.fill(wheels(m, m, r * 0.72), (30, 30, 30))
    else:
        c.fill(arrow(m, m, r * 0.78, heading), (255, 255, 255))
    if suffix in ("_P", "_S", "_SP"):
        letters(c, suffix[1:], size - 0.5, 0.5, 2 if big else 1)
    return c.data()


def main():
    outputs = {}  # resource name -> bytes

    def marker(name, letter, heading, suffix):
        outputs[name] = draw(24, COLOURS[letter], heading, suffix, big=False)

    marker("B_CAR", "B", None, "")
    for i, h in enumerate(HEADINGS):
        marker("B_CAR_" + h, "B", i, "")
    for suffix in SUFFIXES:
        marker("G_CAR" + suffix, "G", None, suffix)
        for i, h in enumerate(HEADINGS):
            marker("G_CAR_" + h + suffix, "G", i, suffix)
        marker("R_CAR" + suffix, "R", None, suffix)
        marker("Y_CAR" + suffix, "Y", None, suffix)

    def big(name, letter, heading, suffix):
        outputs[name] = draw(40, COLOURS[letter], heading, suffix, big=True)

    for suffix in SUFFIXES:
        for i, h in enumerate(HEADINGS):
            big("GREEN_CAR_" + h + suffix, "G", i, suffix)
        big("GREEN_CAR_00" + suffix, "G", None, suffix)
        big("YELLOW_CAR_00" + suffix, "Y", None, suffix)
        big("RED_CAR_00" + suffix, "R", None, suffix)
        big("RED_CAR" + suffix, "R", None, suffix)

    for name, data in outputs.items():
        with open(os.path.join(HERE, name + ".png"), "wb") as f:
            f.write(data)

    lines = ['<!DOCTYPE RCC>', '<!-- Written by markers/make_markers.py. -->', '<RCC version="1.0">',
             '<qresource prefix="/bitmaps">']
    for name in sorted(outputs):
        lines.append('    <file alias="%s">markers/%s.png</file>' % (name, name))
    lines += ['</qresource>', '</RCC>', '']
    with open(QRC, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("%d pictures" % len(outputs))


if __name__ == "__main__":
    main()
