// The frame of play: bodies drawn centred, animations, the idol's bar, the
// hints and the heads-up display.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "font.h"
#include "gameplay.h"
#include "render.h"
#include "resources.h"
#include "support.h"
#include "vexhollow.h"

namespace {

// Checks what the renderer puts on the screen and how animation frames advance, by reading pixels
// back and comparing them with positions or pictures worked out in the test. Bodies are drawn from
// a sheet whose pixels encode their own place, so a single pixel read from the screen tells which
// cell was copied and with what offset. Hints and the heads-up display are instead drawn a second
// time by hand on a canvas in the screen's format, and the two pictures are compared. Render calls
// draw over what is already there, so cases that compare pictures clear both surfaces first.
// Blinking depends on the clock, which the tests fix before drawing.
constexpr Uint8 kBgR = 10, kBgG = 20, kBgB = 30;

// A sheet whose every pixel tells where it came from: red and green give the
// position inside the cell (plus 128 for odd columns / columns 2 and 3), blue
// the sheet row. Fully opaque, so a blended copy is an exact copy.
struct CodedSheet {
    // Bodies only borrow a pointer to this sprite, so the sheet has to outlive the last draw that
    // uses it.
    Sprite sprite{};
    // The cell must not exceed 128 pixels and the sheet must have at most four columns, because
    // seven bits hold the position and the two top bits hold the column. The 92 and 46 pixel cells
    // used here fit.
    CodedSheet(int cell, int frameCount) {
        // The 32-pixel frame size differs from both cell sizes on purpose of the arithmetic: a
        // 92-pixel cell at x = 400 is expected at 354, which is half the cell to the left and not
        // 16 pixels.
        sprite.frameW = 32;
        sprite.frameH = 32;
        sprite.frameCount = frameCount;
        sprite.rotW = cell;
        sprite.rotH = cell;
        // The sheet has 72 rows for the full circle. The expected cells below put 90 degrees 18
        // rows down and 180 degrees 36 rows down, with the state added to that, so 90 degrees in
        // state 1 is row 19.
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, frameCount * cell, 72 * cell, 32, 0x00FF0000,
                                              0x0000FF00, 0x000000FF, 0xFF000000);
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                const int col = x / cell;
                // Example with a 92-pixel cell: sheet pixel (200, 100) lies in column 2, row 1, at
                // (16, 8) inside the cell, so red is 16, green is 8 + 128 = 136 and blue is 1.
                const Uint32 r = x % cell + 128 * (col & 1);
                const Uint32 g = y % cell + 128 * (col >> 1);
                const Uint32 b = y / cell;
                row[x] = 0xFF000000 | r << 16 | g << 8 | b;
            }
        }
        SDL_UnlockSurface(s);
        // Turns on blending by each pixel's own alpha, which is 255 throughout the sheet.
        SDL_SetAlpha(s, SDL_SRCALPHA, 255);
        sprite.sheet = s;
    }
    // The sheet owns its surface, so an object of this type must not be copied: both copies would
    // free the same surface.
    ~CodedSheet() { SDL_FreeSurface(sprite.sheet); }
};

// A position read back from the screen: the sheet column and row of the cell, then the pixel
// inside that cell.
struct CellPixel {
    int column, sheetRow, x, y;
    bool operator==(const CellPixel& o) const {
        return column == o.column && sheetRow == o.sheetRow && x == o.x && y == o.y;
    }
};

// GoogleTest uses this to print both cells when a comparison fails; without it the message would
// show raw bytes.
std::ostream& operator<<(std::ostream& os, const CellPixel& c) {
    return os << "{col " << c.column << ", row " << c.sheetRow << ", at " << c.x << "," << c.y << "}";
}

// Reverses the sheet's coding: the top bits of red and green rebuild the column, and the low seven
// bits give the position. A background pixel decodes as column 0, row 30, at 10,20, which is worth
// knowing when a failure prints that cell.
CellPixel decode(SDL_Surface* screen, int x, int y) {
    Uint8 r, g, b;
    readPixel(screen, x, y, &r, &g, &b);
    return {(r >> 7) | ((g >> 7) << 1), b, r & 127, g & 127};
}

// The background colour is also the code of pixel 10,20 in column 0 of row 30, so this test is
// meaningful only beside cells from other rows. The callers that use coded sheets draw row 0.
bool isBackground(SDL_Surface* screen, int x, int y) {
    Uint8 r, g, b;
    readPixel(screen, x, y, &r, &g, &b);
    return r == kBgR && g == kBgG && b == kBgB;
}

void clear(SDL_Surface* s) { SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, kBgR, kBgG, kBgB)); }

// A cleared surface in the screen's format, for drawing what a test expects.
SDL_Surface* expectedCanvas(SDL_Surface* screen) {
    // Taking the depth and masks from the screen lets pixels be compared as raw 32-bit values,
    // with no conversion. The caller frees the surface.
    const SDL_PixelFormat* f = screen->format;
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, f->BitsPerPixel, f->Rmask,
                                          f->Gmask, f->Bmask, f->Amask);
    clear(s);
    return s;
}

// Empty when both pictures agree pixel for pixel (alpha byte ignored).
std::string differences(SDL_Surface* a, SDL_Surface* b) {
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    // The count goes up only when the masked pixels differ, because the right side of the && is
    // not evaluated otherwise. Its old value is zero just once, so the position kept is the first
    // in row order.
    int count = 0, firstX = -1, firstY = -1;
    // Both surfaces are read through the size and masks of the first, so they must share
    // dimensions and a 32-bit layout, as the screen and an expected canvas do.
    const Uint32 rgb = a->format->Rmask | a->format->Gmask | a->format->Bmask;
    for (int y = 0; y < a->h; ++y) {
        const Uint32* ra = reinterpret_cast<const Uint32*>(static_cast<Uint8*>(a->pixels) + y * a->pitch);
        const Uint32* rb = reinterpret_cast<const Uint32*>(static_cast<Uint8*>(b->pixels) + y * b->pitch);
        for (int x = 0; x < a->w; ++x)
            if ((ra[x] & rgb) != (rb[x] & rgb) && count++ == 0) {
                firstX = x;
                firstY = y;
            }
    }
    SDL_UnlockSurface(b);
    SDL_UnlockSurface(a);
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, first at " + std::to_string(firstX) + "," +
           std::to_string(firstY);
}

// Counts exact matches only, so a pixel blended even slightly towards the background does not
// count.
int countColour(SDL_Surface* s, Uint8 r0, Uint8 g0, Uint8 b0) {
    int n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint8 r, g, b;
            readPixel(s, x, y, &r, &g, &b);
            n += r == r0 && g == g0 && b == b0;
        }
    return n;
}

void blitAt(SDL_Surface* picture, SDL_Surface* target, int x, int y) {
    // SDL takes only the position from a destination rectangle and uses the picture's own size, so
    // zero width and height are fine here.
    SDL_Rect at = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(picture, nullptr, target, &at);
}

// Game fixture that lets a test draw bodies with a coded sheet and puts the
// real sheets back afterwards.
class RenderTest : public GameTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the lines after it read the app.
        GameTest::SetUp();
        saved[0] = app->player1.body.sprite;
        saved[1] = app->player2.body.sprite;
        saved[2] = app->head.body.sprite;
        clear(app->screen);
    }
    // Sheets local to a test body are already destroyed when this runs. The old pointers go back
    // before the base tear-down, so that it does not meet a pointer to one of them.
    void TearDown() override {
        app->player1.body.sprite = saved[0];
        app->player2.body.sprite = saved[1];
        app->head.body.sprite = saved[2];
        GameTest::TearDown();
    }
    // Borrowed pointers for player 1, player 2 and the idol, in that order.
    Sprite* saved[3] = {};
};

}  // namespace

// ---- drawing a body centred ------------------------------------------------

TEST_F(RenderTest, BodyIsDrawnCentredWithTheCellOfItsStateFrameAndHeading) {
    CodedSheet tall(92, 4), small(46, 3);
    // The frame is truncated and then wrapped by the sheet's column count: 5.9 on four columns
    // gives 5, then column 1. Positions follow the same truncation: 500.9 becomes 500, and minus
    // half of 46 gives 477.
    struct Case {
        const char* what;
        Sprite* sprite;
        float x, y, angle, frame;
        int state;
        int sx, sy;          // a screen pixel to read
        CellPixel expected;  // what must be there
    } cases[] = {
        // x = 10 with a 92-pixel cell starts at -36: the left part is clipped.
        {"clipped left", &tall.sprite, 10, 300, 0, 0, 0, 0, 254, {0, 0, 36, 0}},
        {"clipped, right edge", &tall.sprite, 10, 300, 0, 0, 0, 55, 345, {0, 0, 91, 91}},
        {"row and frame", &tall.sprite, 400, 300, 90.7f, 5.9f, 1, 354, 254, {1, 19, 0, 0}},
        {"359.9 truncates to 359, cell 0", &small.sprite, 500.9f, 200.5f, 359.9f, 2.99f, 2, 477, 177, {2, 2, 0, 0}},
        // -2.5 truncates toward zero to -2, so the cell's column 2 is at x = 0.
        {"truncation toward zero", &small.sprite, 20.5f, 100, 180, 0, 0, 0, 77, {0, 36, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear(app->screen);
        Body b{};
        b.x = c.x;
        b.y = c.y;
        b.angle = c.angle;
        b.frame = c.frame;
        b.state = c.state;
        b.sprite = c.sprite;
        renderBody(app, &b);
        EXPECT_EQ(decode(app->screen, c.sx, c.sy), c.expected);
    }
    // The copy covers the cell only.
    clear(app->screen);
    // The cell at x = 10, y = 300 covers screen columns up to 55 and rows 254 to 345, so the three
    // pixels read are the first ones outside its right, top and bottom edges.
    Body b{};
    b.x = 10;
    b.y = 300;
    b.sprite = &tall.sprite;
    renderBody(app, &b);
    EXPECT_TRUE(isBackground(app->screen, 56, 300));
    EXPECT_TRUE(isBackground(app->screen, 20, 253));
    EXPECT_TRUE(isBackground(app->screen, 20, 346));
}

// ---- animations --------------------------------------------------------------

TEST_F(RenderTest, WhipAnimationShowsThirteenFramesThenWalksFromColumnZero) {
    CodedSheet sheet(92, 4);
    Player* p = &app->player1;
    p->body.sprite = &sheet.sprite;
    p->body.x = 300;
    p->body.y = 300;
    p->body.angle = 0;
    p->body.state = 1;
    p->body.frame = 0;
    p->charge = 0;
    // The columns fit a step of 0.3 taken before each draw. Ten float steps end just below 3.0,
    // which is why column 2 shows four times and the others three.
    const int columns[13] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3};
    // The screen need not be cleared between frames: the sheet is opaque and the body stays put,
    // so each draw replaces the whole cell.
    for (int i = 0; i < 13; ++i) {
        animatePlayer(app, p);
        renderPlayer(app, p);
        EXPECT_EQ(p->body.state, 1) << "frame " << i;
        EXPECT_EQ(static_cast<int>(p->body.frame), columns[i]) << "frame " << i;
        EXPECT_EQ(decode(app->screen, 254, 254), (CellPixel{columns[i], 1, 0, 0})) << "frame " << i;
    }
    // The fourteenth step takes the frame to 4.2, past the last column, and the state returns to
    // walking within the same call. Frame 4 wraps to column 0 on a four-column sheet, so the draw
    // shows row 0, column 0.
    animatePlayer(app, p);
    renderPlayer(app, p);
    EXPECT_EQ(p->body.state, 0);
    EXPECT_NEAR(p->body.frame, 4.2f, 1e-5);  // the frame keeps its value
    EXPECT_EQ(decode(app->screen, 254, 254), (CellPixel{0, 0, 0, 0})) << "already drawn walking";

    // Walking is stepped by the mover, not here.
    animatePlayer(app, p);
    EXPECT_NEAR(p->body.frame, 4.2f, 1e-5);
}

TEST_F(RenderTest, DownAnimationLoopsAndStaysDown) {
    Player* p = &app->player2;
    p->body.state = 2;
    p->body.frame = 0;
    int wraps = 0;
    float last = 0;
    for (int i = 0; i < 60; ++i) {
        animatePlayer(app, p);
        ASSERT_EQ(p->body.state, 2);
        ASSERT_LT(p->body.frame, 4.0f);
        // A frame lower than the one before can only mean a wrap, and the wrap must land on
        // exactly zero instead of carrying the excess over.
        if (p->body.frame < last) {
            EXPECT_EQ(p->body.frame, 0.0f);
            ++wraps;
        }
        last = p->body.frame;
    }
    // A loose lower bound: it shows that the animation repeats without fixing the length of the
    // loop.
    EXPECT_GE(wraps, 2);
}

TEST_F(RenderTest, IdolCyclesThroughItsColumnsEveryElevenFrames) {
    Body* h = &app->head.body;
    h->frame = 0;
    std::vector<int> columns;
    std::vector<float> frames;
    for (int i = 0; i < 40; ++i) {
        animateHead(app);
        columns.push_back(static_cast<int>(h->frame));
        frames.push_back(h->frame);
    }
    // The first recorded frame comes after a step, so the list starts partway through a cycle. The
    // search finds the first exact zero, which can be compared safely because the reset stores
    // zero itself.
    size_t reset = 0;
    while (reset < frames.size() && frames[reset] != 0.0f) ++reset;
    // Two full cycles of 11 must fit after the reset, or the reads below would run past the 40
    // recorded frames.
    ASSERT_LT(reset + 22, frames.size());
    // The zero frame and three steps of 0.3 make four showings of column 0. The tenth step stays
    // just under 3.0, so column 2 also gets four, and 4 + 3 + 4 makes 11.
    const std::vector<int> cycle = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2};
    for (size_t i = 0; i < 22; ++i) EXPECT_EQ(columns[reset + i], cycle[i % 11]) << "frame " << i;
}

TEST_F(RenderTest, ZombieWalksThroughItsLooksBlockAndWrapsToItsStart) {
    Enemy* e = &app->enemies[0];
    // Each look owns three columns starting at three times its number, so look 2 uses frames from
    // 6 up to but not including 9.
    for (int look = 0; look < 8; ++look) {
        SCOPED_TRACE(testing::Message() << "look " << look);
        *e = Enemy{};
        e->active = 1;
        e->variant = look;
        e->body.sprite = &app->enemySprite;
        e->body.frame = static_cast<float>(3 * look);
        e->body.x = 300;
        e->body.y = 300;
        int back = 0;
        // The limit of 40 ends the loop if the frame never returns to the start. In that case back
        // stays 0 and the check after the loop fails.
        for (int step = 1; step <= 40 && !back; ++step) {
            animateEnemies(app);
            ASSERT_GE(e->body.frame, 3 * look);
            ASSERT_LT(e->body.frame, 3 * look + 3);
            if (e->body.frame == 3 * look) back = step;
        }
        // The float steps of 0.1 fall short of the block end once more for
        // the first two looks.
        EXPECT_EQ(back, look < 2 ? 31 : 30);
    }
}

TEST_F(RenderTest, ZombieStatesUnderTheAnimationRule) {
    Enemy* biting = &app->enemies[3];
    Enemy* strayed = &app->enemies[10];
    Enemy* dying = &app->enemies[999];
    Enemy* freeSlot = &app->enemies[500];
    for (Enemy* e : {biting, strayed, dying, freeSlot}) {
        e->body.sprite = &app->enemySprite;
        e->body.x = 200;
        e->body.y = 300;
        e->active = 1;
    }
    // Variant 2 owns frames 6 to 9, so one step of 0.1 takes 8.95 past the end. Both the frame and
    // the biting state are then reset.
    biting->variant = 2;
    biting->body.state = 1;
    biting->body.frame = 8.95f;
    // Variant 5 owns frames 15 to 18, so frame 3 lies below its block. This covers a frame that is
    // too low, where the biting zombie covers one that is too high.
    strayed->variant = 5;
    strayed->body.state = 1;
    strayed->body.frame = 3.0f;
    dying->variant = 7;
    dying->body.state = 2;
    dying->body.frame = 22.5f;
    // An inactive slot must be skipped completely. Its frame of 7.3 is outside the block of
    // variant 0, so any handling of the slot would show.
    freeSlot->active = 0;
    freeSlot->body.state = 1;
    freeSlot->body.frame = 7.3f;

    animateEnemies(app);
    EXPECT_EQ(biting->body.state, 0) << "left its block: back to walking";
    EXPECT_EQ(biting->body.frame, 6.0f);
    EXPECT_EQ(strayed->body.state, 0);
    EXPECT_EQ(strayed->body.frame, 15.0f);
    EXPECT_EQ(dying->body.state, 2);
    EXPECT_EQ(dying->body.frame, 22.5f) << "dying frames are stepped elsewhere";
    EXPECT_EQ(freeSlot->body.state, 1);
    EXPECT_EQ(freeSlot->body.frame, 7.3f);

    // A decided game: everyone falls, and keeps falling without bound.
    app->winner = &app->player1;
    biting->body.frame = 6.0f;
    // Once there is a winner each call adds 0.3, including the call that switches the state: 6 +
    // 100 * 0.3 = 36 and 22.5 + 30 = 52.5. The tolerance absorbs the rounding of 100 float
    // additions.
    for (int i = 0; i < 100; ++i) animateEnemies(app);
    EXPECT_EQ(biting->body.state, 2);
    EXPECT_NEAR(biting->body.frame, 36.0f, 0.01);
    EXPECT_EQ(dying->body.state, 2);
    EXPECT_NEAR(dying->body.frame, 52.5f, 0.01);
    EXPECT_EQ(freeSlot->body.frame, 7.3f);
}

// ---- the idol's health bar -------------------------------------------------

TEST_F(RenderTest, IdolHealthBarShowsOnceTheIdolIsHurt) {
    app->head.body.sprite = nullptr;  // only the bar is drawn
    app->head.body.x = 300.7f;
    app->head.body.y = 400.9f;
    // The idol's position is truncated and moved by half of the 32-pixel bar: 300 - 16 = 284 and
    // 400 - 16 = 384.
    const int x = 284, y = 384;
    SDL_Surface* blank = expectedCanvas(app->screen);
    // The red width is life * 32 / 30, truncated: 29.99 gives 31.98 and so 31, while 0.5 gives
    // 0.53 and so no red. At zero life the black bar is still drawn, but at the full 30 nothing
    // is.
    struct Case {
        float life;
        int red;  // -1: no bar at all
    } cases[] = {{30, -1}, {29.99f, 31}, {15, 16}, {7.6f, 8}, {0.5f, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "life " << c.life);
        clear(app->screen);
        app->head.body.life = c.life;
        renderHead(app);
        if (c.red < 0) {
            EXPECT_EQ(differences(app->screen, blank), "");
            continue;
        }
        for (int row = y; row < y + 2; ++row)
            for (int i = 0; i < 32; ++i) {
                Uint8 r, g, b;
                readPixel(app->screen, x + i, row, &r, &g, &b);
                // The rest of the bar must be black and not background, so the bar keeps its full
                // width of 32 at any life below 30.
                if (i < c.red)
                    ASSERT_TRUE(r == 255 && g == 0 && b == 0) << "x " << i;
                else
                    ASSERT_TRUE(r == 0 && g == 0 && b == 0) << "x " << i;
            }
        // These pixels border the bar on all four sides and catch one that is too wide, too tall
        // or shifted.
        EXPECT_TRUE(isBackground(app->screen, x + 32, y));
        EXPECT_TRUE(isBackground(app->screen, x - 1, y));
        EXPECT_TRUE(isBackground(app->screen, x, y + 2));
        EXPECT_TRUE(isBackground(app->screen, x, y - 1));
    }
    SDL_FreeSurface(blank);
}

// ---- hints ------------------------------------------------------------------

TEST_F(RenderTest, HintsPointAtTheIdolOrAtTheCarriersHomeAndBlink) {
    struct Glyph {
        int x, y;
        const char* text;
        bool arrow;
    };
    // Hints show while clock / 500 is even: 101499 gives 202 and shows them, 101700 gives 203 and
    // hides them. A free idol's arrow stands 76 pixels above its truncated position. For player
    // 1's home the arrow is at y - 36, and for player 2's it also moves 76 to the left, with its
    // word left of the arrow.
    struct Case {
        const char* what;
        Uint32 clock;
        int carrier;  // 0 none, 1, 2
        int p1State, p2State;
        float headLife;
        bool winner;
        std::vector<Glyph> expected;
    };
    // Homes at (80, 600) and (940, 120), the idol at (500.6, 380.4).
    const std::vector<Case> cases = {
        {"free idol", 100000, 0, 0, 0, 30, false, {{500, 304, "I", true}, {580, 304, "HOLD", false}}},
        {"player 1 down", 100000, 0, 2, 0, 30, false, {{500, 304, "I", true}, {580, 304, "GUARD", false}}},
        {"player 2 down", 100000, 0, 0, 2, 30, false, {{500, 304, "I", true}, {580, 304, "HOLD", false}}},
        {"player 1 carries", 100400, 1, 0, 0, 30, false, {{80, 564, "I", true}, {140, 544, "DROP", false}}},
        {"player 2 carries", 101499, 2, 0, 0, 12, false, {{864, 84, "F", true}, {792, 144, "DROP", false}}},
        {"odd half-second", 100500, 0, 0, 0, 30, false, {}},
        {"odd half-second, carried", 101700, 1, 0, 0, 30, false, {}},
        {"game won", 100000, 0, 0, 0, 30, true, {}},
        {"idol destroyed", 100000, 0, 0, 0, 0, false, {}},
    };
    app->player1.homeX = 80;
    app->player1.homeY = 600;
    app->player2.homeX = 940;
    app->player2.homeY = 120;
    app->head.body.x = 500.6f;
    app->head.body.y = 380.4f;
    SDL_Surface* want = expectedCanvas(app->screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clockPin(c.clock);
        app->player1.carrying = c.carrier == 1;
        app->player2.carrying = c.carrier == 2;
        app->player1.body.state = c.p1State;
        app->player2.body.state = c.p2State;
        app->head.body.life = c.headLife;
        app->winner = c.winner ? &app->player2 : nullptr;
        // What the frame's rules note for the hints.
        app->view.clock = c.clock;
        // The carrying flags and the clock are set both on the game and in the view, so the two
        // agree for each case. Setting only one side could leave a value from the case before.
        app->view.players[0].carrying = app->player1.carrying;
        app->view.players[1].carrying = app->player2.carrying;
        app->view.player1Down = c.p1State == 2;
        clear(app->screen);
        renderHints(app);

        clear(want);
        for (const Glyph& g : c.expected) {
            // The arrow is a letter drawn with the arrow font at size 60, so the letter chooses
            // its shape. The words use the other font at size 20.
            if (g.arrow)
                text_write_raw_ttf(want, g.x, g.y, g.text, trueRed, 60, arrows_ttf, arrows_ttf_len);
            else
                text_write_raw_ttf(want, g.x, g.y, g.text, trueRed, 20, marlow_ttf, marlow_ttf_len);
        }
        EXPECT_EQ(differences(app->screen, want), "");
        if (!c.expected.empty()) {
            // Guards the comparison above: if text drawing produced nothing at all, two blank
            // pictures would still agree.
            EXPECT_GT(countColour(want, 255, 0, 0), 0);
        }
    }
    SDL_FreeSurface(want);
}

// ---- heads-up display ------------------------------------------------------

TEST_F(RenderTest, HeartsForEveryLifeAndTheLowLifeBlink) {
    App* a = app;
    SDL_Surface* F = a->heartFull;
    SDL_Surface* T = a->heartThreeQuarters;
    SDL_Surface* H = a->heartHalf;
    SDL_Surface* Q = a->heartQuarter;
    SDL_Surface* E = a->heartEmpty;
    // Whole lives give full hearts and the rest is rounded up to a quarter: 5.25 shows a quarter,
    // 5.26 a half and 5.76 a sixth full heart. With exactly 5.0 nothing is left over, so the sixth
    // heart is empty.
    struct Case {
        float life;
        std::vector<SDL_Surface*> hearts;
    } cases[] = {
        {9.0f, {F, F, F, F, F, F, F, F, F}},
        {5.6f, {F, F, F, F, F, T, E, E, E}},
        {5.25f, {F, F, F, F, F, Q, E, E, E}},
        {5.26f, {F, F, F, F, F, H, E, E, E}},
        {5.0f, {F, F, F, F, F, E, E, E, E}},
        {5.76f, {F, F, F, F, F, F, E, E, E}},
        {0.1f, {Q, E, E, E, E, E, E, E, E}},
        {3.87f, {F, F, F, F, E, E, E, E, E}},
        {3.88f, {F, F, F, F, E, E, E, E, E}},
        {0.0f, {E, E, E, E, E, E, E, E, E}},
    };
    SDL_Surface* want = expectedCanvas(app->screen);
    app->player2.body.kills = 17;
    for (const Case& c : cases)
        for (int X : {0, 650}) {
            SCOPED_TRACE(testing::Message() << "life " << c.life << " at " << X);
            Player* p = X == 0 ? &app->player1 : &app->player2;
            p->body.life = c.life;
            app->view.clock = 100500;  // an odd half-second: the low-life block is shown
            clear(app->screen);
            renderPlayerLife(app, app->screen, p, X);
            clear(want);
            text_write_raw(want, X + 35, 10, p->name, SDL_Color{255, 229, 213, 0}, 20);
            char kills[32];
            snprintf(kills, sizeof kills, "kills %d", p->body.kills);
            text_write_raw(want, X + 220, 10, kills, white, 12);
            for (int i = 0; i < 9; ++i) blitAt(c.hearts[i], want, X + 30 * (i + 1), 40);
            EXPECT_EQ(differences(app->screen, want), "");

            // Even half-seconds hide the whole block at 3.87 and below.
            app->view.clock = 101000;
            clear(app->screen);
            renderPlayerLife(app, app->screen, p, X);
            // The expected picture from the odd half-second is used again: above 3.87 it must
            // appear unchanged. The cases 3.87 and 3.88 sit on either side of the limit.
            if (c.life <= 3.87f) clear(want);
            EXPECT_EQ(differences(app->screen, want), "");
        }
    SDL_FreeSurface(want);
}

TEST_F(RenderTest, ChargeBarFillWidths) {
    // The fill is three pixels for each unit of charge and stops at 294, which 98 reaches. A
    // charge of 2 draws no fill although it would come to 6 pixels, and a negative charge draws
    // none either.
    struct Case {
        int charge, width;
    } cases[] = {{0, 0}, {2, 0}, {3, 9}, {33, 99}, {97, 291}, {98, 294}, {102, 294}, {-6, 0}};
    SDL_Surface* want = expectedCanvas(app->screen);
    for (const Case& c : cases)
        for (int X : {0, 650}) {
            SCOPED_TRACE(testing::Message() << "charge " << c.charge << " at " << X);
            app->player1.charge = c.charge;
            clear(app->screen);
            renderPlayerSpecialBar(app, app->screen, &app->player1, X);
            clear(want);
            blitAt(app->chargeBarImage, want, X + 35, 70);
            if (c.width > 0) {
                // The fill begins three pixels right of and below the corner of the bar picture,
                // inside its frame.
                SDL_Rect fill = {static_cast<Sint16>(X + 38), 73, static_cast<Uint16>(c.width), 10};
                SDL_FillRect(want, &fill, SDL_MapRGB(want->format, 255, 255, 0));
            }
            EXPECT_EQ(differences(app->screen, want), "");
        }
    SDL_FreeSurface(want);
}

TEST_F(RenderTest, CountdownToTheFirstWave) {
    // A new game at 100000: the first wave is due at 105000.
    ASSERT_EQ(app->nextWaveTime, 105000);
    // The seconds left are truncated, so one millisecond after the start 4999 becomes 4. Past the
    // due time the number stays at 0, where a plain unsigned subtraction would wrap to a huge
    // value.
    struct Case {
        Uint32 clock;
        int seconds;
    } cases[] = {{100000, 5}, {100001, 4}, {101000, 4}, {101001, 3}, {103999, 1},
                 {104001, 0}, {105000, 0}, {105999, 0}};
    SDL_Surface* want = expectedCanvas(app->screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock);
        app->view.clock = c.clock;
        clear(app->screen);
        renderSpawnCountdown(app);
        clear(want);
        text_write_raw(want, 400, 10, ("more zombies in " + std::to_string(c.seconds)).c_str(),
                       SDL_Color{255, 255, 255, 0}, 20);
        EXPECT_EQ(differences(app->screen, want), "");
    }
    SDL_FreeSurface(want);
}

TEST_F(RenderTest, EndOfGameMessages) {
    SDL_Surface* want = expectedCanvas(app->screen);
    // The winner is player 2, and the expected text holds that player's name, so a message that
    // always named player 1 would fail.
    app->winner = &app->player2;
    renderWinner(app);
    text_write_raw(want, 20, 330, "The winner is: Mr. Osric V.", white, 61);
    EXPECT_EQ(differences(app->screen, want), "");

    // The second message overlaps the place of the first, so both surfaces need clearing before it
    // is drawn.
    clear(app->screen);
    clear(want);
    renderGameOver(app);
    text_write_raw(want, 150, 330, "Draw. Game Over.", white, 61);
    EXPECT_EQ(differences(app->screen, want), "");
    EXPECT_GT(countColour(want, 255, 255, 255), 0);
    SDL_FreeSurface(want);
}

TEST_F(RenderTest, HeadsUpDisplayInAWholeFrameOfPlay) {
    clockPin(100500);
    // The fill starts at x = 38, so 150 pixels end at 187. The checks read the first and last
    // filled pixel and then the one just after.
    app->player1.charge = 50;   // 150 pixels of fill
    app->player2.charge = 102;  // full: 294
    app->player1.body.life = 2.0f;  // low life, shown on odd half-seconds
    runFrame(app);
    SDL_Surface* s = app->screen;
    auto colourAt = [s](int x, int y) {
        Uint8 r, g, b;
        readPixel(s, x, y, &r, &g, &b);
        // The bytes are promoted to int before shifting, so the result compares directly with a
        // 0xRRGGBB constant.
        return (r << 16) | (g << 8) | b;
    };
    EXPECT_EQ(colourAt(38, 73), 0xFFFF00);
    EXPECT_EQ(colourAt(38 + 149, 82), 0xFFFF00);
    EXPECT_NE(colourAt(38 + 150, 78), 0xFFFF00);
    EXPECT_EQ(colourAt(688, 73), 0xFFFF00);
    EXPECT_EQ(colourAt(688 + 293, 82), 0xFFFF00);

    // Names in their colour, the countdown in white, each in its place.
    auto count = [&colourAt](int x0, int y0, int x1, int y1, int colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += colourAt(x, y) == colour;
        return n;
    };
    // The boxes keep the pieces apart: player 1's name is counted left of x = 215 and the kills
    // from 220. The thresholds are low because only pixels in the exact text colour count.
    EXPECT_GT(count(35, 10, 215, 38, 0xFFE5D5), 20);
    EXPECT_GT(count(685, 10, 865, 38, 0xFFE5D5), 20);
    EXPECT_GT(count(400, 10, 640, 38, 0xFFFFFF), 20);
    EXPECT_GT(count(220, 10, 300, 30, 0xFFFFFF), 5);  // "kills 0"

    // The same moment on an even half-second: player 1's block is hidden.
    clockPin(101000);
    // The charge is set again so that the second frame starts from the same value, whatever the
    // first frame did to it.
    app->player1.charge = 50;
    runFrame(app);
    EXPECT_EQ(count(35, 10, 215, 38, 0xFFE5D5), 0);
    // Player 2's life is not low, so that block stays visible on the half-second that hides player
    // 1's.
    EXPECT_GT(count(685, 10, 865, 38, 0xFFE5D5), 20);
    EXPECT_EQ(colourAt(38, 73), 0xFFFF00) << "the charge bar does not blink";
}

// ---- pictures ---------------------------------------------------------------

TEST_F(RenderTest, PicturesKeptInScreenFormatDrawAsDecoded) {
    // The kept surfaces belong to the app and are only read here. Each is compared with a fresh
    // decode of the same embedded bytes, which the loop frees.
    struct Case {
        const char* name;
        SDL_Surface* kept;
        const unsigned char* bytes;
        int length;
    } cases[] = {
        {"full heart", app->heartFull, fullheart_small_png, fullheart_small_png_len},
        {"3/4 heart", app->heartThreeQuarters, __34heart_small_png, __34heart_small_png_len},
        {"1/2 heart", app->heartHalf, __24heart_small_png, __24heart_small_png_len},
        {"1/4 heart", app->heartQuarter, __14heart_small_png, __14heart_small_png_len},
        {"empty heart", app->heartEmpty, emptyheart_small_png, emptyheart_small_png_len},
        {"charge bar", app->chargeBarImage, chargebarr_png, chargebarr_png_len},
        {"logo", app->logoImage, logo_png, logo_png_len},
        {"menu picture", app->menuPicture, rex_idol_png, rex_idol_png_len},
        {"blood", app->bloodImage, blood_png, blood_png_len},
    };
    SDL_Surface* want = expectedCanvas(app->screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* decoded = loadEmbeddedImage(c.bytes, c.length, c.name);
        ASSERT_EQ(c.kept->w, decoded->w);
        ASSERT_EQ(c.kept->h, decoded->h);
        EXPECT_NE(c.kept->format->Amask, 0u) << "alpha kept";
        // Red and blue are checked because they are the channels that trade places between the
        // common pixel layouts.
        EXPECT_EQ(c.kept->format->Rmask, app->screen->format->Rmask);
        EXPECT_EQ(c.kept->format->Bmask, app->screen->format->Bmask);
        // Over a background of every shade, the two draw alike: SDL's blend
        // for the screen's own layout may round one level differently.
        for (int shade = 0; shade < 256; shade += 51) {
            SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, shade, 255 - shade, shade / 2));
            SDL_FillRect(want, nullptr, SDL_MapRGB(want->format, shade, 255 - shade, shade / 2));
            blitAt(c.kept, app->screen, 0, 0);
            blitAt(decoded, want, 0, 0);
            int worst = 0;
            // The scan covers the picture's full size from the top left corner, so the picture has
            // to fit within the screen.
            for (int y = 0; y < decoded->h; ++y)
                for (int x = 0; x < decoded->w; ++x) {
                    Uint8 r1, g1, b1, r2, g2, b2;
                    readPixel(app->screen, x, y, &r1, &g1, &b1);
                    readPixel(want, x, y, &r2, &g2, &b2);
                    // Keeps the largest difference in any channel of any pixel, so one check per
                    // shade covers the whole picture.
                    worst = std::max({worst, std::abs(r1 - r2), std::abs(g1 - g2), std::abs(b1 - b2)});
                }
            EXPECT_LE(worst, 1) << "shade " << shade;
        }
        SDL_FreeSurface(decoded);
    }
    SDL_FreeSurface(want);
}
