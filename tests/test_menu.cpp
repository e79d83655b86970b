/*
 * Drives the menus by putting the game into a chosen mode, selection and credits page, feeding it
 * keys, and checking the resulting state or the exact pixels on the screen surface. Keys take two
 * routes: straight into bindMenuKeys, or queued as events that runFrame handles along with
 * drawing. Drawing tests swap solid blocks of colour into the game's image slots so that a
 * picture's place and size can be counted in pixels. Key bindings are global, so the fixture
 * resets them before and after each test.
 */
#include <cstring>

#include "config.h"
#include "keyboard.h"
#include "menu.h"
#include "support.h"
#include "vexhollow.h"

namespace {

struct Rgb {
    Uint8 r, g, b;
    // Exact on all three channels, with no tolerance. EXPECT_EQ and countColour both rely on it,
    // so a pixel blended even slightly away from a colour does not count as that colour.
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
const Rgb kBackground = {193, 205, 193};
const Rgb kBlack = {0, 0, 0};
const Rgb kRed = {170, 85, 0};
const Rgb kGrey = {64, 64, 64};

Rgb pixel(SDL_Surface* s, int x, int y) {
    Rgb c{};
    readPixel(s, x, y, &c.r, &c.g, &c.b);
    return c;
}

// Pixels of exactly one colour inside [x0, x1) x [y0, y1).
int countColour(SDL_Surface* s, int x0, int y0, int x1, int y1, Rgb colour) {
    int n = 0;
    // The upper bounds are exclusive and nothing is clipped, so callers keep the rectangle inside
    // the surface. Each matching pixel adds one through the bool-to-int conversion.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pixel(s, x, y) == colour;
    return n;
}

// A solid picture standing in for one of the menu's images while a test runs.
class StandIn {
public:
    // slot is a reference to the game's own pointer, so assigning slot_ changes what the menu
    // draws. saved_ takes the old pointer in the initialiser list, before the body overwrites it.
    StandIn(SDL_Surface*& slot, int w, int h, Rgb colour) : slot_(slot), saved_(slot) {
        mine_ = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xff0000, 0xff00, 0xff, 0);
        SDL_FillRect(mine_, nullptr, SDL_MapRGB(mine_->format, colour.r, colour.g, colour.b));
        slot_ = mine_;
    }
    // The old picture goes back first, so the game's pointer does not refer to a freed surface.
    // Only the surface made here is freed; the saved one still belongs to the game.
    ~StandIn() {
        slot_ = saved_;
        SDL_FreeSurface(mine_);
    }

private:
    SDL_Surface*& slot_;
    SDL_Surface* saved_;
    SDL_Surface* mine_;
};

// SDL copies the event into its queue, so the local may go out of scope. Nothing happens until the
// next runFrame handles the queue.
void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// The menus over a fresh game, with the built-in keys.
class MenuTest : public GameTest {
protected:
    // The base set-up comes first because it prepares the game, and the mode is set on top of
    // that. Tests that do not set menuSelection start from what the fresh game left there.
    void SetUp() override {
        GameTest::SetUp();
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        app->mode = kModeMainMenu;
    }
    // WhichKeysMoveAndConfirm rewrites eight entries of the global table; without this, those keys
    // would leak into tests of other fixtures in the same run.
    void TearDown() override {
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        GameTest::TearDown();
    }
    // One frame with these key presses (down and up) queued.
    void frameWithPresses(std::initializer_list<int> keys) {
        // All presses are queued before the single frame, so {Down, Down, Down} has to move three
        // steps in one runFrame. The release after each press makes the next one a fresh press.
        for (int key : keys) {
            pushKeyEvent(key, true);
            pushKeyEvent(key, false);
        }
        runFrame(app);
    }
};

}  // namespace

// The items are 0 resume, 1 new game, 2 credits and 3 exit. The selection is held to 1..3 on the
// main menu and 0..3 on the paused menu.
TEST_F(MenuTest, SelectionMovesWithinEachMenuWithoutWrapping) {
    const struct {
        int mode;
        int from;
        int key;
        int to;
    } cases[] = {
        {kModeMainMenu, 1, SDLK_UP, 1},      // "resume" is not on the main menu
        {kModeMainMenu, 2, SDLK_UP, 1},
        {kModeMainMenu, 1, SDLK_DOWN, 2},
        {kModeMainMenu, 3, SDLK_DOWN, 3},    // no wrap below "exit"
        {kModeMainMenu, 0, SDLK_DOWN, 1},
        {kModePausedMenu, 1, SDLK_UP, 0},
        {kModePausedMenu, 0, SDLK_UP, 0},    // no wrap above "resume"
        {kModePausedMenu, 0, SDLK_DOWN, 1},
        {kModePausedMenu, 3, SDLK_DOWN, 3},
        {kModePausedMenu, 2, SDLK_w, 1},     // player 1 up
        {kModePausedMenu, 2, SDLK_s, 3},     // player 1 down
        {kModeMainMenu, 3, SDLK_UP, 2},      // player 2 up is the cursor key too
    };
    for (const auto& c : cases) {
        app->mode = c.mode;
        app->menuSelection = c.from;
        bindMenuKeys(app, c.key);
        EXPECT_EQ(app->menuSelection, c.to) << "mode " << c.mode << " from " << c.from << " key " << c.key;
        EXPECT_EQ(app->mode, c.mode);
    }
}

// Cursor keys, Return and Space act whatever the bindings; of the players' keys
// only up, down and attack act. Watched on credits page 1, where confirming
// only turns the page.
TEST_F(MenuTest, WhichKeysMoveAndConfirm) {
    // Slots 1, 2 and 5 are player 1's up, down and attack, and 7, 8 and 11 are player 2's; 0 and 6
    // are the start keys. The left and right slots keep their built-in keys.
    keybind[1] = SDLK_i;   keybind[2] = SDLK_k;  keybind[5] = SDLK_f;  keybind[0] = SDLK_p;
    keybind[7] = SDLK_KP8; keybind[8] = SDLK_KP2; keybind[11] = SDLK_KP0; keybind[6] = SDLK_KP5;
    enum Effect { kNone, kUp, kDown, kConfirm };
    const struct {
        int key;
        Effect effect;
    } cases[] = {
        {SDLK_UP, kUp}, {SDLK_DOWN, kDown}, {SDLK_RETURN, kConfirm}, {SDLK_SPACE, kConfirm},
        {SDLK_i, kUp}, {SDLK_k, kDown}, {SDLK_f, kConfirm},
        {SDLK_KP8, kUp}, {SDLK_KP2, kDown}, {SDLK_KP0, kConfirm},
        {SDLK_w, kNone}, {SDLK_s, kNone}, {SDLK_LALT, kNone}, {SDLK_RSHIFT, kNone},  // unbound now
        {SDLK_p, kNone}, {SDLK_KP5, kNone}, {SDLK_ESCAPE, kNone},                    // start keys
        {SDLK_a, kNone}, {SDLK_LEFT, kNone}, {SDLK_RIGHT, kNone}, {SDLK_KP_ENTER, kNone},
    };
    for (const auto& c : cases) {
        // State is set afresh for each key so that every effect shows. Selection 2 has room both
        // ways, giving 1 for up and 3 for down, while a confirm turns page 1 into page 2 and
        // leaves the selection alone.
        app->mode = kModePausedMenu;
        app->menuSelection = 2;
        app->creditsPage = 1;
        bindMenuKeys(app, c.key);
        EXPECT_EQ(app->menuSelection, c.effect == kUp ? 1 : c.effect == kDown ? 3 : 2) << "key " << c.key;
        EXPECT_EQ(app->creditsPage, c.effect == kConfirm ? 2 : 1) << "key " << c.key;
        EXPECT_EQ(app->mode, kModePausedMenu);
    }
}

TEST_F(MenuTest, ConfirmCarriesOutEachItem) {
    // Resume: the paused game goes on unchanged.
    app->mode = kModePausedMenu;
    app->menuSelection = 0;
    app->player1.body.kills = 5;
    bindMenuKeys(app, SDLK_RETURN);
    EXPECT_EQ(app->mode, kModePlaying);
    EXPECT_EQ(app->player1.body.kills, 5);

    // New game from the paused menu throws the paused one away.
    app->mode = kModePausedMenu;
    app->menuSelection = 1;
    // Moves the clock on so that the new game's start time can be told apart from that of the game
    // being thrown away.
    clockAdvance(7000);
    bindMenuKeys(app, SDLK_SPACE);
    EXPECT_EQ(app->mode, kModePlaying);
    EXPECT_EQ(app->player1.body.kills, 0);
    EXPECT_EQ(app->gameStartTime, static_cast<int>(gameTicks()));
    EXPECT_EQ(app->menuSelection, 1);

    // Credits: page 1 over whichever menu was showing.
    for (int mode : {kModeMainMenu, kModePausedMenu}) {
        app->mode = mode;
        app->menuSelection = 2;
        // Left Alt here and Right Shift below are built-in attack keys, which confirm just as
        // Return does.
        bindMenuKeys(app, SDLK_LALT);
        EXPECT_EQ(app->creditsPage, 1);
        EXPECT_EQ(app->mode, mode);
        // An open credits page would take the next confirm as a page turn, and the next menu item
        // would not be carried out.
        app->creditsPage = 0;
    }

    // Exit.
    app->mode = kModeMainMenu;
    app->menuSelection = 3;
    bindMenuKeys(app, SDLK_RSHIFT);
    EXPECT_EQ(app->mode, kModeQuit);

    // Anything else only clears the credits page.
    app->mode = kModeMainMenu;
    app->creditsPage = 3;
    // Called directly because the keys cannot move the selection past 3.
    chooseMenu(app, 7);
    EXPECT_EQ(app->mode, kModeMainMenu);
    EXPECT_EQ(app->creditsPage, 0);
}

TEST_F(MenuTest, CreditsTurnFourPagesThenReturnToTheSameMenu) {
    for (int mode : {kModeMainMenu, kModePausedMenu}) {
        app->mode = mode;
        app->menuSelection = 2;
        bindMenuKeys(app, SDLK_RETURN);
        // The Return above opened page 1. Each pass checks a page and then confirms, so the fourth
        // confirm in the loop leaves page 4 and brings the page back to 0.
        for (int page = 1; page <= 4; ++page) {
            EXPECT_EQ(app->creditsPage, page);
            bindMenuKeys(app, SDLK_RETURN);
        }
        EXPECT_EQ(app->creditsPage, 0);
        EXPECT_EQ(app->mode, mode);
        EXPECT_EQ(app->menuSelection, 2);
    }
}

TEST_F(MenuTest, UpAndDownOnACreditsPageMoveTheHiddenSelection) {
    app->mode = kModeMainMenu;
    app->menuSelection = 2;
    app->creditsPage = 3;
    bindMenuKeys(app, SDLK_DOWN);
    EXPECT_EQ(app->menuSelection, 3);
    // Three presses from 3 give 2, 1 and 1: the last one meets the main menu's upper limit.
    bindMenuKeys(app, SDLK_UP);
    bindMenuKeys(app, SDLK_UP);
    bindMenuKeys(app, SDLK_UP);
    EXPECT_EQ(app->menuSelection, 1);
    EXPECT_EQ(app->creditsPage, 3);
    // The first confirm turns page 3 to 4 and the second closes the credits. "New game" is
    // selected by now, so a confirm that leaked through would show as a change of mode.
    bindMenuKeys(app, SDLK_RETURN);
    bindMenuKeys(app, SDLK_RETURN);
    EXPECT_EQ(app->creditsPage, 0);
    EXPECT_EQ(app->mode, kModeMainMenu);  // leaving the credits confirms nothing
    EXPECT_EQ(app->menuSelection, 1);
}

TEST_F(MenuTest, AHeldKeyMovesTheSelectionOneStepPerPress) {
    // The key is both held and sent as one press event. Ten frames must still give a single step,
    // from 1 to 2, so the selection has to follow press events and not the held state.
    holdKey(SDLK_DOWN, true);
    pushKeyEvent(SDLK_DOWN, true);
    for (int i = 0; i < 10; ++i) runFrame(app);
    EXPECT_EQ(app->menuSelection, 2);
    pushKeyEvent(SDLK_DOWN, false);
    holdKey(SDLK_DOWN, false);
    frameWithPresses({SDLK_DOWN});
    EXPECT_EQ(app->menuSelection, 3);
}

TEST_F(MenuTest, MenuIsDrawnWithItsPicturesAndHighlight) {
    // Colours that none of the menu's own constants use, so counting them finds the pictures
    // alone.
    StandIn picture(app->menuPicture, 320, 240, {10, 200, 30});
    StandIn logo(app->logoImage, 70, 70, {20, 40, 220});
    app->mode = kModeMainMenu;
    app->menuSelection = 2;
    renderMenu(app);
    SDL_Surface* s = app->screen;
    EXPECT_EQ(pixel(s, 5, 5), kBackground);
    EXPECT_EQ(pixel(s, 1019, 300), kBackground);
    // The idol picture fills (600, 450) to (919, 689) and nothing around it.
    EXPECT_EQ(pixel(s, 600, 450), (Rgb{10, 200, 30}));
    EXPECT_EQ(pixel(s, 919, 689), (Rgb{10, 200, 30}));
    // The counted area reaches about ten pixels beyond the picture on each side. A total of
    // exactly 320 * 240 therefore means a full picture with no spill into that margin.
    EXPECT_EQ(countColour(s, 590, 440, 930, 700, {10, 200, 30}), 320 * 240);
    EXPECT_EQ(pixel(s, 450, 650), (Rgb{20, 40, 220}));
    EXPECT_EQ(countColour(s, 440, 640, 530, 730, {20, 40, 220}), 70 * 70);

    // Title and footer in black; the selected item black, the others red.
    EXPECT_GT(countColour(s, 200, 50, 900, 150, kBlack), 0);
    EXPECT_GT(countColour(s, 380, 720, 1024, 768, kBlack), 0);
    const struct {
        int y;
        Rgb shown;
    } items[] = {{350, kRed}, {450, kBlack}, {550, kRed}};
    for (const auto& item : items) {
        // Items lie 100 pixels apart and each band is 70 high, so a band takes in one item.
        // Finding none of the other colour shows that the highlight sits on the selected item
        // only.
        const Rgb other = item.shown == kRed ? kBlack : kRed;
        EXPECT_GT(countColour(s, 100, item.y, 560, item.y + 70, item.shown), 0) << "item at " << item.y;
        EXPECT_EQ(countColour(s, 100, item.y, 560, item.y + 70, other), 0) << "item at " << item.y;
    }
    // No "resume" on the main menu.
    EXPECT_EQ(countColour(s, 100, 200, 560, 270, kRed) + countColour(s, 100, 200, 560, 270, kBlack), 0);

    app->mode = kModePausedMenu;
    // With "resume" selected, the band at 200 that was empty on the main menu must now hold black,
    // and "new game" at 350 must turn red.
    app->menuSelection = 0;
    renderMenu(app);
    EXPECT_GT(countColour(s, 100, 200, 560, 270, kBlack), 0);
    EXPECT_EQ(countColour(s, 100, 350, 560, 420, kBlack), 0);
    EXPECT_GT(countColour(s, 100, 350, 560, 420, kRed), 0);
}

TEST_F(MenuTest, EachCreditsPageShowsItsLinesWhereAndHowTheyBelong) {
    struct Line {
        int x, y, size;
        Rgb colour;
    };
    const std::vector<std::vector<Line>> pages = {
        {{100, 160, 36, kRed}, {100, 200, 20, kBlack}, {100, 240, 20, kBlack}, {100, 280, 20, kBlack},
         {100, 320, 36, kRed}, {100, 360, 20, kRed}, {100, 400, 20, kBlack}, {100, 440, 20, kRed},
         {100, 470, 20, kBlack}, {100, 500, 20, kRed}, {100, 530, 20, kBlack}, {100, 575, 20, kBlack},
         {100, 600, 36, kRed}, {100, 640, 20, kRed}, {100, 670, 20, kBlack}},
        {{100, 180, 36, kRed}, {100, 230, 20, kRed}, {100, 260, 20, kBlack}, {100, 290, 36, kRed},
         {100, 340, 20, kRed}, {100, 370, 20, kBlack}, {100, 400, 20, kRed}, {100, 430, 20, kBlack},
         {100, 460, 20, kRed}, {100, 490, 20, kBlack}, {100, 520, 20, kRed}, {100, 550, 20, kBlack},
         {100, 580, 20, kRed}, {100, 610, 20, kBlack}, {100, 630, 20, kRed}, {100, 650, 20, kBlack}},
        {{100, 180, 36, kRed}, {100, 230, 20, kBlack}, {100, 260, 20, kBlack}, {100, 290, 20, kBlack}},
        {{130, 170, 20, kBlack}, {220, 210, 20, kBlack}},
    };
    StandIn sponsor(app->sponsorImage, 600, 450, {90, 30, 150});
    SDL_Surface* s = app->screen;
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        app->creditsPage = page;
        renderCredits(app);
        EXPECT_EQ(pixel(s, 5, 5), kBackground);
        EXPECT_GT(countColour(s, 300, 25, 1024, 125, kBlack), 0);  // "Credits"
        // Lines can be as little as 20 pixels apart in alternating colours, as at 610, 630 and 650
        // on page 2, so only the middle half is examined. For the line at 630 that is rows 635 to
        // 644, clear of where its neighbours start.
        for (const Line& line : pages[page - 1]) {
            // The middle band of each line holds its colour and only that;
            // text never starts left of its x.
            const int top = line.y + line.size / 4, bottom = line.y + line.size * 3 / 4;
            const Rgb other = line.colour == kRed ? kBlack : kRed;
            EXPECT_GT(countColour(s, line.x, top, 1024, bottom, line.colour), 0) << "line at " << line.y;
            EXPECT_EQ(countColour(s, 0, top, 1024, bottom, other), 0) << "line at " << line.y;
            EXPECT_EQ(countColour(s, 0, top, line.x, bottom, line.colour), 0) << "line at " << line.y;
        }
        // Counted over the whole screen, so the sponsor picture must be complete on page 4 and
        // leave no pixel on pages 1 to 3.
        const int pictureArea = countColour(s, 0, 0, 1024, 768, {90, 30, 150});
        EXPECT_EQ(pictureArea, page == 4 ? 600 * 450 : 0);
    }
    // The surface still holds page 4 after the loop. These are opposite corners of the picture:
    // 220 + 600 - 1 = 819 and 250 + 450 - 1 = 699.
    EXPECT_EQ(pixel(s, 220, 250), (Rgb{90, 30, 150}));
    EXPECT_EQ(pixel(s, 819, 699), (Rgb{90, 30, 150}));
}

TEST_F(MenuTest, WindowCloseEndsTheLoopAfterAGreyFrame) {
    pushQuit();
    // The close event has to be handled before drawing within this one frame; otherwise the main
    // menu's background would show in place of grey.
    runFrame(app);
    EXPECT_EQ(app->mode, kModeQuit);
    EXPECT_EQ(pixel(app->screen, 5, 5), kGrey);  // mode 6 draws nothing over the fill

    // Over a credits page the page is still drawn in that last frame.
    app->mode = kModePausedMenu;
    app->creditsPage = 2;
    pushQuit();
    runFrame(app);
    EXPECT_EQ(app->mode, kModeQuit);
    EXPECT_EQ(pixel(app->screen, 5, 5), kBackground);
}

// A whole session driven frame by frame the way a player would press through it.
TEST_F(MenuTest, ScriptedSessionFromMenuThroughCreditsAndPlayToExit) {
    app->mode = kModeMainMenu;
    app->menuSelection = 1;
    app->creditsPage = 0;
    runFrame(app);
    EXPECT_EQ(pixel(app->screen, 5, 5), kBackground);

    frameWithPresses({SDLK_DOWN});
    EXPECT_EQ(app->menuSelection, 2);
    // The first Return opens page 1 and the next three turn to page 4, one page a frame. The
    // fifth, after the loop, closes the credits.
    for (int page = 1; page <= 4; ++page) {
        frameWithPresses({SDLK_RETURN});
        EXPECT_EQ(app->creditsPage, page);
        EXPECT_EQ(app->mode, kModeMainMenu);
    }
    frameWithPresses({SDLK_RETURN});
    EXPECT_EQ(app->creditsPage, 0);
    EXPECT_EQ(app->mode, kModeMainMenu);

    frameWithPresses({SDLK_UP});
    EXPECT_EQ(app->menuSelection, 1);
    // The clock is pinned and moves only when told to, so the start time can be compared exactly
    // with gameTicks() after the frame.
    clockAdvance(1000);
    frameWithPresses({SDLK_SPACE});
    EXPECT_EQ(app->mode, kModePlaying);
    EXPECT_EQ(app->gameStartTime, static_cast<int>(gameTicks()));
    for (int i = 0; i < 5; ++i) runFrame(app);

    frameWithPresses({SDLK_ESCAPE});
    EXPECT_EQ(app->mode, kModePausedMenu);
    // Pausing must land on "resume", which is why a bare Return in the next frame goes back to the
    // game.
    EXPECT_EQ(app->menuSelection, 0);
    frameWithPresses({SDLK_RETURN});
    EXPECT_EQ(app->mode, kModePlaying);
    runFrame(app);

    frameWithPresses({SDLK_ESCAPE});
    EXPECT_EQ(app->mode, kModePausedMenu);
    // Three presses in one frame take the selection from 0 to 3, so the frame has to handle every
    // queued press and not just the first.
    frameWithPresses({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN});
    EXPECT_EQ(app->menuSelection, 3);
    frameWithPresses({SDLK_RETURN});
    EXPECT_EQ(app->mode, kModeQuit);  // the game loop stops here
}

TEST_F(MenuTest, LeavingADecidedGameLandsOnNewGameAndConfirmStartsAfresh) {
    app->mode = kModePlaying;
    // Set by hand instead of playing a match out. With a winner decided, Escape must lead to the
    // main menu and not the paused one, so "resume" is out of reach and Up stays on 1.
    app->winner = &app->player1;
    frameWithPresses({SDLK_ESCAPE});
    EXPECT_EQ(app->mode, kModeMainMenu);
    EXPECT_EQ(app->menuSelection, 1);
    frameWithPresses({SDLK_UP});
    EXPECT_EQ(app->menuSelection, 1);
    frameWithPresses({SDLK_RETURN});
    EXPECT_EQ(app->mode, kModePlaying);
    // The new game must clear the winner, or the next Escape would again be treated as leaving a
    // decided game.
    EXPECT_EQ(app->winner, nullptr);
}
