// The game's state as a value: the generator, saving and restoring, copies
// that live side by side, and drawing that only reads.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config.h"
#include "render.h"
#include "session/digest.h"
#include "sound.h"
#include "state/frame_input.h"
#include "state/save.h"
#include "support.h"
#include "vexhollow.h"

namespace {

TEST(GameRandomTest, DrawsWhatTheCLibraryDrawsForTheSameSeed) {
    // The list takes in 0 and the values on both sides of the sign bit. The yardstick is the
    // rand() of the C library the test runs on, so a library with another generator would fail
    // here.
    for (unsigned seed : {0u, 1u, 2u, 42u, 12345u, 1734262981u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        GameRandom r;
        seedGameRandom(&r, seed);
        srand(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(drawGameRandom(&r), rand()) << "draw " << i;
    }
}

// A scripted player pair: both walk about, charge and whip, from their own
// little generator, so the same script gives the same input.
struct Script {
    unsigned state;
    unsigned next() {
        // The high half is handed out because the low bits of such a generator repeat after few
        // steps. From state 7 the first call gives 52332.
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
    uint16_t held = 0;
    // Frames left until each player's attack key comes up; 0 means it is up.
    int charging[2] = {0, 0};
};

FrameInput scriptedFrame(Script* s, uint32_t clock) {
    FrameInput in;
    in.ticks.assign(8, clock);  // more readings than any frame makes
    in.heldRead = true;
    // Directions change now and then; pause keys (0 and 6) are never held.
    if (s->next() % 20 == 0) {
        // The mask covers the eight direction bits. They are cleared before new ones are drawn,
        // while the attack bits 5 and 11 stay as they are.
        s->held &= static_cast<uint16_t>(~0x79Eu);
        s->held |= static_cast<uint16_t>(s->next() & 0x79E);  // bits 1-4 and 7-10
    }
    for (int p = 0; p < 2; ++p) {
        const int attack = p == 0 ? 5 : 11;
        const uint16_t bit = static_cast<uint16_t>(1u << attack);
        // A charge of n keeps the key down for n frames, 2 to 13: the count drops once a frame and
        // the key is let go when it reaches 0. The press shows only in held, but the release also
        // sends a key-up event.
        if (s->charging[p] > 0 && --s->charging[p] == 0) {
            s->held &= static_cast<uint16_t>(~bit);
            FrameEvent up;
            up.type = SDL_KEYUP;
            up.value = keybind[attack];
            in.events.push_back(up);
        } else if (s->charging[p] == 0 && s->next() % 6 == 0) {
            s->held |= bit;
            s->charging[p] = 2 + static_cast<int>(s->next() % 12);
        }
    }
    in.held = s->held;
    return in;
}

class GameStateTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        app->player1.lastBittenTime = app->player2.lastBittenTime = 0;
        clock_ = 100000;
    }
    void TearDown() override {
        // A test may have left the second game bound, so app is bound again before the base class
        // clears up.
        bindGame(app);
        GameTest::TearDown();
    }
    void step(App* game, Script* s) {
        // The clock is read but not advanced, so a caller can step two games at the same time
        // before moving on.
        const FrameInput in = scriptedFrame(s, clock_);
        stepFrame(game, &in);
    }
    // Both games step each frame of the script, side by side.
    void play(App* game, Script* s, int frames) {
        // clock_ runs on from one call to the next; 600 frames take it 19800 ticks further.
        for (int i = 0; i < frames; ++i, clock_ += 33) step(game, s);
    }
    static std::vector<Uint8> pixels(SDL_Surface* s) {
        std::vector<Uint8> out;
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
            out.insert(out.end(), row, row + s->w * s->format->BytesPerPixel);
        }
        SDL_UnlockSurface(s);
        return out;
    }
    uint32_t clock_ = 0;
    // The tests of this fixture share it, so a test that uses it fills it with copyGame first.
    inline static App second;  // a second game in this process
};

TEST_F(GameStateTest, TwoCopiesSteppedWithTheSameInputStayAlike) {
    Script script{7};
    play(app, &script, 600);  // zombies out, planned and walking
    copyGame(&second, app);
    ASSERT_EQ(stateDigest(&second), stateDigest(app));
    // The whole script is copied, as held and charging also decide the coming input and how many
    // numbers are drawn.
    Script forSecond = script;
    for (int i = 0; i < 3000; ++i, clock_ += 33) {
        // Stepping the two in turn brings out hidden sharing: whatever one game left in a global
        // would reach the other's next step.
        step(app, &script);
        step(&second, &forSecond);
    }
    EXPECT_EQ(gameDigest(&second), gameDigest(app));
    EXPECT_EQ(stateDigest(&second), stateDigest(app));
    EXPECT_EQ(pathBanksDigest(&second), pathBanksDigest(app));
    EXPECT_GT(app->player1.body.kills + app->player2.body.kills, 0) << "the script should fight";
    EXPECT_GE(app->currentWave, 1);
}

TEST_F(GameStateTest, ACopySteppedOtherwiseLeavesTheOriginalAlone) {
    Script script{11};
    play(app, &script, 900);
    drawFrame(app);
    const uint64_t digest = stateDigest(app);
    const uint64_t banks = pathBanksDigest(app);
    const Player p1 = app->player1, p2 = app->player2;
    const SoundQueue sounds = app->sounds;
    const std::vector<Uint8> arena = pixels(app->mapImage);

    copyGame(&second, app);
    Script other{12345};
    // The copy is drawn as well, every tenth frame, so that painting on an arena image shared with
    // app would be noticed.
    for (int i = 0; i < 600; ++i, clock_ += 33) {
        step(&second, &other);
        if (i % 10 == 0) drawFrame(&second);
    }
    // Unless the copy has really gone its own way, the comparisons below would prove nothing.
    ASSERT_NE(stateDigest(&second), digest);
    ASSERT_GT(second.blood.total, app->blood.total) << "the copy should spill blood of its own";

    EXPECT_EQ(stateDigest(app), digest);
    EXPECT_EQ(pathBanksDigest(app), banks);
    EXPECT_EQ(std::memcmp(&app->player1, &p1, sizeof p1), 0);
    EXPECT_EQ(std::memcmp(&app->player2, &p2, sizeof p2), 0);
    EXPECT_EQ(std::memcmp(&app->sounds, &sounds, sizeof sounds), 0);
    EXPECT_TRUE(pixels(app->mapImage) == arena);
    EXPECT_NE(second.mapImage, app->mapImage);
}

TEST_F(GameStateTest, RestoringUndoesTheBloodOnTheArena) {
    Script script{3};
    play(app, &script, 600);
    GameSaves* saves = openSaves(app, 4);
    const int save = saveGame(saves);
    const uint64_t digest = stateDigest(app);
    const uint64_t banks = pathBanksDigest(app);
    const uint32_t blood = app->blood.total;
    showArena(app);
    const std::vector<Uint8> before = pixels(app->mapImage);

    // Runs until the blood total has grown by three, with 3000 frames as the limit.
    for (int i = 0; i < 3000 && app->blood.total < blood + 3; ++i, clock_ += 33) step(app, &script);
    ASSERT_GE(app->blood.total, blood + 3) << "the script should kill";
    showArena(app);
    // The picture must have changed first, or the equality after restoring would hold without
    // anything being undone.
    ASSERT_FALSE(pixels(app->mapImage) == before);

    ASSERT_TRUE(restoreGame(saves, save));
    EXPECT_EQ(app->blood.total, blood);
    EXPECT_EQ(stateDigest(app), digest);
    EXPECT_EQ(pathBanksDigest(app), banks);
    showArena(app);
    EXPECT_TRUE(pixels(app->mapImage) == before) << "the arena shows the restored game's blood only";
    closeSaves(saves);
}

TEST_F(GameStateTest, SavesFormOneLineOfHistory) {
    Script script{5};
    play(app, &script, 300);
    // With room for two, the third save pushes out the first and leaves middle and third; going
    // back to middle then drops third as well.
    GameSaves* saves = openSaves(app, 2);
    const int first = saveGame(saves);
    play(app, &script, 30);
    const int middle = saveGame(saves);
    const uint64_t atMiddle = stateDigest(app);
    play(app, &script, 30);
    const int third = saveGame(saves);
    EXPECT_FALSE(restoreGame(saves, first)) << "only two are kept";
    play(app, &script, 30);
    ASSERT_TRUE(restoreGame(saves, middle));
    EXPECT_EQ(stateDigest(app), atMiddle);
    EXPECT_FALSE(restoreGame(saves, third)) << "a later save belongs to a history that is gone";
    closeSaves(saves);
}

TEST_F(GameStateTest, DrawingReadsOnly) {
    Script script{9};
    play(app, &script, 900);
    const uint64_t digest = stateDigest(app);
    drawFrame(app);
    // The next drawFrame paints on the same screen, so the first picture is kept as a copy. Equal
    // pixels mean that drawing moves nothing on.
    const std::vector<Uint8> once = pixels(app->screen);
    drawFrame(app);
    EXPECT_EQ(stateDigest(app), digest);
    EXPECT_TRUE(pixels(app->screen) == once);
}

}  // namespace
