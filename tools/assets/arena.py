#!/usr/bin/python3
"""Paints the arena picture (map01.png, 1024 x 768) from the level grid.

Every tile is drawn from its class in level.py: raised stone walls, low
obstacles (fences, water, trees, statues), open ground, spawn graves, both
homes and the idol's altar. Fully opaque.
"""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageFilter

from draw import Canvas, shade, value_noise, bezier
import level

T = 32
W, H = level.WIDTH * T, level.HEIGHT * T
REX_COLOUR = (214, 64, 40)
OSRIC_COLOUR = (40, 170, 190)


def tile(tx, ty):
    if 0 <= tx < level.WIDTH and 0 <= ty < level.HEIGHT:
        return level.tile(tx, ty)
    return "X"


def components(ch):
    seen, comps = set(), []
    for ty in range(level.HEIGHT):
        for tx in range(level.WIDTH):
            if tile(tx, ty) == ch and (tx, ty) not in seen:
                stack, comp = [(tx, ty)], []
                seen.add((tx, ty))
                while stack:
                    x, y = stack.pop()
                    comp.append((x, y))
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                        n = (x + dx, y + dy)
                        if n not in seen and tile(*n) == ch and 0 <= n[0] < level.WIDTH and 0 <= n[1] < level.HEIGHT:
                            seen.add(n)
                            stack.append(n)
                comps.append(sorted(comp))
    return comps


def obstacle_kinds():
    """Decides what each obstacle tile shows: lines become fences, big blocks
    water or groves, the cluster beside the altar old statues, loners trees
    or statues."""
    kinds = {}
    for comp in components("o"):
        xs = {x for x, _ in comp}
        ys = {y for _, y in comp}
        line = len(comp) >= 2 and (len(xs) == 1 or len(ys) == 1)
        if line:
            k = "fence_v" if len(xs) == 1 else "fence_h"
            for c in comp:
                kinds[c] = k
        elif len(comp) >= 30 or (len(comp) == 6 and len(xs) == 3):
            for c in comp:
                kinds[c] = "water"
        elif len(comp) >= 8 and min(xs) >= 14 and max(ys) <= 10 and min(ys) >= 8:
            for (x, y) in comp:
                kinds[(x, y)] = "statue" if (x + y) % 2 == 0 else "tree"
        elif len(comp) >= 8:
            for c in comp:
                kinds[c] = "tree"
        else:
            for (x, y) in comp:
                near_wall = sum(tile(x + dx, y + dy) == "X" for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                kinds[(x, y)] = "statue" if near_wall >= 1 and (x * 7 + y) % 3 != 0 else "tree"
    return kinds


def class_mask(chars):
    m = np.zeros((H, W), bool)
    for ty in range(level.HEIGHT):
        for tx in range(level.WIDTH):
            if tile(tx, ty) in chars:
                m[ty * T:(ty + 1) * T, tx * T:(tx + 1) * T] = True
    return m


def ground(rng):
    """Grass and trampled earth from several octaves of noise, so no tile repeats."""
    n1 = value_noise(W, H, 128, rng, 5)
    n2 = value_noise(W, H, 48, rng, 4)
    grain = rng.random((H, W)).astype(np.float32)
    grass = np.array([74, 104, 50], np.float32)
    dry = np.array([128, 122, 72], np.float32)
    dirt = np.array([112, 88, 60], np.float32)
    t = np.clip((n1 - 0.35) * 2.2, 0, 1)[..., None]
    col = grass * (1 - t) + dry * t
    d = np.clip((n2 - 0.55) * 4.0, 0, 1)[..., None]
    col = col * (1 - d) + dirt * d
    col *= (0.92 + 0.16 * grain)[..., None]
    return col


def scatter_details(c, rng, free):
    """Grass tufts, pebbles and a few flowers over the open ground."""
    for _ in range(2600):
        x, y = rng.random() * W, rng.random() * H
        if not free[int(y), int(x)]:
            continue
        r = rng.random()
        if r < 0.55:
            g = (60 + int(rng.integers(0, 40)), 110 + int(rng.integers(0, 40)), 40)
            for k in range(3):
                a = -math.pi / 2 + (k - 1) * 0.5 + rng.normal(0, 0.15)
                c.line([(x, y), (x + 3.0 * math.cos(a), y + 3.0 * math.sin(a))], 0.7, g)
        elif r < 0.85:
            v = 120 + int(rng.integers(0, 60))
            c.ellipse(x, y, 0.9 + rng.random(), 0.7 + rng.random() * 0.6, (v, v - 6, v - 16), (70, 60, 50), 0.3)
        elif r < 0.92:
            col = [(230, 220, 120), (220, 120, 160), (240, 240, 240)][int(rng.integers(0, 3))]
            c.ellipse(x, y, 0.9, 0.9, col)
        else:
            # see-through: over the tufts and pebbles already drawn it goes on a layer
            with c.layer():
                c.ellipse(x, y, 2.5 + rng.random() * 3, 1.5 + rng.random() * 2, (96, 76, 54, 90))


def paint_walls(img, rng, wall):
    """Stone walls: a block-laid top and a darker front face where the wall
    drops to the ground, so they read as raised above the floor."""
    yy, xx = np.mgrid[0:H, 0:W]
    row = yy // 16
    bx = (xx + (row % 2) * 16) // 32
    block_id = (row * 131 + bx * 71) % 997
    tint = np.asarray(rng.random(997), np.float32)[block_id]
    noise = value_noise(W, H, 24, rng, 4)
    moss = np.clip((value_noise(W, H, 96, rng, 3) - 0.55) * 3.0, 0, 1)
    stone = np.array([132, 124, 110], np.float32)
    col = stone[None, None, :] * (0.82 + 0.22 * tint + 0.2 * (noise - 0.5))[..., None]
    col = col * (1 - 0.6 * moss[..., None]) + np.array([70, 100, 50], np.float32) * 0.6 * moss[..., None]
    # mortar joints and a bevel on every block
    ly, lx = yy % 16, (xx + (row % 2) * 16) % 32
    col[(ly == 0) | (lx == 0)] *= 0.55
    col[(ly == 1) | (lx == 1)] *= 1.15
    col[(ly == 15) | (lx == 31)] *= 0.8
    # front faces on the lower part of every wall tile that meets the floor below
    face = np.zeros((H, W), bool)
    for ty in range(level.HEIGHT):
        for tx in range(level.WIDTH):
            if tile(tx, ty) == "X" and tile(tx, ty + 1) != "X" and ty + 1 < level.HEIGHT:
                face[ty * T + 20:(ty + 1) * T, tx * T:(tx + 1) * T] = True
    fy = yy % 32 - 20
    brick = np.array([88, 80, 70], np.float32) * (0.85 + 0.25 * noise)[..., None]
    joints = ((fy % 6) == 0) | (((xx + (fy // 6) * 5) % 14) == 0)
    brick[joints] *= 0.6
    brick *= (0.75 + 0.25 * (11 - np.clip(fy, 0, 11)) / 11.0)[..., None]
    col[face] = brick[face]
    edge = face & (fy == 0)
    col[edge] = np.array([40, 34, 28], np.float32)
    lip = np.zeros((H, W), bool)
    lip[:-1] = face[1:] & ~face[:-1]
    col[lip] = np.array([190, 182, 160], np.float32)
    # dark sides where the wall meets open ground left or right
    for ty in range(level.HEIGHT):
        for tx in range(level.WIDTH):
            if tile(tx, ty) != "X":
                continue
            if tile(tx - 1, ty) != "X" and tx > 0:
                col[ty * T:(ty + 1) * T, tx * T:tx * T + 2] *= 0.5
            if tile(tx + 1, ty) != "X" and tx < level.WIDTH - 1:
                col[ty * T:(ty + 1) * T, (tx + 1) * T - 2:(tx + 1) * T] *= 0.5
            if tile(tx, ty - 1) != "X" and ty > 0:
                col[ty * T:ty * T + 2, tx * T:(tx + 1) * T] = np.array([200, 192, 170], np.float32)
    img[wall] = col[wall]


def cast_shadows(img, wall, tall):
    """Soft shadow to the lower right of walls and tall obstacles."""
    m = Image.fromarray((wall * 255).astype(np.uint8))
    sh = np.zeros((H, W), np.float32)
    off = np.zeros((H, W), np.uint8)
    off[7:, 5:] = np.asarray(m)[:-7, :-5]
    sh += np.asarray(Image.fromarray(off).filter(ImageFilter.GaussianBlur(3)), np.float32) / 255.0 * 0.5
    t = Image.fromarray((tall * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(4))
    off2 = np.zeros((H, W), np.float32)
    off2[6:, 4:] = np.asarray(t, np.float32)[:-6, :-4] / 255.0
    sh = np.maximum(sh, off2 * 0.4)
    sh[wall] = 0
    img *= (1 - sh)[..., None]


def paint_water(img, rng, water_tiles):
    m = np.zeros((H, W), np.float32)
    for (tx, ty) in water_tiles:
        m[ty * T:(ty + 1) * T, tx * T:(tx + 1) * T] = 1
    blur = np.asarray(Image.fromarray((m * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(7)), np.float32) / 255
    bank = (blur > 0.45) & (m > 0)
    inner = blur > 0.7
    n = value_noise(W, H, 40, rng, 4)
    yy, xx = np.mgrid[0:H, 0:W]
    depth = np.clip((blur - 0.7) * 3.0, 0, 1)
    water = (np.array([60, 110, 130], np.float32) * (1 - depth[..., None])
             + np.array([24, 56, 92], np.float32) * depth[..., None])
    ripple = np.sin((xx * 0.21 + yy * 0.07) + n * 14.0 + value_noise(W, H, 20, rng, 2) * 6.0)
    water *= (0.94 + 0.08 * ripple)[..., None]
    water[(ripple > 0.985) & (n > 0.55)] = np.array([130, 176, 190], np.float32)
    mud = np.array([92, 74, 48], np.float32) * (0.85 + 0.3 * n)[..., None]
    img[bank] = mud[bank]
    img[inner] = water[inner]
    return inner


def tree(c, x, y, rng, r=13.0):
    greens = [(40, 84, 36), (52, 104, 44), (70, 128, 54), (104, 158, 70)]
    c.ellipse(x, y, r, r, greens[0], (22, 40, 18), 1.0)
    for i in range(7):
        a = rng.random() * 2 * math.pi
        d = r * 0.45
        c.ellipse(x + d * math.cos(a), y + d * math.sin(a), r * 0.52, r * 0.52, greens[1])
    for i in range(5):
        a = rng.random() * 2 * math.pi
        d = r * 0.3
        c.ellipse(x - 2.5 + d * math.cos(a), y - 2.5 + d * math.sin(a), r * 0.35, r * 0.35, greens[2])
    c.ellipse(x - 4, y - 4, r * 0.22, r * 0.2, greens[3])


def statue(c, x, y, rng):
    stone = (170, 166, 150)
    c.rect(x - 12, y - 12, x + 12, y + 12, (70, 66, 60))
    c.rect(x - 11, y - 11, x + 11, y + 11, (150, 146, 132))
    c.rect(x - 11, y - 11, x + 11, y - 9, (196, 192, 176))
    # a weathered guardian seen from above: shoulders, head and a raised arm
    c.ellipse(x, y + 1, 8.5, 5.5, stone, (60, 58, 52), 0.8)
    c.ellipse(x, y + 1.5, 4.2, 4.2, shade(stone, 1.12), (60, 58, 52), 0.8)
    c.line([(x + 7, y + 1), (x + 9, y - 7)], 2.6, (60, 58, 52))
    c.line([(x + 7, y + 1), (x + 9, y - 7)], 1.8, stone)
    c.ellipse(x - 1, y + 0.5, 1.6, 1.4, (230, 226, 210))
    if rng.random() < 0.6:
        # moss on the stone: a layer of its own, so it tints the statue instead of showing the ground
        with c.layer():
            c.ellipse(x - 6, y + 6, 3, 2, (90, 120, 60, 180))


def fence(c, tiles, vertical):
    """A split-rail fence from above: one rail on squat posts."""
    wood, dark, top = (150, 108, 60), (50, 32, 16), (196, 152, 96)
    if vertical:
        x = tiles[0][0] * T + 16
        a, b = (x, tiles[0][1] * T + 4), (x, tiles[-1][1] * T + T - 4)
    else:
        y = tiles[0][1] * T + 16
        a, b = (tiles[0][0] * T + 4, y), (tiles[-1][0] * T + T - 4, y)
    c.line([(a[0] + 3, a[1] + 4), (b[0] + 3, b[1] + 4)], 6, (0, 0, 0, 60))
    c.line([a, b], 5.0, dark)
    c.line([a, b], 3.4, wood)
    c.line([(a[0] - 0.8, a[1] - 0.8), (b[0] - 0.8, b[1] - 0.8)], 1.0, top)
    length = max(abs(b[0] - a[0]), abs(b[1] - a[1]))
    n = int(length // 16) + 1
    for i in range(n):
        t = i / max(1, n - 1)
        px, py = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
        c.rect(px - 4.5, py - 4.5, px + 4.5, py + 4.5, dark)
        c.rect(px - 3.2, py - 3.2, px + 3.2, py + 3.2, (124, 88, 50))
        c.ellipse(px - 0.5, py - 0.5, 1.8, 1.8, top)


def spawn_grave(c, x, y, rng, k):
    """A broken-open grave: churned earth, a black pit, a cracked headstone."""
    c.ellipse(x, y + 1, 14, 12, (84, 62, 40))
    for _ in range(10):
        a = rng.random() * 2 * math.pi
        d = 9 + rng.random() * 4
        c.ellipse(x + d * math.cos(a), y + 1 + d * math.sin(a), 2.2, 1.6, (110, 84, 56), (60, 44, 30), 0.4)
    c.ellipse(x, y + 3, 9, 7.5, (36, 24, 18), (60, 44, 30), 1.0)
    c.ellipse(x, y + 4, 6.5, 5.0, (10, 8, 8))
    # a faint sick glow from below, lighting the pit rather than opening it onto the grass
    with c.layer():
        c.ellipse(x, y + 4, 4, 3, (90, 160, 60, 90))
    c.rect(x - 7, y - 13, x + 7, y - 6, (60, 58, 54))
    c.rect(x - 6, y - 14, x + 6, y - 7, (136, 132, 122))
    c.line([(x - 1, y - 14), (x + 1, y - 10), (x - 1, y - 7)], 0.8, (50, 48, 44))
    c.line([(x - 3, y - 11), (x + 3, y - 11)], 0.9, (90, 86, 80))
    if k == 1:
        # a bony hand already reaching out
        c.line([(x + 2, y + 5), (x + 5, y + 1)], 1.6, (200, 196, 170))
        for j in range(3):
            c.line([(x + 5, y + 1), (x + 4 + j * 1.5, y - 2)], 0.7, (200, 196, 170))


def home(c, x, y, colour):
    """A player's home: a painted circle with the explorer's banner."""
    with c.layer():  # the halo tints the tufts under it
        for r, a in ((30, 50), (24, 70)):
            c.ellipse(x, y, r, r, colour + (a,))
    c.ellipse(x, y, 14.5, 14.5, (40, 28, 20), None)
    c.ellipse(x, y, 13, 13, colour)
    c.ellipse(x, y, 10, 10, shade(colour, 0.6))
    c.ellipse(x, y, 8, 8, colour)
    for k in range(8):
        a = k * math.pi / 4
        c.line([(x + 10.8 * math.cos(a), y + 10.8 * math.sin(a)), (x + 13.8 * math.cos(a), y + 13.8 * math.sin(a))],
               1.2, (250, 240, 220))
    c.ellipse(x, y, 3, 3, (250, 240, 220))


def altar(c, x, y):
    """The stone altar with golden inlay where the idol rests at the start."""
    with c.layer():  # the shadow darkens the tufts under it
        c.ellipse(x + 3, y + 4, 18, 16, (0, 0, 0, 70))
    c.rect(x - 16, y - 16, x + 16, y + 16, (70, 64, 56))
    c.rect(x - 15, y - 15, x + 15, y + 15, (150, 142, 126))
    c.rect(x - 11, y - 11, x + 11, y + 11, (108, 100, 88))
    c.rect(x - 10, y - 10, x + 10, y + 10, (176, 168, 148))
    c.rect(x - 15, y - 15, x + 15, y - 13, (200, 194, 176))
    c.rect(x - 11, y - 11, x + 11, y - 10, (80, 74, 64))
    c.ellipse(x, y, 7.5, 7.5, (200, 150, 40), (90, 60, 20), 0.8)
    c.ellipse(x, y, 5.5, 5.5, (150, 110, 40))
    for k in range(4):
        a = k * math.pi / 2 + math.pi / 4
        c.ellipse(x + 13 * math.cos(a) * 1.0, y + 13 * math.sin(a), 1.4, 1.4, (232, 190, 60))


def arena(seed=11):
    rng = np.random.default_rng(seed)
    wall = class_mask("X")
    kinds = obstacle_kinds()
    img = ground(rng)
    tall = np.zeros((H, W), bool)
    for (tx, ty), k in kinds.items():
        if k in ("tree", "statue"):
            tall[ty * T + 4:ty * T + 28, tx * T + 4:tx * T + 28] = True
    cast_shadows(img, wall, tall)
    paint_walls(img, rng, wall)
    paint_water(img, rng, [t for t, k in kinds.items() if k == "water"])
    base = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB").convert("RGBA")

    c = Canvas(W, H, ss=3)
    free = ~wall
    for t in kinds:
        free[t[1] * T:(t[1] + 1) * T, t[0] * T:(t[0] + 1) * T] = False
    scatter_details(c, rng, free)
    for ty in range(level.HEIGHT):
        for tx in range(level.WIDTH):
            if tile(tx, ty) == "X":
                # vines and rubble on a few wall tops
                if rng.random() < 0.18 and tile(tx, ty + 1) == "X":
                    x0, y0 = tx * T + rng.random() * 32, ty * T + rng.random() * 20
                    c.tapered(bezier((x0, y0), (x0 + 8, y0 + 4), (x0 + 2, y0 + 14), 8), 1.6, 0.6, (56, 96, 44))
    for comp in components("o"):
        k = kinds[comp[0]]
        if k.startswith("fence"):
            fence(c, comp, k == "fence_v")
    for (tx, ty), k in sorted(kinds.items()):
        x, y = tx * T + 16, ty * T + 16
        if k == "tree":
            tree(c, x, y, rng)
        elif k == "statue":
            statue(c, x, y, rng)
        elif k == "water" and rng.random() < 0.25:
            c.ellipse(x + rng.normal(0, 4), y + rng.normal(0, 4), 4, 3.4, (60, 120, 54), (30, 70, 30), 0.6)
    n = 0
    for comp in components("S"):
        for (tx, ty) in comp:
            spawn_grave(c, tx * T + 16, ty * T + 16, rng, n % 3)
            n += 1
    for ty in range(level.HEIGHT):
        for tx in range(level.WIDTH):
            ch = tile(tx, ty)
            if ch == "1":
                home(c, tx * T + 16, ty * T + 16, REX_COLOUR)
            elif ch == "2":
                home(c, tx * T + 16, ty * T + 16, OSRIC_COLOUR)
            elif ch == "H":
                altar(c, tx * T + 16, ty * T + 16)
    base.alpha_composite(c.result())
    out = np.asarray(base).copy()
    out[..., 3] = 255
    return Image.fromarray(out, "RGBA")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    arena().save(os.path.join(out, "map01.png"), optimize=True)


if __name__ == "__main__":
    main()
