#!/usr/bin/python3
"""The arena's level: one character per tile, and its colour code.

Writes assets/map01_hit.png, the 32 x 24 colour-coded map the game decodes into
its tile grids. The arena picture generator reads the same grid.
"""
import os
import sys

from PIL import Image

LEVEL = [
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
    "XXXXXoXXXo......oS....XXXXXXXXXX",
    "XXXXX........oo.oS.o..XXXXXXXXXX",
    "XSSSo.....oXXXX.oS.o..XXXX..2.XX",
    "X..........XXXX....o.........SXX",
    "X..oXXo......XXXXo.o.........SXX",
    "X..XXXX......XXXXXooooXXXX...SXX",
    "X..XXXX.......XXXXooooXXXXX..XXX",
    "X..oXXo.......oXXo....XXXXX..XXX",
    "X.....o..ooo..ooooo...XXXXX..XXX",
    "X.....o..ooo..ooooo...XXXXX..XXX",
    "X.....o.........H.....SSSo.....X",
    "X.....oSSS...............o.....X",
    "XXX..XXXXX....ooooo......o.....X",
    "XXX..XXXXX....ooooo......o.....X",
    "XXX..XXXXXooooooooo......o.....X",
    "XXX..XXXXXooooooooo.oXo.XXXXX..X",
    "XXS...XXXX.....oooo.oXo.XXXXX..X",
    "XXS...........ooooo.....XXXXX..X",
    "XXS............ooooooo.oXXXXX..X",
    "XX.1..XXXX......oooooo.oXXXXX..X",
    "XXXXXXXXXX...............SSS...X",
    "XXXXXXXXXX.....................X",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
]

# Colour of each class in the hit map (the game classifies by colour tests).
COLOURS = {
    "X": (0, 0, 0),        # wall: stops walking and shots
    "o": (255, 0, 0),      # obstacle: stops walking only
    ".": (0, 0, 255),      # open ground
    "S": (0, 255, 0),      # zombie spawn cell
    "1": (247, 0, 247),    # player 1 home
    "2": (0, 255, 255),    # player 2 home
    "H": (244, 248, 12),   # where the idol starts
}

WIDTH, HEIGHT = 32, 24


def tile(tx, ty):
    return LEVEL[ty][tx]


def main():
    assert len(LEVEL) == HEIGHT and all(len(row) == WIDTH for row in LEVEL)
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "assets", "map01_hit.png")
    img = Image.new("RGBA", (WIDTH, HEIGHT))
    for ty in range(HEIGHT):
        for tx in range(WIDTH):
            img.putpixel((tx, ty), COLOURS[tile(tx, ty)] + (255,))
    img.save(out, optimize=True)


if __name__ == "__main__":
    main()
