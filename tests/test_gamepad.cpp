// Gamepads, fed with joystick events through the real frame.
#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "platform/gamepad.h"
#include "keyboard.h"
#include "support.h"
#include "vexhollow.h"

namespace {

// A hat event carries the whole position of the d-pad, so one call both presses the new direction
// and lets go of the old one; SDL_HAT_CENTERED lets go of everything. The event only joins SDL's
// queue, so nothing changes until the next frame reads it.
void pushHat(int pad, Uint8 value) {
    SDL_Event e{};
    e.type = SDL_JOYHATMOTION;
    e.jhat.type = SDL_JOYHATMOTION;
    e.jhat.which = static_cast<Uint8>(pad);
    e.jhat.hat = 0;
    e.jhat.value = value;
    SDL_PushEvent(&e);
}

// Axis 0 is left (negative) to right and axis 1 up (negative) to down. The value must lie in
// -32768..32767, the range of the Sint16 it is cast to.
void pushAxis(int pad, int axis, int value) {
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.type = SDL_JOYAXISMOTION;
    e.jaxis.which = static_cast<Uint8>(pad);
    e.jaxis.axis = static_cast<Uint8>(axis);
    e.jaxis.value = static_cast<Sint16>(value);
    SDL_PushEvent(&e);
}

// A press lasts until a matching up event is pushed, so a test sends it once however many frames
// the button is to stay down.
void pushButton(int pad, int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.type = e.type;
    e.jbutton.which = static_cast<Uint8>(pad);
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

// Starts with two pads, so pad 0 drives player 1 and pad 1 player 2 unless a test sets another
// count.
class GamepadTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The tests compare pads with fixed keys such as SDLK_d, which holds only for the built-in
        // bindings.
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        setGamepadCount(2);
        identicalStart(app);
    }
    void TearDown() override {
        // The pad count is not part of the fixture, so it goes back to none for the tests that
        // follow.
        setGamepadCount(0);
        GameTest::TearDown();
    }
    // The same game again, for a second run to compare with.
    void again() {
        // Held keys are the caller's business: let go of them before the second run, or they would
        // drive it as well.
        identicalStart(app);
        setGamepadCount(gamepadCount());
    }
};

}  // namespace

// The result is the player's number, or 0 for a pad that drives nobody.
TEST(GamepadAssignment, OnePadIsPlayerTwosTwoPadsArePlayerOneAndTwo) {
    const struct {
        int padCount;
        std::vector<int> players;  // for pads 0, 1, 2
    } cases[] = {
        {0, {0, 0, 0}},
        {1, {2, 0, 0}},
        {2, {1, 2, 0}},
        {3, {1, 2, 0}},  // a third pad drives nobody
    };
    // Three pads are asked about whatever the count, so indexes past the last pad are covered: pad
    // 1 of one pad gives 0.
    for (const auto& c : cases)
        for (int pad = 0; pad < 3; ++pad)
            EXPECT_EQ(gamepadPlayer(pad, c.padCount), c.players[pad]) << c.padCount << " pads, pad " << pad;
    EXPECT_EQ(gamepadPlayer(-1, 2), 0);
}

// A pad moves and charges its player exactly as that player's keys do.
TEST_F(GamepadTest, PadsDriveTheirPlayerLikeTheirKeys) {
    // Each case runs twice from the same start, first by keys and then by pad. An empty key list
    // means that the pad events must leave the game as an idle run does.
    const struct {
        const char* what;
        int padCount;
        void (*press)();      // the pad events, pushed once
        std::vector<int> keys;  // the keys that do the same, held
    } cases[] = {
        {"two pads: d-pad right on the first is player 1's right", 2, [] { pushHat(0, SDL_HAT_RIGHT); },
         {SDLK_d}},
        {"two pads: d-pad up-left on the second is player 2's", 2, [] { pushHat(1, SDL_HAT_LEFTUP); },
         {SDLK_UP, SDLK_LEFT}},
        {"one pad: it is player 2's", 1, [] { pushHat(0, SDL_HAT_DOWN); }, {SDLK_DOWN}},
        {"stick beyond the dead zone", 2,
         [] {
             // One unit past the dead zone already counts as fully left, just as 32767 counts as
             // fully down: the result must equal two held keys, so the amount of tilt plays no
             // part.
             pushAxis(0, 0, -kStickDeadZone - 1);
             pushAxis(0, 1, 32767);
         },
         {SDLK_a, SDLK_s}},
        {"stick inside the dead zone", 2,
         [] {
             // The limit itself still belongs to the dead zone, in both directions.
             pushAxis(0, 0, kStickDeadZone);
             pushAxis(1, 1, -kStickDeadZone);
         },
         {}},
        // Triggers rest at -32768 on many pads: only the left stick moves.
        {"other axes", 2,
         [] {
             pushAxis(0, 2, -32768);
             pushAxis(1, 5, -32768);
         },
         {}},
        {"a face button charges", 2, [] { pushButton(1, 2, true); }, {SDLK_RSHIFT}},
        {"one pad: its face button charges player 2", 1, [] { pushButton(0, 0, true); }, {SDLK_RSHIFT}},
        {"shoulder buttons do nothing", 2, [] { pushButton(0, 4, true); }, {}},
        {"a third pad drives nobody", 3, [] { pushHat(2, SDL_HAT_RIGHT); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comes before again(), which reapplies whatever count is set at that moment.
        setGamepadCount(c.padCount);
        again();
        for (int key : c.keys) holdKey(key, true);
        runFrames(app, 15);
        const std::string byKeys = gameStateLine(app);
        // With the keys still held, the second run would match even if the pad did nothing.
        releaseAllKeys();

        again();
        // Pushed once for all 15 frames: the pad's last position stays in force, like a held key.
        c.press();
        runFrames(app, 15);
        EXPECT_EQ(gameStateLine(app), byKeys);
    }
}

TEST_F(GamepadTest, LettingGoOfTheStickOrTheDpadStopsThePlayer) {
    pushHat(0, SDL_HAT_RIGHT);
    runFrames(app, 5);
    const float x = app->player1.body.x;
    // Player 1 starts at x = 112, so anything above it is a move to the right.
    EXPECT_GT(x, 112);
    pushHat(0, SDL_HAT_CENTERED);
    runFrames(app, 5);
    // Exact equality is meant: a player without a direction does not glide on.
    EXPECT_EQ(app->player1.body.x, x);

    pushAxis(0, 0, 20000);
    runFrames(app, 5);
    EXPECT_GT(app->player1.body.x, x);
    const float x2 = app->player1.body.x;
    pushAxis(0, 0, 3000);  // back inside the dead zone
    runFrames(app, 5);
    EXPECT_EQ(app->player1.body.x, x2);
}

TEST_F(GamepadTest, ReleasingTheFaceButtonsAttacksLikeTheAttackKey) {
    // By keys: charge 10 frames, then let go.
    holdKey(SDLK_LALT, true);
    runFrames(app, 10);
    // Both calls are needed: the first ends the held state that charges, the second queues the
    // key-up event that sets off the attack.
    holdKey(SDLK_LALT, false);
    pushKeyEvent(SDLK_LALT, false);
    runFrames(app, 3);
    const std::string byKeys = gameStateLine(app);
    EXPECT_EQ(app->player1.body.state, kStateAttack);

    // By pad, with two face buttons: the attack comes when the last one is up.
    again();
    pushButton(0, 0, true);
    pushButton(0, 3, true);
    // Five frames with both buttons and five with one make the same 10 frames of charge as the key
    // had, and 3 more follow the release in both runs.
    runFrames(app, 5);
    pushButton(0, 0, false);
    runFrames(app, 5);
    // The first button to come up must neither attack nor lose the charge.
    EXPECT_EQ(app->player1.body.state, kStateWalk);
    EXPECT_GT(app->player1.charge, 0);
    pushButton(0, 3, false);
    runFrames(app, 3);
    EXPECT_EQ(gameStateLine(app), byKeys);
}

TEST_F(GamepadTest, StartPausesLikeEscapeAndDoesNothingInTheMenus) {
    pushHat(0, SDL_HAT_RIGHT);
    pushButton(0, kStartButton, true);
    // The events above are still only queued here, so this is the position before the pausing
    // frame.
    const float x = app->player1.body.x;
    runFrame(app);
    EXPECT_EQ(app->mode, kModePausedMenu);
    EXPECT_EQ(app->menuSelection, 0);
    EXPECT_EQ(app->player1.body.x, x);  // the pausing frame moves nobody

    pushButton(0, kStartButton, false);
    // A fresh press, from the other pad, so the menu is seen to ignore Start itself and not just a
    // button that is still down.
    pushButton(1, kStartButton, true);
    runFrame(app);
    EXPECT_EQ(app->mode, kModePausedMenu);
    EXPECT_EQ(app->menuSelection, 0);

    // A decided game: back to the main menu, as Escape does.
    again();
    app->winner = &app->player2;
    pushButton(1, kStartButton, true);
    runFrame(app);
    EXPECT_EQ(app->mode, kModeMainMenu);

    // On an Xbox pad Start is button 7; there button 9 is a stick click.
    again();
    // The Start button is set for one pad at a time. Once pad 0 uses the other number, its
    // kStartButton press must leave the game running.
    setGamepadStartButton(0, kXboxStartButton);
    pushButton(0, kStartButton, true);
    runFrame(app);
    EXPECT_EQ(app->mode, kModePlaying);
    pushButton(0, kXboxStartButton, true);
    runFrame(app);
    EXPECT_EQ(app->mode, kModePausedMenu);
}

TEST_F(GamepadTest, PadsMoveTheMenuSelectionOneStepPerPushAndConfirm) {
    app->mode = kModeMainMenu;
    app->menuSelection = 1;
    // The steps build on each other: what a pad holds at the end of one is still held in the next,
    // so their order matters. The main menu runs from 1, new game, to 3, exit.
    const struct {
        const char* what;
        void (*push)();
        int selection;
        int creditsPage;
    } steps[] = {
        {"d-pad down", [] { pushHat(0, SDL_HAT_DOWN); }, 2, 0},
        {"still held, stick down too", [] { pushAxis(0, 1, 30000); }, 2, 0},
        {"d-pad let go, stick still down", [] { pushHat(0, SDL_HAT_CENTERED); }, 2, 0},
        {"stick back", [] { pushAxis(0, 1, 0); }, 2, 0},
        {"second pad's stick down", [] { pushAxis(1, 1, 30000); }, 3, 0},
        {"down on exit", [] {
             // The stick goes back first so that the d-pad's push is a new one; the selection then
             // stays at 3 because it is the last entry, not because down was already held.
             pushAxis(1, 1, 0);
             pushHat(1, SDL_HAT_DOWN);
         }, 3, 0},
        {"up twice", [] {
             // Three events in one frame, taken in order: the d-pad moves 3 to 2, centring it ends
             // that push, and the stick moves 2 to 1.
             pushHat(0, SDL_HAT_UP);
             pushHat(0, SDL_HAT_CENTERED);
             pushAxis(0, 1, -30000);
         }, 1, 0},
        {"up on new game: the top of the main menu", [] {
             pushAxis(0, 1, 0);
             pushHat(0, SDL_HAT_UP);
         }, 1, 0},
        {"left and right do nothing", [] { pushHat(0, SDL_HAT_RIGHT); }, 1, 0},
        {"down, then a face button confirms credits", [] {
             // This pad's d-pad has been down since the exit step, so it must be centred before
             // another push counts.
             pushHat(1, SDL_HAT_CENTERED);
             pushHat(1, SDL_HAT_DOWN);
             pushButton(1, 1, true);
         }, 2, 1},
        {"a second face button is not a second press", [] { pushButton(1, 0, true); }, 2, 1},
        {"let go of both, press again: next page", [] {
             // Both buttons must be up before a press counts again; it may then come from the
             // other pad.
             pushButton(1, 1, false);
             pushButton(1, 0, false);
             pushButton(0, 2, true);
         }, 2, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.push();
        runFrame(app);
        EXPECT_EQ(app->menuSelection, s.selection);
        EXPECT_EQ(app->creditsPage, s.creditsPage);
        EXPECT_EQ(app->mode, kModeMainMenu);
    }

    // Confirming "new game" with a face button starts it.
    again();
    app->mode = kModeMainMenu;
    app->menuSelection = 1;
    pushButton(0, 0, true);
    runFrame(app);
    EXPECT_EQ(app->mode, kModePlaying);
}

TEST_F(GamepadTest, KeyboardAndPadOfOnePlayerWorkTogether) {
    // The pad adds its directions to the keys: up by key and right by pad is up-right.
    holdKey(SDLK_w, true);
    holdKey(SDLK_d, true);
    runFrames(app, 10);
    const std::string byKeys = gameStateLine(app);
    releaseAllKeys();

    again();
    holdKey(SDLK_w, true);
    pushHat(0, SDL_HAT_RIGHT);
    runFrames(app, 10);
    EXPECT_EQ(gameStateLine(app), byKeys);

    // Opposite directions from key and pad cancel, as opposite keys do.
    const float x = app->player1.body.x;
    // The pad's right is still in force, since no event has centred the hat. Key A now pulls left
    // against it, and with W let go the player stays put on both axes.
    const float y = app->player1.body.y;
    releaseAllKeys();
    holdKey(SDLK_a, true);
    runFrames(app, 5);
    EXPECT_EQ(app->player1.body.x, x);
    EXPECT_EQ(app->player1.body.y, y);
}
