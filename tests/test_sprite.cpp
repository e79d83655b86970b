// Pre-rotated sprite sheets: cell lookup, sheet geometry, the turned frames.
#include <SDL/SDL_rotozoom.h>

#include <cstring>
#include <vector>

#include "render.h"
#include "sprite.h"
#include "support.h"

namespace {

// Only the three numbers the lookup needs are set; source and sheet stay null, so these tests need
// no picture.
Sprite lookupSprite(int rotW, int rotH, int frameCount) {
    Sprite s{};
    s.rotW = rotW;
    s.rotH = rotH;
    s.frameCount = frameCount;
    return s;
}

// Alpha sits in the top byte, so a pixel read as one Uint32 has the form 0xAARRGGBB and shifting
// it right by 24 leaves the alpha.
SDL_Surface* argbSurface(int w, int h) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
}

Uint32 pixelAt(SDL_Surface* s, int x, int y) {
    SDL_LockSurface(s);
    // The pitch counts bytes and may include padding, so the row offset is added before the cast
    // to Uint32; x then steps in whole pixels. This fits 32-bit surfaces only, and x and y are not
    // checked.
    const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
    SDL_UnlockSurface(s);
    return p;
}

void fillArgb(SDL_Surface* s, int x, int y, int w, int h, Uint32 argb) {
    SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_FillRect(s, &r, argb);
}

}  // namespace

TEST(SpriteLookup, WorkedExamplesPickTheNearestHeading) {
    const Sprite s = lookupSprite(92, 92, 4);
    // Headings lie 15 degrees apart, 24 to a turn, and k counts them. 7 is nearer to 0 and 8
    // nearer to 15, so the cell changes between them; 353 is nearer to 360 and comes back to k 0,
    // while -8 is the heading 352 and takes k 23.
    struct Case {
        int angle;
        int k;
    } cases[] = {{0, 0},    {7, 0},   {8, 1},   {90, 6},  {180, 12}, {270, 18},
                 {352, 23}, {353, 0}, {359, 0}, {360, 0}, {-7, 0},   {-8, 23}};
    for (const Case& c : cases) {
        for (int row = 0; row < 3; ++row) {
            SDL_Rect r;
            sprite_rotated_rect(&s, row, 0, c.angle, &r);
            EXPECT_EQ(r.y, (3 * c.k + row) * 92) << "angle " << c.angle << " row " << row;
            EXPECT_EQ(r.x, 0);
            EXPECT_EQ(r.w, 92);
            EXPECT_EQ(r.h, 92);
        }
    }
    SDL_Rect r;
    sprite_rotated_rect(&s, 1, 5, 90, &r);
    EXPECT_EQ(r.x, 92);  // frame 5 of 4 wraps to column 1
    // Angle 90 is k 6, so row 1 lies in cell row 3 * 6 + 1 = 19, and 19 * 92 = 1748.
    EXPECT_EQ(r.y, 1748);
}

TEST(SpriteLookup, EveryHeadingFromMinus381UpLandsInsideTheSheet) {
    const Sprite s = lookupSprite(46, 46, 24);
    // 24 headings of 3 rows each make 72 cell rows, 3312 pixels here.
    const int sheetH = 72 * 46;
    for (int angle = -381; angle <= 1000; ++angle) {
        for (int row = 0; row < 3; ++row) {
            SDL_Rect r;
            sprite_rotated_rect(&s, row, 25, angle, &r);
            ASSERT_GE(r.y, 0) << angle;
            ASSERT_LE(r.y + r.h, sheetH) << angle;
            ASSERT_EQ(r.x, 46);
        }
    }
    SDL_Rect r;
    sprite_rotated_rect(&s, 0, 0, -381, &r);
    // Neighbouring angles are pinned to different cells: -381 to k 0 here, -382 to k 23 in the
    // next test.
    EXPECT_EQ(r.y, 0);  // (-14 mod 360) / 15 truncates to 0
}

TEST(SpriteLookup, FarOutOfRangeInputsStillPickACellInsideTheSheet) {
    // Headings in play never get there; a stray one must not read outside.
    const Sprite s = lookupSprite(46, 46, 3);
    SDL_Rect r;
    sprite_rotated_rect(&s, 2, -1, -382, &r);  // -382 is the heading 338
    // A frame of -1 counts back from the end, to the last of three columns. In C++ -1 % 3 is -1,
    // so a bare remainder would put x at -46.
    EXPECT_EQ(r.x, 2 * 46);
    // 338 is 7 degrees from 345 and 8 from 330, so k is 23; with row 2 this is cell row 71, the
    // last in the sheet.
    EXPECT_EQ(r.y, (3 * 23 + 2) * 46);
    sprite_rotated_rect(&s, 0, 0, -3600 + 90, &r);
    EXPECT_EQ(r.y, 3 * 6 * 46);
}

TEST(SpriteSheets, GeometryOfEverySheetBuiltAtStartUp) {
    App* app = testApp();
    struct Case {
        const char* name;
        const Sprite* s;
        // The sheet sizes follow from the columns before them: frames times rot wide and 72 times
        // rot high, so a player's is 4 * 92 = 368 by 72 * 92 = 6624. A new frame count or cell
        // size has to be carried into them by hand.
        int frameW, frameH, frames, rot, sheetW, sheetH;
    } cases[] = {
        {"player 1", &app->player1.sprite, 32, 96, 4, 92, 368, 6624},
        {"player 2", &app->player2.sprite, 32, 96, 4, 92, 368, 6624},
        {"zombies", &app->enemySprite, 32, 32, 24, 46, 1104, 3312},
        {"idol", &app->head.sprite, 32, 32, 3, 46, 138, 3312},
        {"special 1", &app->player1.specialSprite, 32, 32, 3, 46, 138, 3312},
        {"special 2", &app->player2.specialSprite, 32, 32, 3, 46, 138, 3312},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.s->x0, 0);
        EXPECT_EQ(c.s->y0, 0);
        EXPECT_EQ(c.s->frameW, c.frameW);
        EXPECT_EQ(c.s->frameH, c.frameH);
        EXPECT_EQ(c.s->frameCount, c.frames);
        EXPECT_EQ(c.s->rotW, c.rot);
        EXPECT_EQ(c.s->rotH, c.rot);
        ASSERT_NE(c.s->source, nullptr);
        ASSERT_NE(c.s->sheet, nullptr);
        EXPECT_EQ(c.s->sheet->w, c.sheetW);
        EXPECT_EQ(c.s->sheet->h, c.sheetH);
        EXPECT_EQ(c.s->sheet->format->BitsPerPixel, 32);
        EXPECT_NE(c.s->sheet->format->Amask, 0u);
        // Without this flag an SDL 1.2 blit does not blend, and the clear surroundings of a figure
        // would cover what lies behind it.
        EXPECT_TRUE(c.s->sheet->flags & SDL_SRCALPHA) << "cells must blend by their alpha";
    }
    // The bodies draw with the sheets built for them.
    EXPECT_EQ(app->player1.body.sprite, &app->player1.sprite);
    EXPECT_EQ(app->player2.body.sprite, &app->player2.sprite);
    EXPECT_EQ(app->head.body.sprite, &app->head.sprite);
    EXPECT_EQ(app->player1.special.sprite, &app->player1.specialSprite);
    EXPECT_EQ(app->player2.special.sprite, &app->player2.specialSprite);
    // The two specials have equal geometry, so only comparing the surfaces shows that each player
    // has a separate sheet.
    EXPECT_NE(app->player1.specialSprite.sheet, app->player2.specialSprite.sheet);
}

// A 32 x 96 source whose three rows hold a coloured mark at the bottom edge
// (where every figure faces): red in row 0, green in row 1, blue in row 2.
TEST(SpriteSheets, EachCellFacesItsHeadingAndKeepsTransparency) {
    SDL_Surface* source = argbSurface(32, 96);
    SDL_FillRect(source, nullptr, 0);
    const Uint32 marks[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // Each mark spans x 12 to 19 and y 24 to 31 of its 32 x 32 frame, so its middle lies 12 pixels
    // below the frame's centre. That is the distance probed further down.
    for (int r = 0; r < 3; ++r) fillArgb(source, 12, r * 32 + 24, 8, 8, marks[r]);

    Sprite s{};
    s.frameW = 32;
    s.frameH = 32;
    s.frameCount = 1;
    s.source = source;
    sprite_gen_rotation(&s);
    ASSERT_NE(s.sheet, nullptr);
    EXPECT_EQ(s.rotW, 46);
    EXPECT_EQ(s.sheet->w, 46);
    EXPECT_EQ(s.sheet->h, 72 * 46);

    // Heading 15k: 0 right, 90 up, 180 left, 270 down (y grows downward).
    struct Case {
        int k, dx, dy;
    } cases[] = {{0, 1, 0}, {6, 0, -1}, {12, -1, 0}, {18, 0, 1}};
    for (const Case& c : cases) {
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(testing::Message() << "k " << c.k << " row " << r);
            // 23 is half a cell. For k 6 and row 1 the centre is at 19 * 46 + 23 = 897, and the
            // facing pixel is read at y 885.
            const int cy = (3 * c.k + r) * 46 + 23;
            const Uint32 facing = pixelAt(s.sheet, 23 + 12 * c.dx, cy + 12 * c.dy);
            // The probe lands near the middle of the 8 x 8 mark, away from edges that smoothing
            // may blur, so the exact colour can be expected.
            EXPECT_EQ(facing, marks[r]);
            EXPECT_EQ(pixelAt(s.sheet, 23 - 12 * c.dx, cy - 12 * c.dy) >> 24, 0u) << "behind is clear";
            // This point is about 30 pixels from the centre and a frame's corner only about 23, so
            // no turn of the frame reaches it.
            EXPECT_EQ(pixelAt(s.sheet, 1, cy - 21) >> 24, 0u) << "corner is clear";
        }
    }

    // Built again from scratch: the old sheet is replaced, the pixels agree.
    SDL_Surface* first = SDL_ConvertSurface(s.sheet, s.sheet->format, SDL_SWSURFACE);
    sprite_gen_rotation(&s);
    ASSERT_EQ(s.sheet->h, first->h);
    SDL_LockSurface(first);
    SDL_LockSurface(s.sheet);
    bool same = true;
    for (int y = 0; y < first->h && same; ++y)
        same = memcmp(static_cast<Uint8*>(first->pixels) + y * first->pitch,
                      static_cast<Uint8*>(s.sheet->pixels) + y * s.sheet->pitch, first->w * 4) == 0;
    SDL_UnlockSurface(s.sheet);
    SDL_UnlockSurface(first);
    EXPECT_TRUE(same);
    SDL_FreeSurface(first);
    SDL_FreeSurface(s.sheet);
    SDL_FreeSurface(source);
}

// The sheet built at start-up must equal the plain build: every one of the
// 24 x frames x 3 turns from a freshly cleared scratch frame, raw copies,
// centred, later copies winning where the tall frames overlap.
TEST(SpriteSheets, MatchesTheOneTurnAtATimeBuild) {
    App* app = testApp();
    const Sprite& built = app->player1.sprite;  // tall frames: cells overlap
    const Sprite& s = built;
    SDL_Surface* sheet = argbSurface(s.frameCount * s.rotW, 72 * s.rotH);
    SDL_Surface* scratch = argbSurface(s.frameW, s.frameH);
    // With the alpha flag off, a blit copies the alpha byte too. With it on, SDL 1.2 would blend
    // and leave the scratch's alpha at 0, so the turned frames would come out invisible.
    SDL_SetAlpha(s.source, 0, 255);
    SDL_SetAlpha(scratch, 0, 255);
    // The nesting is part of the expected result: where tall frames spill into neighbouring cells
    // the later copy stays, so another loop order would give other pixels.
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < s.frameCount; ++j)
            for (int k = 0; k < 24; ++k) {
                SDL_FillRect(scratch, nullptr, 0);
                SDL_Rect from = {static_cast<Sint16>(j * s.frameW), static_cast<Sint16>(r * s.frameH),
                                 static_cast<Uint16>(s.frameW), static_cast<Uint16>(s.frameH)};
                // SDL_BlitSurface writes the clipped size back into the destination rectangle, so
                // a fresh one is made for each blit.
                SDL_Rect zero = {0, 0, 0, 0};
                SDL_BlitSurface(s.source, &from, scratch, &zero);
                // The figures face down and rotozoomSurface turns counter-clockwise, so 90 degrees
                // brings them to heading 0, right. At k 18 the full 360 degrees leave them facing
                // down, heading 270.
                SDL_Surface* t = rotozoomSurface(scratch, 90 + 15 * k, 1.0, 1);
                // With blending and the colour key both off, each pixel of the turned frame
                // replaces what is in the sheet, clear ones included.
                SDL_SetAlpha(t, 0, 0);
                SDL_SetColorKey(t, 0, 0);
                // The turned surface changes size with the angle, so it is centred in its cell.
                // One 100 wide in a 92 cell starts at 46 - 50 = -4, four pixels inside the
                // neighbour.
                SDL_Rect at = {static_cast<Sint16>(j * s.rotW + (s.rotW / 2 - t->w / 2)),
                               static_cast<Sint16>((3 * k + r) * s.rotH + (s.rotH / 2 - t->h / 2)), 0, 0};
                SDL_BlitSurface(t, nullptr, sheet, &at);
                SDL_FreeSurface(t);
            }
    // The raw bytes can only be compared if both sheets keep their channels in the same places.
    ASSERT_EQ(built.sheet->format->Amask, sheet->format->Amask);
    ASSERT_EQ(built.sheet->format->Rmask, sheet->format->Rmask);
    SDL_LockSurface(sheet);
    SDL_LockSurface(built.sheet);
    int differing = 0;
    for (int y = 0; y < sheet->h; ++y)
        if (memcmp(static_cast<Uint8*>(sheet->pixels) + y * sheet->pitch,
                   static_cast<Uint8*>(built.sheet->pixels) + y * built.sheet->pitch, sheet->w * 4) != 0)
            ++differing;
    SDL_UnlockSurface(built.sheet);
    SDL_UnlockSurface(sheet);
    EXPECT_EQ(differing, 0) << "rows of the sheet that differ";
    SDL_FreeSurface(scratch);
    SDL_FreeSurface(sheet);
}

TEST(SpriteSheetsDeathTest, ASheetTooLargeToCreateEndsTheProgram) {
    Sprite s{};
    s.frameW = 32;
    s.frameH = 2000;  // 72 cells of ~1400 rows: beyond what a surface can hold
    s.frameCount = 1;
    // EXPECT_EXIT runs the call in a child process, so its exit leaves the other tests running,
    // and matches the pattern against what the child wrote to stderr.
    EXPECT_EXIT(sprite_gen_rotation(&s), testing::ExitedWithCode(1), "^CreateRGBSurface failed: .+\n$");
}

// Drawing a cell copies only its visible part; the screen must come out
// exactly as with a copy of the whole cell, also where the screen clips it.
TEST(SpriteSheets, DrawingACellLooksLikeCopyingTheWholeCell) {
    App* app = testApp();
    SDL_Surface* screen = app->screen;
    const SDL_PixelFormat* f = screen->format;
    SDL_Surface* want = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, f->BitsPerPixel, f->Rmask,
                                             f->Gmask, f->Bmask, f->Amask);
    auto texture = [](SDL_Surface* s) {
        // 64 bands of 16 pixels cover 1024 columns, and SDL clips what lies beyond the surface.
        // The colours differ from band to band, so a pixel blended wrongly or left out is likely
        // to show.
        for (int i = 0; i < 64; ++i) {
            SDL_Rect band = {static_cast<Sint16>(i * 16), 0, 16, static_cast<Uint16>(s->h)};
            SDL_FillRect(s, &band, SDL_MapRGB(s->format, i * 4, 255 - i * 3, (i * 37) & 255));
        }
    };
    texture(screen);
    texture(want);
    const Sprite* sprites[] = {&app->enemySprite, &app->player1.sprite, &app->head.sprite,
                               &app->player2.specialSprite};
    int drawn = 0;
    // The frame counts add up to 24 + 4 + 3 + 3 = 34, which with 3 rows and 24 headings makes 2448
    // draws.
    for (const Sprite* s : sprites)
        for (int row = 0; row < 3; ++row)
            for (int frame = 0; frame < s->frameCount; ++frame)
                for (int angle = 0; angle < 360; angle += 15) {
                    SDL_Rect cell;
                    sprite_rotated_rect(s, row, frame, angle, &cell);
                    // Spread over the screen, some hanging over each edge.
                    const int x = (drawn * 97) % (kScreenW + 60) - 40;
                    const int y = (drawn * 61) % (kScreenH + 60) - 40;
                    // Cells blend over those drawn before, so both surfaces must get the same
                    // cells in the same order.
                    sprite_draw_cell(s, &cell, screen, x, y);
                    SDL_Rect from = cell;
                    SDL_Rect at = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
                    SDL_BlitSurface(s->sheet, &from, want, &at);
                    ++drawn;
                }
    SDL_LockSurface(screen);
    SDL_LockSurface(want);
    int differing = 0;
    for (int y = 0; y < screen->h; ++y)
        differing += memcmp(static_cast<Uint8*>(screen->pixels) + y * screen->pitch,
                            static_cast<Uint8*>(want->pixels) + y * want->pitch, screen->w * 4) != 0;
    SDL_UnlockSurface(want);
    SDL_UnlockSurface(screen);
    EXPECT_EQ(differing, 0) << "screen rows that differ";
    SDL_FreeSurface(want);
}

// The sheets the build rotated and packed are the ones this run's rotation
// makes, pixel for pixel and box for box, for every sheet the game draws
// (also run on sdl12-compat: tests/CMakeLists.txt).
TEST(PackedSheets, AreTheSheetsRotatedInThisRunByteForByte) {
    for (int i = 0; i < kSheetSourceCount; ++i) {
        const SheetSource& c = kSheetSources[i];
        SCOPED_TRACE(i);
        Sprite packed{};
        sprite_init(&packed, 0, 0, c.frameW, c.frameH, c.frameCount, c.bytes, *c.length);
        ASSERT_TRUE(sprite_sheet_packed(&packed)) << "the build packed this sheet";
        int packedCount = 0;
        const SDL_Rect* packedBoxes = sprite_cell_boxes(&packed, &packedCount);
        // The boxes are copied out before the second build, so the comparison does not depend on
        // that storage staying as it is.
        const std::vector<SDL_Rect> boxes(packedBoxes, packedBoxes + packedCount);

        Sprite rotated = packed;
        // The copy shares its surfaces with packed. Clearing the sheet pointer keeps the new build
        // from replacing the one still to be compared.
        rotated.sheet = nullptr;
        sprite_gen_rotation(&rotated);
        ASSERT_FALSE(sprite_sheet_packed(&rotated));
        EXPECT_TRUE(samePixels(packed.sheet, rotated.sheet));
        EXPECT_EQ(packed.sheet->format->Amask, rotated.sheet->format->Amask);
        int rotatedCount = 0;
        const SDL_Rect* rotatedBoxes = sprite_cell_boxes(&rotated, &rotatedCount);
        ASSERT_EQ(rotatedCount, packedCount);
        EXPECT_EQ(packedCount, c.frameCount * 72);
        for (int b = 0; b < rotatedCount; ++b) {
            EXPECT_EQ(boxes[b].x, rotatedBoxes[b].x) << "cell " << b;
            EXPECT_EQ(boxes[b].y, rotatedBoxes[b].y) << "cell " << b;
            EXPECT_EQ(boxes[b].w, rotatedBoxes[b].w) << "cell " << b;
            EXPECT_EQ(boxes[b].h, rotatedBoxes[b].h) << "cell " << b;
        }
        SDL_FreeSurface(packed.sheet);
        SDL_FreeSurface(rotated.sheet);
        // Both sprites point to the same source, so it is freed once.
        SDL_FreeSurface(packed.source);
    }
}

// A picture or a cut the build did not pack is rotated at start-up instead.
TEST(PackedSheets, AnUnpackedCutIsRotatedHere) {
    const SheetSource& c = kSheetSources[3];  // the head, cut one frame short
    Sprite s{};
    // The bytes are the same as the packed picture's and only the frame count differs, so
    // recognising the picture alone is not enough to use a packed sheet.
    sprite_init(&s, 0, 0, c.frameW, c.frameH, c.frameCount - 1, c.bytes, *c.length);
    EXPECT_FALSE(sprite_sheet_packed(&s));
    ASSERT_NE(s.sheet, nullptr);
    EXPECT_EQ(s.sheet->w, (c.frameCount - 1) * s.rotW);
    SDL_FreeSurface(s.sheet);
    SDL_FreeSurface(s.source);
}
