/*
 * Checks the ground the game stands on: frame timing, what a new game sets and what it leaves, how
 * runFrame steps waves and picks what to draw, music and text drawing. The clock is pinned where
 * times matter, so delays move it forward instead of sleeping and results can be compared to the
 * millisecond. The current track and the fonts opened for each point size are global and outlive a
 * test, so some tests first set a known track or use a size of their own.
 */
#include <malloc.h>

#include <cstring>

#include "font.h"
#include "resources.h"
#include "sound.h"
#include "render.h"
#include "support.h"
#include "vexhollow.h"

TEST(FrameDelay, SleepsOutTheRestOfThirtyThreeMilliseconds) {
    EXPECT_EQ(frameDelay(1000, 1000), 33);
    EXPECT_EQ(frameDelay(1000, 1010), 23);
    EXPECT_EQ(frameDelay(1000, 1033), 0);
    EXPECT_EQ(frameDelay(1000, 1040), 0);  // a late frame is not made up for
}

TEST(Clock, PinnedClockAdvancesInsteadOfSleeping) {
    clockPin(5000);
    EXPECT_EQ(gameTicks(), 5000u);
    // The frame began at 4990 and the clock stands at 5000, so 10 ms are used and the other 23 are
    // added: 5023.
    handleDelay(4990);
    EXPECT_EQ(gameTicks(), 5023u);
    handleDelay(4000);  // already late: no sleep at all
    EXPECT_EQ(gameTicks(), 5023u);
}

class GameInitTest : public GameTest {};

TEST_F(GameInitTest, SetsTheStartValuesOfANewGame) {
    clockPin(200000);
    // The fields below are set to values no new game has, so one that gameInit forgets keeps its
    // value and fails the checks.
    app->winner = &app->player2;
    app->player1.body.life = 2;
    app->player1.charge = 60;
    app->player2.carrying = 1;
    app->player2.body.kills = 12;
    app->head.body.life = 3;
    app->currentWave = 3;
    app->planCursor = 77;
    app->dangerGrid[5][5] = 400;
    app->bloodGrid[6][6] = 900;
    app->dangerDiffuseTime = 123;
    app->enemies[10].active = 1;
    gameInit(app);

    EXPECT_EQ(app->currentWave, -1);
    EXPECT_EQ(app->waveCount, 4);
    EXPECT_EQ(app->gameStartTime, 200000);
    EXPECT_EQ(app->nextWaveTime, 205000);
    EXPECT_EQ(app->nextSpawnTime, 200000);
    EXPECT_EQ(app->winner, nullptr);
    // Cleared to 0, then the grid rebuild at the end of the new game finds both
    // diffusions long due and runs them at once.
    EXPECT_EQ(app->dangerDiffuseTime, 200000);
    EXPECT_EQ(app->bloodDiffuseTime, 200000);
    EXPECT_EQ(app->planCursor, 0);
    EXPECT_EQ(app->dangerGrid[5][5], 0);
    EXPECT_EQ(app->bloodGrid[6][6], 0);
    EXPECT_EQ(app->enemies[10].active, 0);
    EXPECT_STREQ(app->player1.name, "Mr. Rex K.");
    EXPECT_STREQ(app->player2.name, "Mr. Osric V.");
    for (Player* p : {&app->player1, &app->player2}) {
        EXPECT_FLOAT_EQ(p->body.life, 9.0f);
        EXPECT_FLOAT_EQ(p->body.damage, 0.1f);
        EXPECT_FLOAT_EQ(p->body.turnRate, 0.25f);
        EXPECT_FLOAT_EQ(p->body.baseSpeed, 4.0f);
        EXPECT_EQ(p->body.kills, 0);
        EXPECT_EQ(p->body.state, kStateWalk);
        EXPECT_EQ(p->charge, 0);
        EXPECT_EQ(p->carrying, 0);
    }
    EXPECT_FLOAT_EQ(app->head.body.life, 30.0f);
    EXPECT_FLOAT_EQ(app->head.body.turnRate, 0.25f);

    // The fields in order are duration and spawnInterval in ms, batchSize, maxAlive and
    // maxSpawned; the first wave lasts 30 s with 3 s between spawns.
    const Wave expected[4] = {{30000, 3000, 20, 50, 100},
                              {60000, 2000, 30, 70, 140},
                              {110000, 1000, 40, 100, 200},
                              {120000, 250, 50, 150, 300}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(app->waves[i].duration, expected[i].duration) << "wave " << i;
        EXPECT_EQ(app->waves[i].spawnInterval, expected[i].spawnInterval) << "wave " << i;
        EXPECT_EQ(app->waves[i].batchSize, expected[i].batchSize) << "wave " << i;
        EXPECT_EQ(app->waves[i].maxAlive, expected[i].maxAlive) << "wave " << i;
        EXPECT_EQ(app->waves[i].maxSpawned, expected[i].maxSpawned) << "wave " << i;
    }
}

// The values set here are unlike a fresh start, so a gameInit that reset one of them would show.
// Code that needs a fresh wave count or idol animation after gameInit has to set it itself.
TEST_F(GameInitTest, LeavesWhatCarriesOverBetweenGames) {
    app->mode = kModePausedMenu;
    app->menuSelection = 2;
    app->creditsPage = 3;
    app->waveSpawned = 41;
    app->waveAlive = -3;
    app->head.body.state = kStateAttack;
    app->head.body.frame = 1.5f;
    app->player1.lastBittenTime = 4242;
    app->player2.special.state = kStateAttack;
    app->player2.body.speed = 1.0f;
    Sprite* sheet = app->player1.body.sprite;
    gameInit(app);
    EXPECT_EQ(app->mode, kModePausedMenu);
    EXPECT_EQ(app->menuSelection, 2);
    EXPECT_EQ(app->creditsPage, 3);
    EXPECT_EQ(app->waveSpawned, 41);
    EXPECT_EQ(app->waveAlive, -3);
    EXPECT_EQ(app->head.body.state, kStateAttack);
    EXPECT_FLOAT_EQ(app->head.body.frame, 1.5f);
    EXPECT_EQ(app->player1.lastBittenTime, 4242);
    EXPECT_EQ(app->player2.special.state, kStateAttack);
    EXPECT_FLOAT_EQ(app->player2.body.speed, 1.0f);
    EXPECT_EQ(app->player1.body.sprite, sheet);
}

TEST_F(GameInitTest, EveryNewGameShowsAFreshArenaPicture) {
    SDL_Surface* first = app->mapImage;
    ASSERT_NE(first, nullptr);
    // Stain the picture the way blood does; a new game must not show it.
    SDL_Rect r = {0, 0, 32, 32};
    SDL_FillRect(first, &r, SDL_MapRGB(first->format, 255, 0, 255));
    gameInit(app);
    showArena(app);  // as the first frame of play draws it
    Uint8 red, green, blue;
    // The picture is taken from app again: the surface held in first may have been replaced.
    readPixel(app->mapImage, 5, 5, &red, &green, &blue);
    EXPECT_FALSE(red == 255 && green == 0 && blue == 255);
    EXPECT_EQ(app->mapImage->w, 1024);
    // One hit map pixel per 32 px tile: 1024 / 32 = 32.
    EXPECT_EQ(app->hitMapImage->w, 32);
}

class FrameTest : public GameTest {};

TEST_F(FrameTest, FirstWaveStartsOnTheFirstFrameMoreThanFiveSecondsIn) {
    const int start = app->gameStartTime;
    clockPin(start + 5000);
    runFrame(app);
    EXPECT_EQ(app->currentWave, -1) << "5000 ms exactly is not yet later than the wave time";
    clockPin(start + 5001);
    runFrame(app);
    EXPECT_EQ(app->currentWave, 0);
    // The next wave is timed from the frame that started this one, so the 1 ms of lateness is
    // carried on.
    EXPECT_EQ(app->nextWaveTime, start + 5001 + 30000);
}

TEST_F(FrameTest, ALongPauseGivesOneWaveStepOnly) {
    app->mode = kModePausedMenu;
    // Ten minutes is more than all four waves together (320 s), yet the first playing frame takes
    // one step: it sets the next wave time from the present, so the frame after finds nothing due.
    clockAdvance(10 * 60 * 1000);
    runFrame(app);
    EXPECT_EQ(app->currentWave, -1) << "no wave steps while a menu is shown";
    app->mode = kModePlaying;
    runFrame(app);
    EXPECT_EQ(app->currentWave, 0);
    runFrame(app);
    EXPECT_EQ(app->currentWave, 0);
}

TEST_F(FrameTest, WaveTimeComparesAsUnsignedTicks) {
    // A wave time past the 31-bit limit is far in the unsigned future.
    app->nextWaveTime = -5;
    // Read as an unsigned 32-bit tick, -5 is 4294967291; a signed comparison would start the wave
    // at once.
    runFrame(app);
    EXPECT_EQ(app->currentWave, -1);
}

TEST_F(FrameTest, QuitModeDrawsOnlyTheGreyBackground) {
    app->mode = kModeQuit;
    runFrame(app);
    Uint8 r, g, b;
    for (int x : {0, 512, 1023}) {
        readPixel(app->screen, x, 400, &r, &g, &b);
        EXPECT_EQ(r, 64);
        EXPECT_EQ(g, 64);
        EXPECT_EQ(b, 64);
    }
}

TEST_F(FrameTest, MenuFramesStartTheMusicAndCreditsLeaveItAlone) {
    playMusic(bite_ogg, bite_ogg_len, 0);  // some other track is current
    app->mode = kModeMainMenu;
    // A page other than 0 shows the credits, which leave the track as it is; page 0 is the menu
    // itself and starts its own track.
    app->creditsPage = 2;
    runFrame(app);
    EXPECT_EQ(lastMusic, bite_ogg);
    app->creditsPage = 0;
    runFrame(app);
    EXPECT_EQ(lastMusic, marlow_low_ogg);
    EXPECT_NE(music, nullptr);
}

TEST(Music, PlayingTheCurrentTrackAgainDoesNothing) {
    testApp();
    playMusic(marlow_low_ogg, marlow_low_ogg_len, -1);
    Mix_Music* loaded = music;
    for (int i = 0; i < 5; ++i) playMusic(marlow_low_ogg, marlow_low_ogg_len, -1);
    EXPECT_EQ(music, loaded);
    EXPECT_EQ(lastMusic, marlow_low_ogg);
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = testApp()->screen;
        SDL_FillRect(screen, nullptr, 0);
    }
    bool screenIsBlank() {
        Uint8 r, g, b;
        // Looks at every second pixel of the top left 400 by 200 only, so text tested with it has
        // to be drawn there.
        for (int y = 0; y < 200; y += 2)
            for (int x = 0; x < 400; x += 2) {
                readPixel(screen, x, y, &r, &g, &b);
                if (r || g || b) return false;
            }
        return true;
    }
    SDL_Surface* screen = nullptr;
};

TEST_F(TextTest, BothFontsShareOneCacheSlotPerPointSize) {
    text_write_raw(screen, 10, 10, "kills 3", white, 20);
    TTF_Font* twenty = ttf_point_cache[20];
    ASSERT_NE(twenty, nullptr);
    // The cache is keyed by size alone, so the arrows are drawn with the font already in slot 20.
    // Whoever opens a size first keeps it, which is why text and arrows need sizes of their own,
    // like 60 and 61 below.
    text_write_raw_ttf(screen, 10, 60, "I", trueRed, 20, arrows_ttf, arrows_ttf_len);
    EXPECT_EQ(ttf_point_cache[20], twenty);

    text_write_raw_ttf(screen, 10, 60, "I", trueRed, 60, arrows_ttf, arrows_ttf_len);
    text_write_raw(screen, 10, 10, "Draw. Game Over.", white, 61);
    EXPECT_NE(ttf_point_cache[60], nullptr);
    EXPECT_NE(ttf_point_cache[61], nullptr);
    EXPECT_NE(ttf_point_cache[60], ttf_point_cache[61]);
}

// A size whose font cannot be opened is given up after the first try: drawing
// at it again and again neither opens it anew nor leaks a stream each time.
TEST_F(TextTest, AFontThatCannotBeOpenedIsTriedOnceAndLeaksNothing) {
    static const unsigned char notAFont[256] = {};
    constexpr int kSize = 93;  // no other text uses it
    ASSERT_EQ(ttf_point_cache[kSize], nullptr);
    // The first try comes before the measurement, so what it may leave allocated is not counted.
    text_write_raw_ttf(screen, 10, 10, "x", white, kSize, notAFont, sizeof notAFont);
    ASSERT_EQ(ttf_point_cache[kSize], nullptr);
    const long long before = static_cast<long long>(mallinfo2().uordblks);
    for (int i = 0; i < 1000; ++i) text_write_raw_ttf(screen, 10, 10, "x", white, kSize, notAFont, sizeof notAFont);
    const long long grown = static_cast<long long>(mallinfo2().uordblks) - before;
    // Less than one byte per draw: a leak of even the smallest block each time would go over.
    EXPECT_LT(grown, 1000) << "bytes still allocated after 1000 draws";
    // A good font at the same size is refused too: giving up is remembered for the size, not for
    // the font data.
    text_write_raw_ttf(screen, 10, 10, "x", white, kSize, marlow_ttf, marlow_ttf_len);
    EXPECT_EQ(ttf_point_cache[kSize], nullptr);
    EXPECT_TRUE(screenIsBlank());
}

TEST_F(TextTest, HighlightedMenuItemsAreBlackAndOthersBrownishOrange) {
    text_write(screen, 0, 0, "exit", 0);
    bool sawOrange = false;
    Uint8 r, g, b;
    for (int y = 0; y < 100 && !sawOrange; ++y)
        for (int x = 0; x < 200 && !sawOrange; ++x) {
            readPixel(screen, x, y, &r, &g, &b);
            // Only pixels fully covered by a glyph have the exact colour; the blended edges do not
            // match, so one hit is enough.
            sawOrange = (r == 170 && g == 85 && b == 0);
        }
    EXPECT_TRUE(sawOrange);
}

TEST_F(TextTest, EmptyTextAndSizesOutsideTheCacheDrawNothing) {
    text_write_raw(screen, 10, 10, "", white, 20);
    text_write_raw(screen, 10, 10, nullptr, white, 20);
    // The size is the index into ttf_point_cache, so 99, 0 and -4 have to be turned away before
    // any lookup.
    text_write_raw(screen, 10, 10, "big", white, 99);
    text_write_raw(screen, 10, 10, "zero", white, 0);
    text_write_raw(screen, 10, 10, "negative", white, -4);
    EXPECT_TRUE(screenIsBlank());
}
