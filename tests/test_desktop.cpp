// Window or full screen, F11, and leaving the window.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "platform/desktop.h"
#include "keyboard.h"
#include "render.h"
#include "resources.h"
#include "support.h"
#include "vexhollow.h"

namespace {

// Stand-ins for SDL_WM_ToggleFullScreen: one that switches in place, as X11
// does, and one that cannot, as SDL's dummy driver.
int togglerCalls = 0;
int toggleInPlace(SDL_Surface* screen) {
    ++togglerCalls;
    screen->flags ^= SDL_FULLSCREEN;
    return 1;
}
int cannotToggle(SDL_Surface*) {
    ++togglerCalls;
    return 0;
}

void pushActive(Uint8 gain, Uint8 state) {
    SDL_Event e{};
    e.type = SDL_ACTIVEEVENT;
    e.active.type = SDL_ACTIVEEVENT;
    e.active.gain = gain;
    e.active.state = state;
    SDL_PushEvent(&e);
}

std::string caption() {
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    return std::string(title ? title : "") + "/" + (icon ? icon : "");
}

class DesktopTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        togglerCalls = 0;
        startedFull = isFullScreen(app);
    }
    void TearDown() override {
        // Leave the screen as the other tests know it.
        fullScreenToggler = cannotToggle;
        if (isFullScreen(app) != startedFull) toggleScreenMode(app);
        fullScreenToggler = SDL_WM_ToggleFullScreen;
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        for (int i = 0; i < 20; ++i) screenSettleStep();
        GameTest::TearDown();
    }
    bool startedFull = true;
};

// Puts the game where a test wants it: a menu, a credits page, or play with
// player 1 walking and charging.
struct Situation {
    const char* what;
    int mode;
    int selection;
    int creditsPage;
    bool walkAndCharge;
};
constexpr Situation kSituations[] = {
    {"main menu", kModeMainMenu, 2, 0, false},
    {"paused menu", kModePausedMenu, 0, 0, false},
    {"credits", kModeMainMenu, 3, 3, false},
    {"play", kModePlaying, 1, 0, true},
};

void enter(App* app, const Situation& s) {
    identicalStart(app);
    app->mode = s.mode;
    app->menuSelection = s.selection;
    app->creditsPage = s.creditsPage;
    if (s.walkAndCharge) {
        holdKey(SDLK_d, true);
        holdKey(SDLK_LALT, true);
    }
}

}  // namespace

TEST_F(DesktopTest, F11SwitchesModesAndTheGameGoesOnAsIfNothingHappened) {
    for (auto toggler : {toggleInPlace, cannotToggle}) {
        const bool inPlace = toggler == toggleInPlace;
        for (const Situation& s : kSituations) {
            SCOPED_TRACE(testing::Message() << s.what << (inPlace ? ", in place" : ", mode set again"));
            fullScreenToggler = toggler;
            // The run without F11.
            enter(app, s);
            runFrames(app, 20);
            const std::string before = gameStateLine(app);
            runFrames(app, 20);
            const std::string expected = gameStateLine(app);

            // The same run with F11 after 20 frames, and the releases a window
            // system sends for the keys still held.
            enter(app, s);
            runFrames(app, 20);
            EXPECT_EQ(gameStateLine(app), before);
            const bool wasFull = isFullScreen(app);
            SDL_Surface* arena = app->mapImage;
            togglerCalls = 0;
            pushKeyEvent(SDLK_F11, true);
            pushKeyEvent(SDLK_F11, false);
            if (s.walkAndCharge) {
                pushKeyEvent(SDLK_d, false);
                pushKeyEvent(SDLK_LALT, false);
            }
            runFrames(app, 20);
            EXPECT_EQ(togglerCalls, 1);
            EXPECT_NE(isFullScreen(app), wasFull);
            EXPECT_EQ(app->screen, SDL_GetVideoSurface());
            // In place nothing is rebuilt; otherwise the arena was converted.
            EXPECT_EQ(app->mapImage == arena, inPlace);
            EXPECT_EQ(caption(), "Vexhollow/Vexhollow");
            EXPECT_EQ(gameStateLine(app), expected);
            if (s.walkAndCharge) {
                EXPECT_GT(app->player1.charge, 30);
            }
            releaseAllKeys();
        }
    }
}

TEST_F(DesktopTest, AfterTheSwitchHasSettledAReleaseIsARelease) {
    fullScreenToggler = cannotToggle;
    holdKey(SDLK_LALT, true);
    pushKeyEvent(SDLK_F11, true);
    runFrames(app, 5);
    const int charged = app->player1.charge;
    ASSERT_GT(charged, 0);
    // Let go for real, still in the settling frames: the key is no longer held.
    holdKey(SDLK_LALT, false);
    pushKeyEvent(SDLK_LALT, false);
    runFrames(app, 1);
    EXPECT_EQ(app->player1.charge, 0);
    EXPECT_EQ(app->player1.body.state, kStateAttack);

    // Long after a switch, every release is taken as it comes, as always.
    runFrames(app, 30);
    holdKey(SDLK_RSHIFT, true);
    pushKeyEvent(SDLK_RSHIFT, false);
    runFrames(app, 1);
    EXPECT_EQ(app->player2.body.state, kStateAttack);
}

TEST_F(DesktopTest, F11BoundInKeysIniBelongsToThePlayer) {
    fullScreenToggler = cannotToggle;
    keybind[5] = SDLK_F11;  // player 1 attacks with F11
    const bool wasFull = isFullScreen(app);
    holdKey(SDLK_F11, true);
    pushKeyEvent(SDLK_F11, true);
    runFrames(app, 5);
    EXPECT_EQ(togglerCalls, 0);
    EXPECT_EQ(isFullScreen(app), wasFull);
    EXPECT_GT(app->player1.charge, 0);
    holdKey(SDLK_F11, false);
    pushKeyEvent(SDLK_F11, false);
    runFrames(app, 1);
    EXPECT_EQ(app->player1.body.state, kStateAttack);
    EXPECT_EQ(app->player1.charge, 0);
}

// The colours of every pixel alike. (The fourth byte of a 32-bit pixel on a
// screen without alpha is never shown: sdl12-compat fills it as it likes.)
bool sameColours(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            Uint8 r0, g0, b0, r1, g1, b1;
            readPixel(a, x, y, &r0, &g0, &b0);
            readPixel(b, x, y, &r1, &g1, &b1);
            if (r0 != r1 || g0 != g1 || b0 != b1) return false;
        }
    return true;
}

// Setting the mode again may give a screen of another pixel format: every
// picture is converted to it, the arena keeps the blood of this game, and the
// next game shows the clean arena in the new format.
TEST_F(DesktopTest, PicturesAreConvertedToANewScreenFormatKeepingTheirPixels) {
    Sprite* zombies = &app->enemySprite;
    SDL_Surface* sheet = zombies->sheet;

    for (int bpp : {16, 32}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits per pixel");
        // A splat of this game's blood, painted in.
        app->blood.splats[0] = BloodSplat{484, 384, 0, 0, 1};
        app->blood.total = 1;
        showArena(app);
        Uint8 bloodR, bloodG, bloodB;
        readPixel(app->mapImage, 500, 400, &bloodR, &bloodG, &bloodB);
        app->screen = SDL_SetVideoMode(kScreenW, kScreenH, bpp, SDL_SWSURFACE);
        ASSERT_NE(app->screen, nullptr);
        refitDisplaySurfaces(app);
        EXPECT_EQ(app->mapImage->format->BitsPerPixel, bpp);
        EXPECT_EQ(app->sponsorImage->format->BitsPerPixel, bpp);
        Uint8 r, g, b;
        readPixel(app->mapImage, 500, 400, &r, &g, &b);
        EXPECT_NEAR(r, bloodR, 8);
        EXPECT_NEAR(g, bloodG, 8);
        EXPECT_NEAR(b, bloodB, 8);
        // Pictures with an alpha channel keep it, and their blending.
        for (SDL_Surface* picture : {app->bloodImage, app->heartFull, app->logoImage, app->chargeBarImage}) {
            EXPECT_NE(picture->format->Amask, 0u);
            EXPECT_TRUE(picture->flags & SDL_SRCALPHA);
        }
        // The sheets are already in the alpha format of any screen.
        EXPECT_EQ(zombies->sheet, sheet);

        // And a frame of play shows the splat on the new screen.
        runFrame(app);
        readPixel(app->screen, 500, 400, &r, &g, &b);
        EXPECT_NEAR(r, bloodR, 8);
        EXPECT_NEAR(g, bloodG, 8);

        // A new game on this screen shows the clean arena as a fresh decode for it would.
        SDL_Surface* fresh = toDisplayFormat(loadEmbeddedImage(map01_png, map01_png_len, "map01_png"));
        gameInit(app);
        showArena(app);
        EXPECT_TRUE(sameColours(app->mapImage, fresh));
        SDL_FreeSurface(fresh);
    }
    app->screen = openScreen(startedFull ? ScreenMode::FullScreen : ScreenMode::Windowed);
    refitDisplaySurfaces(app);
}

TEST_F(DesktopTest, LeavingTheWindowInPlayPausesExactlyAsEscape) {
    const struct {
        const char* what;
        int mode;
        bool decided;
        std::vector<std::pair<Uint8, Uint8>> events;  // gain, state
        int expectedMode;
        int expectedSelection;
    } cases[] = {
        {"keyboard focus lost", kModePlaying, false, {{0, SDL_APPINPUTFOCUS}}, kModePausedMenu, 0},
        {"minimised", kModePlaying, false, {{0, SDL_APPACTIVE}}, kModePausedMenu, 0},
        {"both at once", kModePlaying, false, {{0, SDL_APPACTIVE | SDL_APPINPUTFOCUS}}, kModePausedMenu, 0},
        {"decided game", kModePlaying, true, {{0, SDL_APPINPUTFOCUS}}, kModeMainMenu, 1},
        {"only the mouse left", kModePlaying, false, {{0, SDL_APPMOUSEFOCUS}}, kModePlaying, 1},
        {"back within the frame", kModePlaying, false, {{0, SDL_APPINPUTFOCUS}, {1, SDL_APPINPUTFOCUS}},
         kModePlaying, 1},
        {"focus gained", kModePlaying, false, {{1, SDL_APPINPUTFOCUS}}, kModePlaying, 1},
        {"in the main menu", kModeMainMenu, false, {{0, SDL_APPINPUTFOCUS}}, kModeMainMenu, 1},
        {"in the paused menu", kModePausedMenu, false, {{0, SDL_APPINPUTFOCUS}}, kModePausedMenu, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshGame(app);
        app->mode = c.mode;
        if (c.decided) app->winner = &app->player1;
        holdKey(SDLK_d, true);
        const float x = app->player1.body.x;
        for (const auto& [gain, state] : c.events) pushActive(gain, state);
        runFrame(app);
        EXPECT_EQ(app->mode, c.expectedMode);
        EXPECT_EQ(app->menuSelection, c.expectedSelection);
        // As with Escape, the frame that pauses moves nobody.
        if (c.expectedMode != kModePlaying) {
            EXPECT_EQ(app->player1.body.x, x);
        }
        releaseAllKeys();
    }
}

TEST_F(DesktopTest, FocusLostWhileTheSwitchSettlesDoesNotPause) {
    fullScreenToggler = cannotToggle;
    pushKeyEvent(SDLK_F11, true);
    runFrame(app);
    pushActive(0, SDL_APPINPUTFOCUS);
    runFrame(app);
    EXPECT_EQ(app->mode, kModePlaying);
    for (int i = 0; i < 20; ++i) runFrame(app);
    pushActive(0, SDL_APPINPUTFOCUS);
    runFrame(app);
    EXPECT_EQ(app->mode, kModePausedMenu);
}
