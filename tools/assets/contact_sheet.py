#!/usr/bin/python3
"""Writes docs/contact-sheet.png: every picture of assets/ in one place, the
sprite sheets enlarged on a ground-coloured backdrop, the arena picture
beside its hit map (scaled up tile for tile), and at the bottom both heroes
turned to 8 headings beside every zombie look, all at one scale on patches of
the arena's own grass, water and stone."""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = os.path.join(HERE, "..", "..", "assets", "marlow.ttf")
ASSETS = os.path.join(HERE, "..", "..", "assets")


def backdrop(img, scale, colour=(92, 100, 70, 255)):
    bg = Image.new("RGBA", img.size, colour)
    bg.alpha_composite(img.convert("RGBA"))
    return bg.resize((img.width * scale, img.height * scale), Image.NEAREST)


# Patches of the arena picture (top-left corners of 2 x 2 floor, water and wall tiles).
GROUNDS = {"grass": (224, 128), "water": (480, 416), "stone": (368, 96)}
CELL = 46  # the game's cell for a turned 32 x 32 frame; heroes are cut to the same box


def turned(sheet, col, row, fw, fh, heading, box=CELL):
    """A frame turned to face `heading` degrees (0 right, 90 up), as the game
    turns its sheets at start-up, cut to a box round its centre."""
    frame = sheet.crop((col * fw, row * fh, col * fw + fw, row * fh + fh)).convert("RGBA")
    rot = frame.rotate(90 + heading, resample=Image.BICUBIC, expand=True)
    x, y = (rot.width - box) // 2, (rot.height - box) // 2
    return rot.crop((x, y, x + box, y + box))


def on_ground(arena, ground, figure):
    gx, gy = GROUNDS[ground]
    cell = arena.crop((gx, gy, gx + figure.width, gy + figure.height)).convert("RGBA")
    cell.alpha_composite(figure)
    return cell


def line_up(sheet, d, font, x, y, scale=3):
    """Both heroes at 8 headings, then every zombie look, all at one scale."""
    def label(lx, ly, text):
        d.text((lx, ly), text, font=font, fill=(235, 225, 200))

    arena = Image.open(os.path.join(ASSETS, "map01.png"))
    heroes = [("rex.png", Image.open(os.path.join(ASSETS, "rex.png"))),
              ("osric.png", Image.open(os.path.join(ASSETS, "osric.png")))]
    zombies = Image.open(os.path.join(ASSETS, "zombie.png"))
    step = CELL * scale + 6
    label(x, y, "both heroes at 8 headings beside every zombie look, all x%d, turned as the game turns "
                "them (walk frame; headings 0, 45, ... 315 degrees, 0 = right)" % scale)
    y += 25
    for i, (name, img) in enumerate(heroes):
        hx = x + i * (8 * step + 30)
        label(hx, y, name)
        for k in range(8):
            cell = on_ground(arena, "grass", turned(img, 0, 0, 32, 96, 45 * k))
            sheet.alpha_composite(cell.resize((CELL * scale, CELL * scale), Image.NEAREST), (hx + k * step, y + 25))
    y += 25 + step + 10
    label(x, y, "zombie.png: looks 0 to 7, walking toward the bottom edge, then biting at 45 degrees")
    for v in range(8):
        for j, (row, heading) in enumerate(((0, 270), (1, 45))):
            cell = on_ground(arena, "grass", turned(zombies, 3 * v, row, 32, 32, heading))
            sheet.alpha_composite(cell.resize((CELL * scale, CELL * scale), Image.NEAREST),
                                  (x + (2 * v + j) * step, y + 25))
    y += 25 + step + 10
    label(x, y, "over water and stone, x2 in the game's 92 x 92 hero cell: walking, striking (the crack) "
                "and down, each hero")
    col, big = 0, 92
    for ground in ("water", "stone"):
        for _, img in heroes:
            for row, frame, heading in ((0, 0, 300), (1, 2, 30), (2, 1, 150)):
                cell = on_ground(arena, ground, turned(img, frame, row, 32, 96, heading, big))
                sheet.alpha_composite(cell.resize((big * 2, big * 2), Image.NEAREST),
                                      (x + col * (big * 2 + 6), y + 25))
                col += 1
    return y + 25 + big * 2


def main():
    global ASSETS
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "assets")
    ASSETS = assets
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "docs", "contact-sheet.png")
    font = ImageFont.truetype(os.path.join(assets, "marlow.ttf"), 18)
    W = 2400
    sheet = Image.new("RGBA", (W, 3000), (30, 30, 34, 255))
    d = ImageDraw.Draw(sheet)

    def label(x, y, text):
        d.text((x, y), text, font=font, fill=(235, 225, 200))

    def load(name):
        return Image.open(os.path.join(assets, name))

    arena = load("map01.png")
    label(10, 5, "map01.png (1024 x 768)")
    sheet.alpha_composite(arena.convert("RGBA"), (10, 30))
    hit = load("map01_hit.png").resize((1024, 768), Image.NEAREST)
    label(1050, 5, "map01_hit.png (32 x 24, scaled 32x)")
    sheet.alpha_composite(hit.convert("RGBA"), (1050, 30))
    y = 820
    x = 10
    for name, scale in (("rex.png", 3), ("osric.png", 3)):
        img = backdrop(load(name), scale)
        label(x, y, name + " x%d" % scale)
        sheet.alpha_composite(img, (x, y + 25))
        x += img.width + 30
    zx = x
    img = backdrop(load("zombie.png"), 2)
    label(zx, y, "zombie.png x2 (look v = columns 3v..3v+2)")
    sheet.alpha_composite(img, (zx, y + 25))
    yy = y + 25 + img.height + 20
    for name in ("head.png", "power.png", "blood.png"):
        img = backdrop(load(name), 3)
        label(zx, yy, name + " x3")
        sheet.alpha_composite(img, (zx, yy + 25))
        zx += img.width + 30
    zx = x
    yy += 25 + 288 + 20
    label(zx, yy, "hearts x3: full, 3/4, 1/2, 1/4, empty, side by side")
    hx = zx
    for name in ("fullheart_small.png", "fullheart_small.png", "34heart_small.png", "24heart_small.png",
                 "14heart_small.png", "emptyheart_small.png", "emptyheart_small.png"):
        img = backdrop(load(name), 3, (40, 40, 40, 255))
        sheet.alpha_composite(img, (hx, yy + 25))
        hx += img.width
    yy += 25 + 78 + 20
    label(zx, yy, "chargebarr.png x2 (with a 60% fill behind it)")
    bar = load("chargebarr.png").convert("RGBA")
    bg = Image.new("RGBA", bar.size, (40, 40, 40, 255))
    ImageDraw.Draw(bg).rectangle([3, 3, 3 + 176 - 1, 12], fill=(255, 255, 0, 255))
    bg.alpha_composite(bar)
    sheet.alpha_composite(bg.resize((600, 32), Image.NEAREST), (zx, yy + 25))
    yy += 25 + 32 + 20
    label(zx, yy, "icon.png x3, logo.png x2")
    sheet.alpha_composite(backdrop(load("icon.png"), 3, (40, 40, 40, 255)), (zx, yy + 25))
    sheet.alpha_composite(backdrop(load("logo.png"), 2, (193, 205, 193, 255)), (zx + 120, yy + 25))
    y2 = 1780
    label(10, y2 - 25 + 0, "rex_idol.png (320 x 240)")
    sheet.alpha_composite(load("rex_idol.png").convert("RGBA"), (10, y2))
    label(360, y2 - 25, "patrocinador.jpg (600 x 450)")
    sheet.alpha_composite(load("patrocinador.jpg").convert("RGBA"), (360, y2))
    label(990, y2 - 25, "fonts: marlow.ttf (Gentium Book Basic) and arrows.ttf (\"I\" and \"F\")")
    f = ImageFont.truetype(os.path.join(assets, "marlow.ttf"), 36)
    d.text((990, y2 + 10), "Vexhollow  new game  credits", font=f, fill=(255, 229, 213))
    d.text((990, y2 + 60), "kills 12   more zombies in 4", font=ImageFont.truetype(os.path.join(assets, "marlow.ttf"), 12),
           fill=(255, 255, 255))
    arrows = ImageFont.truetype(os.path.join(assets, "arrows.ttf"), 60)
    d.text((990, y2 + 100), "I", font=arrows, fill=(255, 0, 0))
    d.text((1090, y2 + 100), "F", font=arrows, fill=(255, 0, 0))
    bottom = line_up(sheet, d, font, 10, y2 + 470)
    sheet = sheet.crop((0, 0, W, bottom + 20))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    sheet.convert("RGB").save(out, optimize=True)


if __name__ == "__main__":
    main()
