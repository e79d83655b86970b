#!/usr/bin/python3
"""Paints the menu picture (rex_idol.png, 320 x 240) and the picture of the last
credits page (patrocinador.jpg, 600 x 450: a scene of play composed from the
game's own arena picture and sprite sheets). Run after arena.py, characters.py
and items.py, whose outputs it reads.
"""
import math
import os
import sys

import numpy as np
from PIL import Image

from draw import Canvas, shade, bezier
from items import GOLD, GOLD_LO, GOLD_HI

INK = (16, 12, 20)


def menu_picture(rng):
    w, h = 320, 240
    yy = np.linspace(0, 1, h)[:, None, None]
    sky = (np.array([24, 30, 60], np.float32) * (1 - yy) + np.array([120, 70, 70], np.float32) * yy)
    base = Image.fromarray(np.broadcast_to(sky, (h, w, 3)).astype(np.uint8), "RGB").convert("RGBA")
    c = Canvas(w, h, ss=4)
    for _ in range(60):
        c.ellipse(rng.random() * w, rng.random() * 120, 0.5, 0.5, (255, 255, 230, int(rng.integers(80, 255))))
    c.ellipse(250, 48, 22, 22, (250, 240, 200, 60))
    c.ellipse(250, 48, 17, 17, (244, 236, 200))
    c.ellipse(244, 44, 4, 3, (220, 210, 180))
    # the temple on the hill
    c.polygon([(90, 150), (160, 60), (230, 150)], (38, 36, 48))
    for k in range(6):
        y = 150 - k * 15
        half = 70 - k * 11
        c.rect(160 - half, y - 15, 160 + half, y, shade((70, 66, 74), 0.9 + 0.05 * k))
        c.rect(160 - half, y - 15, 160 + half, y - 13, (110, 104, 110))
    c.rect(140, 50, 180, 62, (60, 56, 66))
    # jungle on both sides
    for x0, dirn in ((0, 1), (320, -1)):
        for i in range(9):
            x = x0 + dirn * (i * 9 + rng.random() * 6)
            y = 120 + rng.random() * 50
            r = 18 + rng.random() * 14
            c.ellipse(x, y, r, r * 0.8, (18 + i * 2, 44 + i * 3, 30))
    c.rect(0, 170, 320, 240, (30, 34, 26))
    # the idol glowing on its altar; the glow lies over the temple top, so it
    # gets a layer of its own
    with c.layer():
        for r, a in ((40, 30), (30, 50), (22, 80)):
            c.ellipse(160, 44, r, r, (255, 200, 80, a))
    c.rect(146, 54, 174, 64, (120, 110, 100))
    c.ellipse(160, 40, 11, 13, GOLD, (80, 50, 10), 1.0)
    c.ellipse(157, 35, 5, 5, GOLD_HI)
    c.polygon([(149, 33), (160, 24), (171, 33), (169, 29), (160, 20), (151, 29)], GOLD_LO)
    for x in (156, 164):
        c.ellipse(x, 40, 2.2, 1.5, (50, 20, 6))
    c.line([(156, 48), (160, 49), (164, 48)], 1.0, (80, 50, 10))
    # the adventurer in silhouette, hat and coiled whip
    ax, ay = 62, 198
    c.polygon([(ax - 14, ay + 42), (ax - 10, ay), (ax + 10, ay), (ax + 14, ay + 42)], INK)
    c.ellipse(ax, ay - 6, 15, 11, INK)
    c.ellipse(ax, ay - 24, 7, 8, INK)
    c.ellipse(ax, ay - 30, 17, 3.2, INK)
    c.polygon([(ax - 8, ay - 30), (ax - 7, ay - 41), (ax, ay - 38), (ax + 7, ay - 41), (ax + 8, ay - 30)], INK)
    c.line([(ax + 12, ay - 8), (ax + 26, ay - 26)], 6, INK)
    whip = bezier((ax + 26, ay - 26), (ax + 70, ay - 80), (ax + 112, ay - 30), 30)
    c.tapered(whip, 2.6, 0.8, INK)
    # hands of the dead breaking through the ground
    for hx in (210, 250, 290, 120):
        hy = 232 - rng.random() * 12
        c.line([(hx, hy + 10), (hx + 3, hy - 6)], 4, (96, 130, 80))
        for j in range(4):
            c.line([(hx + 3, hy - 6), (hx - 3 + j * 3, hy - 13)], 1.4, (96, 130, 80))
        c.ellipse(hx, hy + 10, 9, 3, (20, 20, 16))
    base.alpha_composite(c.result())
    return base


def scene(assets):
    """A moment of play: both adventurers, the idol and a wave of zombies on the arena."""
    arena = Image.open(os.path.join(assets, "map01.png")).convert("RGBA")
    zombie = Image.open(os.path.join(assets, "zombie.png"))
    rex = Image.open(os.path.join(assets, "rex.png"))
    osric = Image.open(os.path.join(assets, "osric.png"))
    head = Image.open(os.path.join(assets, "head.png"))
    blood = Image.open(os.path.join(assets, "blood.png"))
    crop = arena.crop((224, 160, 224 + 640, 160 + 480))

    def put(sheet, col, row, fw, fh, x, y, angle):
        frame = sheet.crop((col * fw, row * fh, (col + 1) * fw, (row + 1) * fh))
        # frames face the bottom edge (heading 270)
        turned = frame.rotate(angle - 270, resample=Image.BICUBIC, expand=True)
        crop.alpha_composite(turned, (int(x - turned.width / 2), int(y - turned.height / 2)))

    def at(tx, ty):
        # tile coordinates of the arena to pixels of the crop
        return tx * 32 + 16 - 224, ty * 32 + 16 - 160

    for (tx, ty, k) in ((12, 13, 0), (20, 12, 4), (10, 8, 7), (19.5, 18, 2)):
        x, y = at(tx, ty)
        crop.alpha_composite(blood.crop((32 * (k % 3), 32 * (k // 3), 32 * (k % 3) + 32, 32 * (k // 3) + 32)),
                             (int(x - 16), int(y - 16)))
    put(head, 0, 0, 32, 32, *at(16, 11), 270)
    zs = [(8, 8, 0, 300), (11, 17.5, 5, 60), (19, 18, 19, 100), (9, 5.5, 22, 290), (21, 9, 13, 250),
          (23, 12.6, 16, 180), (22.2, 13.6, 6, 160)]
    for (tx, ty, col, ang) in zs:
        put(zombie, col, 0, 32, 32, *at(tx, ty), ang)
    put(zombie, 3 * 3 + 2, 2, 32, 32, *at(11.3, 12.2), 20)
    put(rex, 2, 1, 32, 96, *at(13.4, 12.1), 190)
    put(osric, 0, 0, 32, 96, *at(20, 11.4), 350)
    img = crop.resize((600, 450), Image.LANCZOS)
    c = Canvas(600, 450, ss=2)
    c.d.rectangle([0, 0, 1199, 899], outline=(60, 44, 20, 255), width=12)
    c.d.rectangle([12, 12, 1187, 887], outline=(200, 160, 60, 255), width=4)
    img.alpha_composite(c.result())
    return img.convert("RGB")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    rng = np.random.default_rng(5)
    menu_picture(rng).save(os.path.join(out, "rex_idol.png"), optimize=True)
    scene(out).save(os.path.join(out, "patrocinador.jpg"), "JPEG", quality=88, progressive=True, optimize=True)


if __name__ == "__main__":
    main()
