#!/usr/bin/python3
"""Builds arrows.ttf, the hint symbol font: glyph "I" is a curved arrow whose
head points down and to the left, glyph "F" the same arrow turned half round,
its head pointing up and to the right. TrueType (glyf) outlines, drawn bold
because the game shows them in red at 60 points.
"""
import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1000
CX, CY = 500, 380          # centre of the arc
R_OUT, R_IN = 380, 230     # a thick shaft
START, END = -70.0, 135.0  # the shaft sweeps counter-clockwise; at 135 degrees its
                           # direction of travel is down and to the left


def arrow_points():
    pts = []
    steps = 48
    for i in range(steps + 1):
        a = math.radians(START + (END - START) * i / steps)
        pts.append((CX + R_OUT * math.cos(a), CY + R_OUT * math.sin(a)))
    a = math.radians(END)
    mid = (R_OUT + R_IN) / 2
    ex, ey = CX + mid * math.cos(a), CY + mid * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)          # direction of travel
    nx, ny = math.cos(a), math.sin(a)           # outward normal
    half = 250
    pts.append((ex + nx * half, ey + ny * half))
    pts.append((ex + tx * 300, ey + ty * 300))  # the tip
    pts.append((ex - nx * half, ey - ny * half))
    for i in range(steps, -1, -1):
        a = math.radians(START + (END - START) * i / steps)
        pts.append((CX + R_IN * math.cos(a), CY + R_IN * math.sin(a)))
    return pts


def fit(pts):
    """Moves the outline into the em box (left side bearing 40)."""
    minx = min(p[0] for p in pts)
    miny = min(p[1] for p in pts)
    return [(round(x - minx + 40), round(y - miny - 120)) for x, y in pts]


def glyph(pts):
    # TrueType wants outer contours clockwise
    area = sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
               for i in range(len(pts)))
    if area > 0:
        pts = pts[::-1]
    pen = TTGlyphPen(None)
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def build(path):
    down_left = fit(arrow_points())
    w = max(p[0] for p in down_left) + 40
    h = max(p[1] for p in down_left)
    up_right = [(w - x, h - 120 - y + 0) for x, y in down_left]
    up_right = fit(up_right)
    empty = TTGlyphPen(None).glyph()
    fb = FontBuilder(UPM, isTTF=True)
    order = [".notdef", "space", "I", "F"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({32: "space", ord("I"): "I", ord("F"): "F"})
    notdef = TTGlyphPen(None)
    for (x0, y0, x1, y1, cw) in ((50, 0, 450, 700, True), (100, 50, 400, 650, False)):
        corners = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
        if not cw:
            corners = corners[::-1]
        notdef.moveTo(corners[0])
        for p in corners[1:]:
            notdef.lineTo(p)
        notdef.closePath()
    fb.setupGlyf({".notdef": notdef.glyph(), "space": empty, "I": glyph(down_left), "F": glyph(up_right)})
    fb.setupHorizontalMetrics({".notdef": (500, 50), "space": (500, 0), "I": (w, 40), "F": (w, 40)})
    fb.setupHorizontalHeader(ascent=900, descent=-200)
    fb.setupNameTable({"familyName": "Vexhollow Arrows", "styleName": "Regular",
                       "copyright": "Made by tools/assets/arrows_font.py for Vexhollow",
                       "uniqueFontIdentifier": "VexhollowArrows-Regular", "fullName": "Vexhollow Arrows",
                       "psName": "VexhollowArrows-Regular", "version": "Version 1.0"})
    fb.setupOS2(sTypoAscender=900, sTypoDescender=-200, usWinAscent=900, usWinDescent=200, fsType=0)
    fb.setupPost()
    fb.setupHead(unitsPerEm=UPM, created=0, modified=0)
    fb.font["head"].created = 0
    fb.font["head"].modified = 0
    fb.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    build(os.path.join(out, "arrows.ttf"))


if __name__ == "__main__":
    main()
