#!/usr/bin/python3
"""Draws the character sheets: both adventurers and the eight zombie looks.

Every figure is seen from above and faces the bottom edge of its frame (the game
turns the frames to the body's heading at start-up). Outputs: rex.png and
osric.png (128 x 288, 32 x 96 frames: walk, whip stroke, lying down) and
zombie.png (768 x 96: look v in columns 3v..3v+2; rows walk, bite, dying).
"""
import math
import os
import sys

import numpy as np
from PIL import Image
from scipy import ndimage

from draw import Canvas, outlined, bezier, shade, mix, save_png

INK = (24, 16, 12)
SKIN = (228, 178, 138)

# The heroes wear the only saturated colours on the field (scarlet and gold for
# Rex, cobalt and white for Osric) and carry a light rim of their own colour,
# so they stand out of a crowd of zombies in dull, dirty clothes.
REX = dict(coat=(200, 46, 32), coat_hi=(240, 100, 70), trousers=(92, 72, 50), boots=(58, 36, 20),
           hat=(156, 104, 52), hat_top=(128, 82, 38), band=(40, 24, 14), scarf=(255, 206, 60),
           kit=(92, 60, 30), roll=(112, 82, 48), hair=(70, 40, 20), brim=6.6, kind="fedora",
           rim=(255, 206, 48))
OSRIC = dict(coat=(32, 90, 200), coat_hi=(86, 148, 240), trousers=(150, 134, 94), boots=(48, 40, 32),
             hat=(246, 244, 232), hat_top=(228, 226, 214), band=(30, 66, 150), scarf=(250, 250, 244),
             kit=(84, 100, 48), roll=(96, 104, 60), hair=(200, 170, 90), brim=5.6, kind="helmet",
             rim=(80, 206, 255))
WHIP = (104, 62, 28)


def star(c, x, y, r, fill):
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((x + rr * math.cos(a), y - rr * math.sin(a)))
    c.polygon(pts, fill)


def hat(c, p, x, y, scale=1.0, tilt=0.0):
    """The hat from above; x, y is its centre; the front points down. The crown
    is pinched to a point at the front, so even the hat alone shows the way."""
    a = math.radians(tilt)

    def at(dx, dy):
        return (x + (dx * math.cos(a) - dy * math.sin(a)) * scale, y + (dx * math.sin(a) + dy * math.cos(a)) * scale)

    if p["kind"] == "fedora":
        c.rot_ellipse(x, y, p["brim"] * scale, p["brim"] * 0.94 * scale, tilt, p["hat"], INK, 0.8)
        # the brim snapped down in front: a darker lip
        c.polygon([at(-5.0, 3.8), at(0, 6.4), at(5.0, 3.8), at(0, 5.0)], shade(p["hat"], 0.72))
        # a teardrop crown, its point to the front, with the band round it
        band = [at(4.2 * math.cos(t), -0.6 + 3.8 * math.sin(t) + (1.6 if math.sin(t) > 0 else 0) * math.sin(t) ** 4)
                for t in np.linspace(0, 2 * math.pi, 40, endpoint=False)]
        c.polygon(band, p["band"])
        crown = [at(3.4 * math.cos(t), -0.8 + 3.0 * math.sin(t) + (1.8 if math.sin(t) > 0 else 0) * math.sin(t) ** 4)
                 for t in np.linspace(0, 2 * math.pi, 40, endpoint=False)]
        c.polygon(crown, p["hat_top"])
        # the pinched crease runs to the front point
        c.line([at(0, -2.8), at(0, 3.2)], 1.0 * scale, shade(p["hat_top"], 0.66))
        # sunlit brim edge at the back left
        c.line([at(-5.5, -1.3), at(-4.2, -4.4), at(-0.9, -5.8)], 0.9 * scale, shade(p["hat"], 1.35))
    else:
        # pith helmet: a brim longer at front and back, a dome, a peak out in front
        c.rot_ellipse(x, y + 0.6 * scale, p["brim"] * scale, 6.9 * scale, tilt, shade(p["hat"], 0.86), INK, 0.8)
        c.polygon([at(-3.0, 5.0), at(0, 8.4), at(3.0, 5.0)], shade(p["hat"], 0.8), INK, 0.5)
        c.rot_ellipse(x, y, 4.4 * scale, 5.0 * scale, tilt, p["band"])
        c.rot_ellipse(x, y - 0.3 * scale, 3.8 * scale, 4.4 * scale, tilt, p["hat"])
        hx, hy = at(-1.2, -1.6)
        c.rot_ellipse(hx, hy, 2.0 * scale, 2.4 * scale, tilt, shade(p["hat"], 1.25))
        c.ellipse(x, y - 0.3 * scale, 1.0 * scale, 1.0 * scale, p["band"])


def adventurer(c, p, cx, cy, stride=0.0, swing=0.0, whip_hand=None, crouch=0.0):
    """A standing adventurer facing down: bedroll on the back, both hands and
    the face out in front. stride and swing in -1..1; whip_hand is where the
    right hand (screen left) holds the whip during a stroke."""
    # boots and legs (seen where they stick out in front of or behind the body)
    for side, s in ((-1, stride), (1, -stride)):
        fx, fy = cx + side * 4.2, cy + s * 8.0
        c.line([(cx + side * 3.4, cy + 1), (fx, fy)], 3.6, INK)
        c.line([(cx + side * 3.4, cy + 1), (fx, fy)], 2.6, p["trousers"])
        c.ellipse(fx, fy + 0.8 * (1 if s >= 0 else -1), 2.5, 3.3, p["boots"], INK, 0.8)
    # the bedroll strapped across the back
    c.rot_ellipse(cx, cy - 6.6, 7.4, 2.8, 0, p["roll"], INK, 0.8)
    c.line([(cx - 6.0, cy - 7.4), (cx + 6.0, cy - 7.4)], 0.8, shade(p["roll"], 1.3))
    for k in (-3.2, 3.2):
        c.line([(cx + k, cy - 9.2), (cx + k, cy - 4.2)], 1.0, shade(p["kit"], 0.7))
    # arms reach forward to the hands: the right one (screen left) carries the
    # coiled whip out in front while walking, or holds it during a stroke
    for side, sw in ((-1, -swing), (1, swing)):
        sx, sy = cx + side * 8.2, cy + 0.2
        if side == -1:
            hx, hy = whip_hand if whip_hand is not None else (cx - 6.6, cy + 9.2 + sw * 1.0)
        else:
            hx, hy = cx + side * 8.3, cy + 6.2 + sw * 3.0
        c.line([(sx, sy), (hx, hy)], 4.4, INK)
        c.line([(sx, sy), (hx, hy)], 3.3, p["coat"])
        c.ellipse(hx, hy, 1.9, 1.9, SKIN, INK, 0.7)
    # torso: shoulders wider than deep, lit from the top left
    c.ellipse(cx, cy, 9.4, 6.4 - crouch, p["coat"], INK, 0.9)
    c.ellipse(cx - 2.5, cy - 1.8, 5.0, 2.8, p["coat_hi"])
    c.ellipse(cx - 2.5, cy - 1.2, 5.0, 2.4, p["coat"])
    c.ellipse(cx - 3.2, cy - 2.8, 2.8, 1.2, p["coat_hi"])
    # a scarf tied at the throat, its knot in front
    c.ellipse(cx, cy + 4.2, 5.0, 2.5, p["scarf"], INK, 0.6)
    # face and nose stick out under the front of the hat
    c.ellipse(cx, cy + 7.0, 2.9, 2.6, SKIN, INK, 0.6)
    c.ellipse(cx, cy + 9.2, 1.1, 1.0, shade(SKIN, 0.78))
    hat(c, p, cx, cy - 2.2)
    if whip_hand is None:
        coiled_whip(c, cx - 6.6, cy + 9.2 - swing * 1.0)


def whip_in_hand(c, hand, pts, crack):
    pts = [hand] + pts
    c.tapered(pts, 2.6, 1.2, INK)
    c.tapered(pts, 1.7, 0.6, WHIP)
    # the handle in the fist, pointing the way the stroke goes
    c.line([hand, (hand[0] + 0.3, hand[1] - 3.0)], 1.8, (70, 40, 20))
    if crack:
        x, y = crack
        star(c, x, y, 3.6, (255, 250, 200))
        star(c, x, y, 2.0, (255, 255, 255))


def coiled_whip(c, x, y):
    """The whip coiled in the right hand (screen left) at x, y, the handle
    pointing ahead, while walking."""
    c.rot_ellipse(x - 0.6, y - 1.4, 2.6, 3.2, 15, WHIP, INK, 0.7)
    c.rot_ellipse(x - 0.6, y - 1.4, 1.3, 1.9, 15, shade(WHIP, 0.6))
    c.line([(x + 0.2, y + 0.5), (x + 0.6, y + 4.2)], 1.7, (70, 40, 20))
    c.ellipse(x, y, 1.9, 1.9, SKIN, INK, 0.7)


def lying(c, p, cx, cy):
    """A downed adventurer face down, head toward the front, arms flung out."""
    for side in (-1, 1):
        c.line([(cx + side * 3.0, cy - 5), (cx + side * 4.6, cy - 17)], 4.2, INK)
        c.line([(cx + side * 3.0, cy - 5), (cx + side * 4.6, cy - 17)], 3.2, p["trousers"])
        c.ellipse(cx + side * 4.8, cy - 18.0, 2.5, 2.6, p["boots"], INK, 0.7)
        c.line([(cx + side * 5.6, cy + 5), (cx + side * 8.2, cy + 12.0)], 4.2, INK)
        c.line([(cx + side * 5.6, cy + 5), (cx + side * 8.2, cy + 12.0)], 3.2, p["coat"])
        c.ellipse(cx + side * 8.5, cy + 12.8, 1.9, 1.9, SKIN, INK, 0.7)
    c.ellipse(cx, cy, 7.8, 9.5, p["coat"], INK, 0.9)
    c.ellipse(cx - 2.5, cy - 2.5, 3.5, 4.5, p["coat_hi"])
    c.ellipse(cx - 1.5, cy - 1.5, 3.5, 4.5, p["coat"])
    c.rot_ellipse(cx, cy - 7.0, 6.4, 2.6, 0, p["roll"], INK, 0.7)
    c.ellipse(cx, cy + 8.2, 4.2, 2.0, p["scarf"], INK, 0.6)
    c.ellipse(cx, cy + 12.0, 4.6, 4.6, p["hair"], INK, 0.8)
    c.ellipse(cx - 1.3, cy + 11.0, 1.8, 1.6, shade(p["hair"], 1.3))


def knocked_off(c, p, cx, cy, phase):
    """The hat lying beside the head and dizzy stars circling over it."""
    hat(c, p, cx + 8.0, cy + 22.5, 0.72, 35)
    for i in range(3):
        a = 2 * math.pi * (i / 3 + phase / 4)
        sx, sy = cx + 7.0 * math.cos(a), cy + 12.0 + 3.5 * math.sin(a)
        star(c, sx, sy, 3.0, (255, 226, 60))


def rimmed(img, rim, width=2.0, front=2.5, ss=4):
    """Puts a rim of the hero's colour round a figure, reaching `front` pixels
    further at the front (the bottom edge), then a dark outline round that, so
    the figure stands out on light and dark ground alike and still after
    turning. Round, anti-aliased edges (measured on a 4x grid)."""
    a = np.asarray(img)[..., 3]
    h, w = a.shape
    big = np.asarray(Image.fromarray(a).resize((w * ss, h * ss), Image.BILINEAR)) > 60
    ahead = big.copy()
    f = int(round(front * ss))
    ahead[f:, :] |= big[:-f, :]
    dist = ndimage.distance_transform_edt(~ahead) / ss

    def cover(r):
        m = np.clip(r - dist + 0.5, 0, 1).astype(np.float32)
        return np.asarray(Image.fromarray(m).resize((w, h), Image.BOX))

    band, outer = cover(width), cover(width + 1.0)
    out = np.zeros((h, w, 4), np.uint8)
    out[..., :3] = (20, 14, 10)
    out[..., 3] = (outer * 235).astype(np.uint8)
    base = Image.fromarray(out, "RGBA")
    ring = np.zeros((h, w, 4), np.uint8)
    ring[..., :3] = rim
    ring[..., 3] = (band * 255).astype(np.uint8)
    base.alpha_composite(Image.fromarray(ring, "RGBA"))
    base.alpha_composite(img)
    return base


def hero_frame(p, draw_body, draw_top=None):
    """One 32 x 96 frame: the body with its rim, then what lies on top of it
    unrimmed (the lash, a knocked-off hat), with the plain dark outline."""
    body = Canvas(32, 96)
    draw_body(body)
    frame = rimmed(outlined(body.result()), p["rim"])
    if draw_top is not None:
        top = Canvas(32, 96)
        draw_top(top)
        frame.alpha_composite(outlined(top.result()))
    return frame


def player_sheet(p):
    sheet = Image.new("RGBA", (128, 288), (0, 0, 0, 0))
    cx, cy = 16, 48
    for f in range(4):
        # row 0: walk; the legs pass each other twice per cycle
        st = math.sin(f * math.pi / 2 + math.pi / 2)

        def walk(c, st=st):
            adventurer(c, p, cx, cy, stride=st, swing=st * 0.9)
        sheet.alpha_composite(hero_frame(p, walk), (32 * f, 0))
    strokes = [
        # wind-up: the lash trails behind the shoulder
        ((cx - 8.5, cy - 6.0), bezier((cx - 10, cy - 12), (cx - 15, cy - 22), (cx - 5, cy - 30), 16), None, -0.6),
        # the throw: the lash rolls over the top of the arm
        ((cx - 9.5, cy + 2.0), bezier((cx - 15, cy - 4), (cx - 13, cy - 20), (cx + 2, cy - 24), 16), None, 0.0),
        # full stretch: the lash cracks in front
        ((cx - 6.5, cy + 9.5), bezier((cx - 5, cy + 20), (cx + 2, cy + 32), (cx - 1, cy + 44), 18), (cx - 1, cy + 44), 0.4),
        # recoil: the lash falls back in a wave
        ((cx - 7.5, cy + 8.0), bezier((cx - 10, cy + 18), (cx + 1, cy + 22), (cx - 6, cy + 32), 16), None, 0.2),
    ]
    for f, (hand, pts, crack, lean) in enumerate(strokes):
        def stroke_body(c, hand=hand, lean=lean):
            adventurer(c, p, cx, cy + lean, stride=lean * 0.8, swing=-lean, whip_hand=hand)

        def lash(c, hand=hand, pts=pts, crack=crack):
            whip_in_hand(c, hand, pts, crack)
        sheet.alpha_composite(hero_frame(p, stroke_body, lash), (32 * f, 96))
    for f in range(4):
        def down(c):
            lying(c, p, cx, cy - 2)

        def over(c, f=f):
            knocked_off(c, p, cx, cy - 2, f)
        sheet.alpha_composite(hero_frame(p, down, over), (32 * f, 192))
    return sheet


# Eight zombie looks: skin, clothes, hair and a feature each, so a crowd reads as
# different people. Their clothes are dull and dirty (plum, mustard, slate,
# charcoal, grubby bandages, mud brown, moss, bone) and keep clear of the
# heroes' scarlet, gold, cobalt and white.
LOOKS = [
    dict(skin=(128, 160, 96), cloth=(92, 70, 110), hair=(40, 40, 30), feat="bald"),
    dict(skin=(134, 154, 134), cloth=(132, 116, 54), hair=(70, 50, 36), feat="hair"),
    dict(skin=(110, 136, 80), cloth=(86, 92, 96), hair=(110, 110, 100), feat="cap"),
    dict(skin=(146, 138, 158), cloth=(60, 60, 60), hair=(30, 28, 30), feat="hair"),
    dict(skin=(158, 152, 124), cloth=(150, 138, 106), hair=(136, 126, 100), feat="wrapped"),
    dict(skin=(118, 150, 118), cloth=(120, 100, 60), hair=(104, 92, 70), feat="wild"),
    dict(skin=(140, 150, 110), cloth=(40, 90, 60), hair=(60, 60, 60), feat="big"),
    dict(skin=(178, 170, 138), cloth=(70, 60, 50), hair=(230, 230, 220), feat="bones"),
]
ROT = (150, 30, 30)


def zombie(c, z, cx, cy, stride, reach, lunge=0.0, mouth=0.0, slump=0.0, sway=0.0):
    big = 1.18 if z["feat"] == "big" else 1.0
    skin, cloth = z["skin"], z["cloth"]
    if z["feat"] == "bones":
        cloth = shade(cloth, 1.0)
    # shuffling feet
    for side, s in ((-1, stride), (1, -stride)):
        c.ellipse(cx + side * 3.6 * big, cy + s * 7.5, 2.2 * big, 2.8, shade(cloth, 0.6), (20, 20, 16), 0.6)
    # arms held out to the front, as zombies do
    for side in (-1, 1):
        sx, sy = cx + side * 7.0 * big, cy + 0.5
        hx = cx + side * (4.6 + (1 - reach) * 3.0) * big
        hy = cy + 6.0 + reach * 7.5 + lunge * 2.5 + side * sway * 2.2
        c.line([(sx, sy), (hx, hy)], 3.7 * big, (20, 20, 16))
        c.line([(sx, sy), (hx, hy)], 2.7 * big, cloth if z["feat"] != "bones" else skin)
        c.ellipse(hx, hy + 0.6, 1.9 * big, 2.0 * big, skin, (20, 20, 16), 0.6)
        for k in (-1, 0, 1):
            c.line([(hx + k * 1.0, hy + 1.2), (hx + k * 1.2, hy + 3.0)], 0.7, shade(skin, 0.7))
    # shoulders with torn cloth
    c.ellipse(cx, cy, 8.0 * big, 5.0 * big, cloth, (20, 20, 16), 0.8)
    c.ellipse(cx - 2.0, cy - 1.5, 4.0 * big, 2.0, shade(cloth, 1.25))
    c.ellipse(cx + 3.5 * big, cy + 1.2, 1.6, 1.2, ROT)
    if z["feat"] == "bones":
        for k in (-1, 0, 1):
            c.line([(cx - 5, cy + k * 1.6), (cx + 5, cy + k * 1.6)], 0.8, (196, 188, 156))
    if z["feat"] == "wrapped":
        for k in range(-3, 4, 2):
            c.line([(cx + k * 1.8 - 2, cy - 4), (cx + k * 1.8 + 2, cy + 4)], 0.8, (120, 110, 86))
    # the head, pushed forward when biting
    hx, hy, r = cx, cy + 2.0 + lunge * 3.5 - slump, 4.3 * big
    c.ellipse(hx, hy, r, r, skin, (20, 20, 16), 0.8)
    c.ellipse(hx - 1.2, hy - 1.2, r * 0.45, r * 0.4, shade(skin, 1.22))
    f = z["feat"]
    if f == "hair":
        c.ellipse(hx, hy - 1.0, r * 0.95, r * 0.75, z["hair"])
    elif f == "wild":
        for k in range(7):
            a = math.pi + k * math.pi / 6
            c.line([(hx, hy - 0.5), (hx + (r + 1.8) * math.cos(a), hy + (r + 1.2) * math.sin(a))], 1.3, z["hair"])
    elif f == "cap":
        c.ellipse(hx, hy - 0.6, r * 0.95, r * 0.85, z["hair"])
        c.ellipse(hx, hy + r * 0.7, r * 0.8, r * 0.45, shade(z["hair"], 0.7))
    elif f == "wrapped":
        for k in (-1, 0, 1):
            c.line([(hx - r, hy + k * 1.4 - 0.5), (hx + r, hy + k * 1.4 + 0.5)], 0.9, (128, 118, 92))
    elif f == "bones":
        c.ellipse(hx - 1.5, hy + 1.6, 1.0, 0.9, (30, 26, 26))
        c.ellipse(hx + 1.5, hy + 1.6, 1.0, 0.9, (30, 26, 26))
    elif f == "big":
        c.ellipse(hx, hy - 0.5, r * 0.5, r * 0.5, shade(skin, 0.8))
    # glowing eyes at the front of the head, and the mouth when biting
    if f != "bones":
        c.ellipse(hx - 1.6, hy + r * 0.62, 0.8, 0.7, (250, 240, 90))
        c.ellipse(hx + 1.6, hy + r * 0.62, 0.8, 0.7, (250, 240, 90))
    if mouth > 0:
        c.ellipse(hx, hy + r * 0.95, 1.6 * mouth + 0.6, 1.1 * mouth + 0.3, (120, 10, 10), (20, 20, 16), 0.4)


def dying_zombie(c, z, cx, cy, step):
    """Three steps: hit and thrown back, folding up, a heap on the ground."""
    if step == 0:
        zombie(c, z, cx, cy - 1.5, 0.3, -0.2, lunge=-0.8, mouth=1.0, slump=0.5)
        for (x, y) in ((cx - 5, cy + 6), (cx + 4, cy + 8), (cx + 1, cy + 10)):
            c.ellipse(x, y, 1.3, 1.3, (170, 20, 20))
        return
    grey = mix(z["skin"], (90, 90, 80), 0.35 if step == 1 else 0.55)
    cloth = mix(z["cloth"], (60, 60, 55), 0.3 if step == 1 else 0.5)
    ink = (20, 20, 16)
    if step == 1:
        # knees gone: shoulders tilt, arms drop to the sides
        c.rot_ellipse(cx + 1, cy - 4.5, 3.6, 2.4, 20, shade(cloth, 0.6), ink, 0.6)
        c.line([(cx - 6, cy + 1), (cx - 11, cy + 5)], 3.4, ink)
        c.line([(cx - 6, cy + 1), (cx - 11, cy + 5)], 2.4, cloth)
        c.line([(cx + 6, cy), (cx + 10, cy - 3)], 3.4, ink)
        c.line([(cx + 6, cy), (cx + 10, cy - 3)], 2.4, cloth)
        c.rot_ellipse(cx, cy + 0.5, 7.5, 5.5, 18, cloth, ink, 0.8)
        c.ellipse(cx + 2.0, cy + 6.5, 4.1, 3.8, grey, ink, 0.8)
        c.ellipse(cx + 2.0, cy + 7.5, 1.5, 1.0, (110, 10, 10))
        c.ellipse(cx - 6, cy + 8, 2.0, 1.4, (160, 20, 20))
    else:
        # flat on the ground in a dark pool
        c.ellipse(cx + 1, cy + 4, 11.0, 8.0, (110, 8, 8, 200))
        c.line([(cx - 3, cy - 4), (cx - 4, cy - 11)], 3.4, ink)
        c.line([(cx + 3, cy - 4), (cx + 5, cy - 10)], 3.4, ink)
        c.line([(cx - 3, cy - 4), (cx - 4, cy - 11)], 2.4, shade(cloth, 0.7))
        c.line([(cx + 3, cy - 4), (cx + 5, cy - 10)], 2.4, shade(cloth, 0.7))
        c.line([(cx - 6, cy + 2), (cx - 12, cy + 7)], 3.2, ink)
        c.line([(cx - 6, cy + 2), (cx - 12, cy + 7)], 2.2, cloth)
        c.line([(cx + 6, cy + 2), (cx + 12, cy + 3)], 3.2, ink)
        c.line([(cx + 6, cy + 2), (cx + 12, cy + 3)], 2.2, cloth)
        c.ellipse(cx, cy, 7.0, 7.5, cloth, ink, 0.8)
        c.ellipse(cx, cy + 9.0, 4.0, 3.6, grey, ink, 0.8)
        c.ellipse(cx - 1.0, cy + 8.0, 1.2, 0.8, shade(grey, 0.7))
        c.ellipse(cx + 4.0, cy + 13.0, 2.4, 1.5, (150, 15, 15))


def zombie_sheet():
    sheet = Image.new("RGBA", (768, 96), (0, 0, 0, 0))
    for v, z in enumerate(LOOKS):
        for f in range(3):
            col = 3 * v + f
            c = Canvas(32, 32)
            st = (-1.0, 0.0, 1.0)[f]
            zombie(c, z, 16 + st * 0.6, 14.5, st, 0.75 + 0.15 * (f == 1), lunge=0.0, sway=st)
            sheet.alpha_composite(outlined(c.result()), (32 * col, 0))
            c = Canvas(32, 32)
            zombie(c, z, 16, 14.0, 0.0, (0.7, 0.35, 0.1)[f], lunge=(0.2, 0.8, 1.0)[f], mouth=(0.6, 1.0, 0.5)[f])
            sheet.alpha_composite(outlined(c.result()), (32 * col, 32))
            c = Canvas(32, 32)
            dying_zombie(c, z, 16, 13.0, f)
            sheet.alpha_composite(outlined(c.result()), (32 * col, 64))
    return sheet


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    save_png(player_sheet(REX), os.path.join(out, "rex.png"))
    save_png(player_sheet(OSRIC), os.path.join(out, "osric.png"))
    save_png(zombie_sheet(), os.path.join(out, "zombie.png"))


if __name__ == "__main__":
    main()
