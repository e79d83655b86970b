/*
 * Feeds queued events and held keys to bindKeyboard and checks which game actions come out, in
 * which order, and how the mode, the menu selection and the credits page change. Events are
 * handled first, in queue order; held keys are polled after them, and only if the game is then in
 * play. Most tests replace the keyActions table with recorders that write to one shared list,
 * which has to be cleared before each comparison. The last tests keep the real actions and look at
 * the players instead.
 */
#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "keyboard.h"
#include "support.h"

namespace {

// Every game action the keys set off, in the order they came.
std::vector<std::string> calls;

// Players are told apart by address, so a pointer to neither of the two shows up as "?" in the
// compared text.
std::string who(App* app, Player* p) {
    return p == &app->player1 ? "p1" : p == &app->player2 ? "p2" : "?";
}

// The recorders leave the game untouched, so a recorded attack or charge cannot influence a later
// check.
void recordAttack(App* app, Player* p) { calls.push_back("attack " + who(app, p)); }
void recordCharge(App* app, Player* p) { calls.push_back("charge " + who(app, p)); }
// The five digits are up, right, down, left and turnOnly: "move p1 11000" is player 1 going up and
// right.
void recordMove(App* app, Player* p, int up, int right, int down, int left, int turnOnly) {
    calls.push_back("move " + who(app, p) + " " + std::to_string(up) + std::to_string(right) +
                    std::to_string(down) + std::to_string(left) + std::to_string(turnOnly));
}

// In play, move is called for both players even when no key is held.
const std::vector<std::string> kStill = {"move p1 00000", "move p2 00000"};

// The event SDL sends when the window is closed.
void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Watches what the dispatcher calls, in a fresh game with the built-in keys.
class KeyboardTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        keyActions = {recordAttack, recordCharge, recordMove};
        calls.clear();
    }
    void TearDown() override {
        // The action table is global: left as it is, KeyboardPlayTest, which does not set it,
        // would record instead of play.
        keyActions = defaultKeyActions;
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(KeyboardTest, ReleasingAnAttackKeyAttacksInEveryMode) {
    const struct {
        int mode;
        int creditsPage;
    } situations[] = {{kModeMainMenu, 0}, {kModePausedMenu, 0}, {kModePlaying, 0}, {kModeMainMenu, 3},
                      {kModeQuit, 0}};
    for (const auto& s : situations) {
        SCOPED_TRACE(testing::Message() << "mode " << s.mode << " page " << s.creditsPage);
        app->mode = s.mode;
        app->creditsPage = s.creditsPage;
        calls.clear();
        // Player 2's key comes up first, so the attacks must follow the order of the events. The A
        // between them is bound to walking, and its release sets off nothing.
        pushKeyEvent(SDLK_RSHIFT, false);
        pushKeyEvent(SDLK_a, false);
        pushKeyEvent(SDLK_LALT, false);
        bindKeyboard(app);
        std::vector<std::string> expected = {"attack p2", "attack p1"};
        // Only play mode goes on to poll the held keys, which adds the two moves without
        // direction.
        if (s.mode == kModePlaying) expected.insert(expected.end(), kStill.begin(), kStill.end());
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(KeyboardTest, OneAttackKeySharedByBothPlayersAttacksPlayerOneFirst) {
    // Binding 5 is player 1's attack and 11 player 2's. With a single event there is no event
    // order to follow, so player 1 goes first.
    keybind[11] = keybind[5];
    bindGameplayKeyUp(app, SDLK_LALT);
    EXPECT_EQ(calls, (std::vector<std::string>{"attack p1", "attack p2"}));
}

// Charges for both players come before either move. Opposite keys are passed on as they are: all
// four arrows give 11110, and cancelling them is left to the move action.
TEST_F(KeyboardTest, HeldKeysChargeThenWalkInArgumentOrderUpRightDownLeft) {
    const struct {
        std::vector<int> held;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, kStill},
        {{SDLK_w, SDLK_d}, {"move p1 11000", "move p2 00000"}},
        {{SDLK_s, SDLK_a}, {"move p1 00110", "move p2 00000"}},
        {{SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_LEFT}, {"move p1 00000", "move p2 11110"}},
        {{SDLK_LALT, SDLK_RSHIFT, SDLK_a},
         {"charge p1", "charge p2", "move p1 00010", "move p2 00000"}},
        {{SDLK_RSHIFT}, {"charge p2", "move p1 00000", "move p2 00000"}},
        // Keys nobody is bound to change nothing.
        {{SDLK_i, SDLK_ESCAPE, SDLK_RETURN}, kStill},
    };
    for (const auto& c : cases) {
        // Held keys last from one case to the next unless they are let go.
        releaseAllKeys();
        for (int key : c.held) holdKey(key, true);
        calls.clear();
        bindKeyboard(app);
        EXPECT_EQ(calls, c.expected) << "holding " << c.held.size() << " keys";
    }
}

TEST_F(KeyboardTest, HeldKeysAreOnlyPolledInPlay) {
    holdKey(SDLK_w, true);
    holdKey(SDLK_LALT, true);
    for (int mode : {kModeMainMenu, kModePausedMenu, kModeQuit}) {
        app->mode = mode;
        calls.clear();
        bindKeyboard(app);
        EXPECT_TRUE(calls.empty()) << "mode " << mode;
    }
}

TEST_F(KeyboardTest, TheFrameThatPausesOrQuitsPollsNoHeldKeys) {
    holdKey(SDLK_w, true);
    pushKeyEvent(SDLK_ESCAPE, true);
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModePausedMenu);
    EXPECT_TRUE(calls.empty());

    freshGame(app);
    // Held again after the new game, so that the empty list is due to the quit and not to a
    // missing key.
    holdKey(SDLK_w, true);
    pushQuit();
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModeQuit);
    EXPECT_TRUE(calls.empty());
}

TEST_F(KeyboardTest, StartKeysPauseAnOpenGameAndLeaveADecidedOne) {
    const struct {
        const char* what;
        bool decided;
        bool draw;
        int expectedMode;
        int expectedSelection;
    } cases[] = {
        {"open game", false, false, kModePausedMenu, 0},
        {"won game", true, false, kModeMainMenu, 1},
        {"idol destroyed", false, true, kModeMainMenu, 1},
    };
    for (const auto& c : cases) {
        for (int key : {SDLK_ESCAPE, SDLK_p, SDLK_KP0}) {
            SCOPED_TRACE(testing::Message() << c.what << ", key " << key);
            // The key before has left play mode, so each key needs a game of its own. The bindings
            // are set after it.
            freshGame(app);
            keybind[0] = SDLK_p;   // player 1 pauses with P,
            keybind[6] = SDLK_KP0; // player 2 with keypad 0, and Escape still works
            app->menuSelection = 0; // as after a resume
            if (c.decided) app->winner = &app->player2;
            // The other way a game is decided: the head has no life left while no winner is set.
            if (c.draw) app->head.body.life = 0;
            pushKeyEvent(key, true);
            bindKeyboard(app);
            EXPECT_EQ(app->mode, c.expectedMode);
            // The selection was 0 before the key, so the 1 expected for a decided game must come
            // from the change to the main menu.
            EXPECT_EQ(app->menuSelection, c.expectedSelection);
        }
    }
}

TEST_F(KeyboardTest, OtherKeyDownsInPlayDoNothing) {
    // Includes an attack and a walking key: their key-down events do nothing, because charging and
    // walking come from the held state, which is not set here.
    for (int key : {SDLK_w, SDLK_LALT, SDLK_RETURN, SDLK_SPACE, SDLK_UP, SDLK_q}) pushKeyEvent(key, true);
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModePlaying);
    EXPECT_EQ(app->menuSelection, 1);
    EXPECT_EQ(calls, kStill);
}

TEST_F(KeyboardTest, OnePressOfEscapePausesOnceAndEscapeDoesNothingInMenus) {
    // Both start keys are Escape by default: still a single pause.
    pushKeyEvent(SDLK_ESCAPE, true);
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModePausedMenu);
    EXPECT_EQ(app->menuSelection, 0);

    // Neither 0 nor the 1 of a fresh game, so a reset by Escape would show.
    app->menuSelection = 2;
    pushKeyEvent(SDLK_ESCAPE, true);
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModePausedMenu);
    EXPECT_EQ(app->menuSelection, 2);

    app->creditsPage = 2;
    pushKeyEvent(SDLK_ESCAPE, true);
    bindKeyboard(app);
    EXPECT_EQ(app->creditsPage, 2);
    EXPECT_EQ(app->mode, kModePausedMenu);
}

// All queued events go through one call, and each sees the mode that the ones before it left
// behind.
TEST_F(KeyboardTest, WindowCloseQuitsAndLaterKeysFollowTheNewMode) {
    pushQuit();
    pushKeyEvent(SDLK_ESCAPE, true);  // would pause in play; ignored once quitting
    pushKeyEvent(SDLK_RSHIFT, false); // releases still attack
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModeQuit);
    EXPECT_EQ(calls, (std::vector<std::string>{"attack p2"}));

    // On a credits page key-downs still turn pages after the close.
    app->mode = kModeMainMenu;
    // Turning pages depends on creditsPage and not on the mode: the quit comes first, and Return
    // still takes page 1 to 2.
    app->creditsPage = 1;
    pushQuit();
    pushKeyEvent(SDLK_RETURN, true);
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModeQuit);
    EXPECT_EQ(app->creditsPage, 2);
}

TEST_F(KeyboardTest, OtherEventsAreDrainedAndIgnored) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_ACTIVEEVENT;
    SDL_PushEvent(&e);
    app->mode = kModeMainMenu;
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModeMainMenu);
    EXPECT_EQ(app->menuSelection, 1);
    EXPECT_TRUE(calls.empty());
    // With a null pointer SDL only tells whether an event is waiting, so 0 means that the ignored
    // events were taken off the queue too.
    EXPECT_EQ(SDL_PollEvent(nullptr), 0);
}

TEST_F(KeyboardTest, ABindingOfCodeZeroMatchesOnlyCodeZero) {
    keybind[1] = 0;   // an unknown name in keys.ini
    keybind[5] = 0;
    // W and left Alt are the built-in keys of the two bindings just cleared, so neither may act
    // any more.
    holdKey(SDLK_w, true);
    pushKeyEvent(SDLK_LALT, false);
    bindKeyboard(app);
    EXPECT_EQ(calls, kStill);

    calls.clear();
    releaseAllKeys();
    // Code 0 is treated like any other key: its release attacks through binding 5, and holding it
    // charges through binding 5 and walks up through binding 1.
    holdKey(0, true);
    pushKeyEvent(0, false);
    bindKeyboard(app);
    EXPECT_EQ(calls, (std::vector<std::string>{"attack p1", "charge p1", "move p1 10000", "move p2 00000"}));
}

// The same routes with the real game actions behind them.
class KeyboardPlayTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        memcpy(keybind, keybindDefaults, sizeof(keybind));
    }
};

// Releasing the attack key over a menu makes that
// player whip, although nothing of the game is drawn.
TEST_F(KeyboardPlayTest, ReleasingAttackInTheMenuWhipsInTheGame) {
    app->mode = kModeMainMenu;
    pushKeyEvent(SDLK_RSHIFT, false);
    bindKeyboard(app);
    EXPECT_EQ(app->player2.body.state, kStateAttack);
    // Right Shift is player 2's attack key, so player 1 stays as he was.
    EXPECT_EQ(app->player1.body.state, kStateWalk);
}

// Confirming with an attack key: the press starts the game, the release whips in it.
TEST_F(KeyboardPlayTest, ConfirmingWithAnAttackKeyStartsTheGameThenWhips) {
    app->mode = kModeMainMenu;
    app->menuSelection = 1;
    // A mark from the old game: only a real new game sets it back to 0.
    app->player1.body.kills = 7;
    // Press and release are handled in the same call. The press must take effect at once, or the
    // release would whip in the old game and the new one would wipe it out.
    pushKeyEvent(SDLK_LALT, true);
    pushKeyEvent(SDLK_LALT, false);
    bindKeyboard(app);
    EXPECT_EQ(app->mode, kModePlaying);
    EXPECT_EQ(app->player1.body.kills, 0);  // a new game
    EXPECT_EQ(app->player1.body.state, kStateAttack);
}
