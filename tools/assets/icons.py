#!/usr/bin/python3
"""Draws the desktop icon at 64, 128 and 256 pixels into data/icons/.

The 32-pixel icon is the window icon, assets/icon.png from items.py; these are
the same picture (the golden idol on a mossy stone disc) drawn again at each
size rather than scaled up, with what the room allows: a bronze rim, grain in
the stone, a soft shadow under the idol, a finer glint and, from 128 pixels, a
whip lying along the rim. They are installed for menus and software centres only and
are not embedded in the game.
"""
import math
import os
import sys

import numpy as np
from PIL import Image

from draw import Canvas, shade, value_noise, save_png
from items import idol, INK

MOSS = (40, 56, 40)
RIM = (20, 14, 8)
BRONZE = (150, 104, 40)
SIZES = (64, 128, 256)


class IconCanvas(Canvas):
    """A canvas drawn in the 32-unit coordinates of the small icon, `size` pixels wide."""

    def __init__(self, size):
        super().__init__(32, 32, ss=size // 8)
        self.size = size

    def result(self):
        return self.img.resize((self.size, self.size), Image.BOX)


def disc(size, rng):
    c = IconCanvas(size)
    c.ellipse(16, 16, 15.5, 15.5, BRONZE, RIM, 0.5)
    c.ellipse(16, 16, 14.6, 14.6, shade(BRONZE, 1.25))
    c.ellipse(16, 16.3, 14.2, 14.2, shade(BRONZE, 0.7))
    c.ellipse(16, 16, 13.8, 13.8, MOSS)
    # light from the top left: a brighter crescent of moss
    c.ellipse(14.8, 14.6, 12.2, 12.2, shade(MOSS, 1.12))
    c.ellipse(16.3, 16.3, 12.4, 12.4, MOSS)
    img = c.result()
    # grain in the stone and the metal, a little coarser on the larger icons
    a = np.asarray(img).astype(np.float32)
    grain = value_noise(size, size, max(4, size // 16), rng)
    a[..., :3] *= (0.84 + 0.3 * grain)[..., None]
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8), "RGBA")


def whip(c):
    """The whip lying along the rim: handle at the lower left, lash around the bottom."""
    pts = [(16 + 12.3 * math.cos(a), 16 + 12.3 * math.sin(a)) for a in np.linspace(2.75, 0.3, 48)]
    c.tapered(pts, 1.7, 0.6, INK)
    c.tapered(pts, 1.0, 0.3, (176, 112, 52))
    hx, hy = 16 + 12.3 * math.cos(2.75), 16 + 12.3 * math.sin(2.75)
    c.line([(hx - 1.6, hy - 2.2), (hx, hy)], 2.2, INK)
    c.line([(hx - 1.6, hy - 2.2), (hx, hy)], 1.4, (86, 52, 24))
    for t in (0.3, 0.6):
        c.line([(hx - 1.6 * (1 - t) - 0.6, hy - 2.2 * (1 - t) + 0.4),
                (hx - 1.6 * (1 - t) + 0.6, hy - 2.2 * (1 - t) - 0.4)], 0.35, (170, 130, 70))


def glint(c, x, y):
    """The shimmer on the metal, finer than the small icon's: a soft glow and four
    rays that taper to a point."""
    c.ellipse(x, y, 2.8, 2.0, (255, 250, 200, 110))
    c.ellipse(x, y, 1.4, 1.1, (255, 252, 225, 200))
    for k in range(4):
        a = k * math.pi / 2 + 0.4
        reach = 3.6 if k % 2 == 0 else 2.6
        c.tapered([(x + reach * t * math.cos(a), y + reach * t * math.sin(a)) for t in np.linspace(0, 1, 8)],
                  0.55, 0.08, (255, 255, 240))
    c.ellipse(x, y, 0.7, 0.7, (255, 255, 255))


def icon(size, rng):
    img = disc(size, rng)
    shadow = IconCanvas(size)
    for k, a in ((12.0, 40), (11.2, 60), (10.6, 80)):
        shadow.ellipse(16.8, 17.4, k, k * 0.96, (0, 0, 0, a))
    img.alpha_composite(shadow.result())
    c = IconCanvas(size)
    if size >= 128:
        whip(c)
    idol(c, 16, 15.2, r=9.8)
    img.alpha_composite(c.result())
    # its own layer: a see-through glow drawn straight onto the idol would replace
    # the gold instead of lighting it
    shine = IconCanvas(size)
    glint(shine, 14.5, 12.6)
    img.alpha_composite(shine.result())
    return img


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "icons")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        rng = np.random.default_rng(size)
        save_png(icon(size, rng), os.path.join(out, "vexhollow-%d.png" % size))


if __name__ == "__main__":
    main()
