#!/usr/bin/python3
"""Draws the small pictures: the idol head, the special projectile, blood splats,
the heart gauges, the charge bar frame, the window icon and the menu logo.
"""
import math
import os
import sys

import numpy as np
from PIL import Image

from draw import Canvas, outlined, shade, save_png, bezier

GOLD = (232, 178, 48)
GOLD_HI = (255, 236, 140)
GOLD_LO = (150, 96, 20)
INK = (40, 22, 6)


def idol(c, cx, cy, r=9.5, glint=None, held=False):
    """The golden head seen from above, its face toward the bottom edge."""
    if held:
        for k, a in ((15, 50), (13, 80), (11.5, 110)):
            c.ellipse(cx, cy, k, k, (255, 200, 60, a))
    # ears and the plaited headdress flaps at the sides
    c.ellipse(cx - r, cy + 1.5, 2.4, 3.4, GOLD_LO, INK, 0.7)
    c.ellipse(cx + r, cy + 1.5, 2.4, 3.4, GOLD_LO, INK, 0.7)
    c.ellipse(cx, cy, r, r * 0.98, GOLD, INK, 0.9)
    c.ellipse(cx - 1.5, cy - 1.8, r * 0.72, r * 0.66, shade(GOLD, 1.18))
    # carved crown band and a crest running front to back
    c.ellipse(cx, cy - 1.0, r * 0.6, r * 0.55, GOLD_LO)
    c.ellipse(cx, cy - 1.2, r * 0.5, r * 0.45, GOLD)
    c.line([(cx, cy - r + 1.5), (cx, cy - 3)], 1.2, GOLD_LO)
    # brow, eyes and nose at the front
    c.line([(cx - 5.5, cy + 4.2), (cx + 5.5, cy + 4.2)], 1.3, GOLD_LO)
    eye = (200, 20, 10) if held else (60, 30, 8)
    c.ellipse(cx - 3.2, cy + 5.8, 1.5, 1.0, eye)
    c.ellipse(cx + 3.2, cy + 5.8, 1.5, 1.0, eye)
    c.polygon([(cx - 1.3, cy + 5.0), (cx + 1.3, cy + 5.0), (cx, cy + r + 1.6)], shade(GOLD, 0.85), INK, 0.4)
    if glint is not None:
        # a shimmer sweeping across the metal, on its own layer so that its
        # see-through glow brightens the gold instead of replacing it
        g = glint
        with c.layer():
            c.ellipse(cx - 4.5 + g, cy - 3.5 + g * 0.3, 2.6, 1.8, (255, 250, 200, 150))
            c.ellipse(cx - 4.5 + g, cy - 3.5 + g * 0.3, 1.2, 1.2, (255, 255, 255))
            for a in range(4):
                t = a * math.pi / 2 + 0.4
                c.line([(cx - 4.5 + g, cy - 3.5 + g * 0.3),
                        (cx - 4.5 + g + 3.2 * math.cos(t), cy - 3.5 + g * 0.3 + 3.2 * math.sin(t))], 0.6,
                       (255, 255, 240))


def head_sheet():
    sheet = Image.new("RGBA", (96, 96), (0, 0, 0, 0))
    for f in range(3):
        for row in range(3):
            c = Canvas(32, 32)
            idol(c, 16, 15, glint=(0, 4.5, 9)[f], held=(row == 1))
            img = outlined(c.result(), INK)
            if row == 1:
                # the halo stays soft: put it back over the hard outline
                halo = Canvas(32, 32)
                for k, a in ((15, 40), (13, 60)):
                    halo.ellipse(16, 15, k, k, (255, 200, 60, a))
                h = halo.result()
                h.alpha_composite(img)
                img = h
            sheet.alpha_composite(img, (32 * f, 32 * row))
    return sheet


def power_sheet():
    sheet = Image.new("RGBA", (96, 96), (0, 0, 0, 0))
    core = (255, 250, 220)
    glow = (255, 160, 40)
    for f in range(3):
        # row 0: a ring of force gathering in front of the player
        c = Canvas(32, 32)
        r = (5.0, 8.5, 12.0)[f]
        for k in range(12):
            a = 2 * math.pi * k / 12 + f * 0.3
            c.ellipse(16 + r * math.cos(a), 16 + r * math.sin(a), 1.2, 1.2, glow)
        with c.layer():  # the glow over the beads, not in their place
            c.ellipse(16, 16, r + 1.6, r + 1.6, glow + (110,))
        c.ellipse(16, 16, r, r, (0, 0, 0, 0))
        c.ellipse(16, 16, r - 0.0, r - 0.0, (0, 0, 0, 0))
        c.ellipse(16, 16, 2.0 + f, 2.0 + f, core)
        img = c.result()
        ring = Canvas(32, 32)
        ring.d.ellipse([(16 - r - 1.4) * ring.ss, (16 - r - 1.4) * ring.ss, (16 + r + 1.4) * ring.ss,
                        (16 + r + 1.4) * ring.ss], outline=(255, 190, 60, 255), width=int(2.2 * ring.ss))
        ri = ring.result()
        ri.alpha_composite(img)
        sheet.alpha_composite(ri, (32 * f, 0))
        # row 1: the bolt in flight (it travels toward the bottom edge), trailing sparks
        c = Canvas(32, 32)
        for k in range(6):
            t = k / 5
            c.ellipse(16 + math.sin(k * 2.1 + f) * 2.0, 20 - 16 * t, 4.0 * (1 - t) + 0.8, 4.0 * (1 - t) + 0.8,
                      (255, 140 + int(80 * t), 40, int(220 * (1 - t) + 30)))
        c.ellipse(16, 21, 6.5, 6.5, glow + (150,))
        c.ellipse(16, 21, 4.4, 4.4, (255, 220, 90))
        c.ellipse(16, 21.5, 2.4 + 0.4 * f, 2.4 + 0.4 * f, core)
        sheet.alpha_composite(c.result(), (32 * f, 32))
        # row 2: the burst where it struck
        c = Canvas(32, 32)
        rr = (6.0, 10.0, 13.5)[f]
        fade = (255, 200, 120)[f]
        for k in range(10):
            a = 2 * math.pi * k / 10 + 0.3 * f
            x0, y0 = 16 + rr * 0.35 * math.cos(a), 16 + rr * 0.35 * math.sin(a)
            x1, y1 = 16 + rr * math.cos(a), 16 + rr * math.sin(a)
            c.line([(x0, y0), (x1, y1)], 1.6, (255, 200, 80, fade))
        c.ellipse(16, 16, rr * 0.45, rr * 0.45, (255, 240, 180, fade))
        sheet.alpha_composite(c.result(), (32 * f, 64))
    return sheet


def blood_sheet(rng):
    sheet = Image.new("RGBA", (96, 96), (0, 0, 0, 0))
    for i in range(9):
        c = Canvas(32, 32)
        base = (110 + int(rng.integers(0, 40)), 6, 8)
        n = 6 + i
        # a main pool, then drops flung in one direction
        c.ellipse(16, 16, 5.5 + rng.random() * 3, 4.5 + rng.random() * 3, base + (215,))
        ang = rng.random() * 2 * math.pi
        for _ in range(n):
            a = ang + rng.normal(0, 0.9)
            d = 3 + rng.random() * 10
            r = 0.6 + rng.random() * 2.4 * (1 - d / 14)
            c.ellipse(16 + d * math.cos(a), 16 + d * math.sin(a), r + 0.4, r, shade(base, 0.8 + rng.random() * 0.4) + (220,))
        for _ in range(3):
            a = ang + rng.normal(0, 0.4)
            pts = [(16 + d * math.cos(a), 16 + d * math.sin(a)) for d in (2, 7, 12)]
            c.tapered(pts, 2.4, 0.6, base + (200,))
        c.ellipse(14.5, 14.5, 2.0, 1.4, (190, 40, 40, 140))
        sheet.alpha_composite(c.result(), (32 * (i % 3), 32 * (i // 3)))
    return sheet


def heart_shape(n=90):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((15 + x * 0.86, 12.2 - y * 0.86))
    return pts


def heart(frac):
    """A heart 30 x 26, filled from the bottom to frac (0 = an empty outline)."""
    w, h = 30, 26
    pts = heart_shape()
    ys = [p[1] for p in pts]
    top, bottom = min(ys), max(ys)
    c = Canvas(w, h)
    c.polygon(pts, (26, 8, 10), (26, 8, 10), 1.0)
    c.polygon(pts, (176, 120, 112))
    inner = [(15 + (x - 15) * 0.88, 12.6 + (y - 12.6) * 0.88) for x, y in pts]
    c.polygon(inner, (48, 20, 24, 170))
    img = c.result()
    if frac > 0:
        fill = Canvas(w, h)
        fill.polygon(pts, (214, 28, 40))
        # gloss on the upper left lobe
        fill.ellipse(9, 8, 3.6, 2.4, (255, 120, 120))
        fill.ellipse(8.2, 7.4, 1.4, 1.0, (255, 230, 230))
        fi = fill.result()
        level = bottom - (bottom - top) * frac
        a = np.asarray(fi).copy()
        rows = np.arange(h)[:, None] + 0.5
        cover = np.clip(rows - level + 0.5, 0, 1)
        a[..., 3] = (a[..., 3] * cover).astype(np.uint8)
        img.alpha_composite(Image.fromarray(a, "RGBA"))
    return img


def charge_bar():
    w, h = 300, 16
    c = Canvas(w, h, ss=4)
    c.d.rounded_rectangle([0, 0, w * 4 - 1, h * 4 - 1], radius=7 * 4, fill=(36, 22, 10, 255))
    c.d.rounded_rectangle([4, 4, w * 4 - 5, h * 4 - 5], radius=6 * 4, fill=(176, 128, 52, 255))
    c.d.rounded_rectangle([4, 4, w * 4 - 5, 7 * 4], radius=6 * 4, fill=(230, 190, 100, 255))
    c.d.rounded_rectangle([8, 10, w * 4 - 9, h * 4 - 9], radius=5 * 4, fill=(128, 86, 30, 255))
    img = c.result()
    a = np.asarray(img).copy()
    # the inside from 3 px in is see-through; the gauge fill shows there
    a[3:13, 3:297] = (0, 0, 0, 0)
    a[2, 3:297, :3] = (60, 36, 14)
    a[13, 3:297, :3] = (220, 180, 96)
    return Image.fromarray(a, "RGBA")


def icon():
    c = Canvas(32, 32)
    c.ellipse(16, 16, 15.5, 15.5, (40, 56, 40), (20, 14, 8), 0.5)
    idol(c, 16, 15.5, r=10.5, glint=3)
    return c.result()


def logo():
    c = Canvas(70, 70)
    c.ellipse(35, 35, 34, 34, (120, 84, 24))
    c.ellipse(35, 35, 32, 32, GOLD)
    c.ellipse(35, 35, 28.5, 28.5, (34, 52, 40))
    # the idol face on to the viewer, a whip coiled around the rim
    c.ellipse(35, 33, 15, 16, GOLD, INK, 1.2)
    c.ellipse(31, 28, 8, 8, shade(GOLD, 1.2))
    c.polygon([(22, 24), (35, 14), (48, 24), (46, 20), (35, 10), (24, 20)], GOLD_LO)
    for x in (29, 41):
        c.ellipse(x, 33, 3.4, 2.2, (40, 20, 6))
        c.ellipse(x, 33, 1.2, 1.2, (200, 30, 20))
    c.polygon([(33.5, 35), (36.5, 35), (38, 41), (32, 41)], GOLD_LO)
    c.line([(29, 45), (35, 47), (41, 45)], 1.6, INK)
    pts = [(35 + 25 * math.cos(a), 35 + 25 * math.sin(a)) for a in np.linspace(2.4, 2.4 + 5.4, 60)]
    c.tapered(pts, 2.6, 0.8, INK)
    c.tapered(pts, 1.6, 0.5, (120, 70, 30))
    return c.result()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    rng = np.random.default_rng(7)
    save_png(head_sheet(), os.path.join(out, "head.png"))
    save_png(power_sheet(), os.path.join(out, "power.png"))
    save_png(blood_sheet(rng), os.path.join(out, "blood.png"))
    for name, frac in (("fullheart_small", 1.0), ("34heart_small", 0.75), ("24heart_small", 0.5),
                       ("14heart_small", 0.25), ("emptyheart_small", 0.0)):
        save_png(heart(frac), os.path.join(out, name + ".png"))
    save_png(charge_bar(), os.path.join(out, "chargebarr.png"))
    save_png(icon(), os.path.join(out, "icon.png"))
    save_png(logo(), os.path.join(out, "logo.png"))


if __name__ == "__main__":
    main()
