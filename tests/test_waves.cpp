/*
 * Drives wave progression and zombie spawning against a clock the tests move themselves, so each
 * deadline can be checked to the millisecond. setWave picks a row of the wave table, resets the
 * wave's counters and sets when the next wave is due; spawnEnemy then fills enemy slots within
 * that row's limits and sets its own next time. Expected random results come from seeding the C
 * library generator and the game's generator alike and making the same draws in the same order.
 */
#include <cmath>
#include <cstdlib>

#include "gameplay.h"
#include "movement.h"
#include "sound.h"
#include "support.h"
#include "vexhollow.h"

namespace {

class Waves : public GameTest {
protected:
    int activeCount() const {
        int n = 0;
        // Adds the flags up directly, so the sum is a count only while active is 0 or 1.
        for (const Enemy& e : app->enemies) n += e.active;
        return n;
    }
    // The batch size the next spawn will ask for, read off the generator.
    static int nextBatch(const Wave& w, unsigned seed) {
        srand(seed);
        // k is half the batch size rounded up and the result lies in k to 2k - 1: a batchSize of
        // 20 gives k = 10 and 10 to 19 zombies. The row must have a batchSize above 0, or the
        // modulo divides by zero.
        const int k = static_cast<int>(std::ceil(w.batchSize * 0.5));
        return k + rand() % k;
    }
};

TEST_F(Waves, FirstWaveStartsOnTheFirstFrameAfterFiveSecondsWithItsFirstBatch) {
    const Uint32 start = gameTicks();
    EXPECT_EQ(app->currentWave, -1);
    spawnEnemy(app);  // no wave yet: nothing is placed
    EXPECT_EQ(activeCount(), 0);

    clockPin(start + 5000);  // not later than nextWaveTime yet
    runFrame(app);
    EXPECT_EQ(app->currentWave, -1);
    EXPECT_EQ(activeCount(), 0);

    const int sounds = soundPlayCount(kSoundNewWave);
    clockPin(start + 5001);
    runFrame(app);
    EXPECT_EQ(app->currentWave, 0);
    EXPECT_EQ(soundPlayCount(kSoundNewWave), sounds + 1);
    // The 30 seconds count from the frame that started the wave, not from the moment it fell due.
    EXPECT_EQ(app->nextWaveTime, static_cast<int>(start) + 5001 + 30000);
    EXPECT_GE(app->waveSpawned, 10);
    EXPECT_LE(app->waveSpawned, 19);
    EXPECT_EQ(activeCount(), app->waveSpawned);
    EXPECT_EQ(app->nextSpawnTime, static_cast<int>(start) + 5001 + 3000);
}

TEST_F(Waves, EachStepStartsTheNextRowAndTheLastRowRepeats) {
    // Leftover values, one of them negative, so the zero checks below prove that setWave clears
    // both counters.
    app->waveSpawned = 7;
    app->waveAlive = -3;
    const int spawnTime = app->nextSpawnTime;
    const int expectedDuration[] = {30000, 60000, 110000, 120000, 120000, 120000};
    const int expectedWave[] = {0, 1, 2, 3, 3, 3};
    for (int step = 0; step < 6; ++step) {
        const int sounds = soundPlayCount(kSoundNewWave);
        clockAdvance(1000);
        // Steps 4 and 5 both ask for row 4, which is past the end, and get row 3 again.
        setWave(app, app->currentWave + 1);
        EXPECT_EQ(app->currentWave, expectedWave[step]) << "step " << step;
        EXPECT_EQ(app->nextWaveTime, static_cast<int>(gameTicks()) + expectedDuration[step]);
        EXPECT_EQ(app->waveSpawned, 0);
        EXPECT_EQ(app->waveAlive, 0);
        EXPECT_EQ(soundPlayCount(kSoundNewWave), sounds + 1);
        EXPECT_EQ(app->nextSpawnTime, spawnTime);  // the spawn schedule is left alone
    }
}

TEST_F(Waves, BatchSizeFollowsTheRowAndTheGenerator) {
    for (int wave = 0; wave < 4; ++wave) {
        for (unsigned seed : {1u, 7u, 12345u}) {
            freshGame(app);
            setWave(app, wave);
            const int expected = nextBatch(app->waves[wave], seed);
            // Seeded right before the spawn because the batch size must be the generator's first
            // draw, as in nextBatch.
            seedGameRandom(&app->rng, seed);
            spawnEnemy(app);
            EXPECT_EQ(app->waveSpawned, expected) << "wave " << wave << " seed " << seed;
            EXPECT_EQ(app->waveAlive, expected);
            EXPECT_EQ(activeCount(), expected);
            EXPECT_EQ(app->nextSpawnTime, static_cast<int>(gameTicks()) + app->waves[wave].spawnInterval);
        }
    }
}

TEST_F(Waves, BatchesStopAtBothCaps) {
    struct Case {
        int alive, spawned, expected;
    } cases[] = {
        {45, 0, 5},     // maxAlive 50
        {0, 98, 2},     // maxSpawned 100
        {48, 97, 2},    // the tighter cap wins
        {50, 0, 0},
        {60, 0, 0},     // already past the cap: nothing, and no harm
        {0, 100, 0},
    };
    // No seed is needed: a row 0 batch is at least 10, more than the largest room here. For 48
    // alive and 97 spawned the rooms are 2 and 3, so 2 appear.
    for (const Case& c : cases) {
        freshGame(app);
        setWave(app, 0);
        app->waveAlive = c.alive;
        app->waveSpawned = c.spawned;
        spawnEnemy(app);
        EXPECT_EQ(activeCount(), c.expected) << c.alive << "/" << c.spawned;
        // A batch cut short by a cap, even to nothing, still waits the full interval, not the
        // half-second retry.
        EXPECT_EQ(app->nextSpawnTime, static_cast<int>(gameTicks()) + 3000);
    }
}

TEST_F(Waves, NegativeAliveCountLetsFullBatchesThrough) {
    setWave(app, 0);
    spawnEnemy(app);
    const int first = app->waveSpawned;
    setWave(app, 1);  // clears the counters while the first batch is still out
    Body whip = app->player1.body;
    hit(app, &whip, &app->enemies[0].body);
    EXPECT_EQ(app->waveAlive, -1);

    const int expected = nextBatch(app->waves[1], 3);
    seedGameRandom(&app->rng, 3);
    // Goes past the 3 second wait set by the first batch; before that spawnEnemy would do nothing.
    clockAdvance(5000);
    spawnEnemy(app);
    EXPECT_EQ(app->waveSpawned, expected);
    EXPECT_EQ(app->waveAlive, expected - 1);
    // The zombie just killed still holds its slot, so the first batch counts in full here although
    // waveAlive has dropped.
    EXPECT_EQ(activeCount(), first + expected);
}

TEST_F(Waves, FullSlotsOrNoSpawnCellsRetryAfterHalfASecond) {
    setWave(app, 0);
    for (int i = 0; i < 100; ++i) app->enemies[i].active = 1;  // the wave's 100 slots
    app->enemies[100].active = 0;
    spawnEnemy(app);
    EXPECT_EQ(app->waveSpawned, 0);
    EXPECT_EQ(app->enemies[100].active, 0);  // slots past maxSpawned are never used
    EXPECT_EQ(app->nextSpawnTime, static_cast<int>(gameTicks()) + 500);

    // Too early for the next attempt: nothing happens at all.
    clockAdvance(499);
    app->enemies[3].active = 0;
    spawnEnemy(app);
    EXPECT_EQ(app->enemies[3].active, 0);
    // Exactly 500 ms have now passed and the spawn runs, so a spawn time is met on equality,
    // whereas a wave starts only once its time is exceeded.
    clockAdvance(1);
    spawnEnemy(app);
    EXPECT_EQ(app->enemies[3].active, 1);  // one slot free: one zombie, then retry
    EXPECT_EQ(app->waveSpawned, 1);
    EXPECT_EQ(app->nextSpawnTime, static_cast<int>(gameTicks()) + 500);

    freshGame(app);
    setWave(app, 0);
    app->spawnCellCount = 0;
    spawnEnemy(app);
    EXPECT_EQ(app->waveSpawned, 0);
    EXPECT_EQ(app->waveAlive, 0);
    EXPECT_EQ(activeCount(), 0);
    EXPECT_EQ(app->nextSpawnTime, static_cast<int>(gameTicks()) + 500);
}

TEST_F(Waves, NewZombieStartsWalkingDownFromItsSpawnCellWithItsLook) {
    setWave(app, 0);
    srand(11);
    // The draws must keep the spawner's order: batch size, then the first zombie's cell, then its
    // variant.
    rand();  // batch size
    const int cell = rand() % app->spawnCellCount;
    const int variant = rand() % 8;
    seedGameRandom(&app->rng, 11);
    spawnEnemy(app);
    const Enemy& e = app->enemies[0];
    EXPECT_EQ(e.active, 1);
    EXPECT_EQ(e.body.x, app->spawnCells[cell].x * 32 + 24);
    EXPECT_EQ(e.body.y, app->spawnCells[cell].y * 32 + 24);
    EXPECT_EQ(e.variant, variant);
    // Each variant owns three consecutive frames, so variant 5 starts at frame 15.
    EXPECT_EQ(e.body.frame, variant * 3);
    EXPECT_EQ(e.body.state, 0);
    EXPECT_EQ(e.body.angle, 270.0f);
    EXPECT_EQ(e.body.speed, 2.0f);
    EXPECT_EQ(e.body.baseSpeed, 2.0f);
    EXPECT_EQ(e.body.turnRate, 0.05f);
    EXPECT_EQ(e.body.life, 0.1f);
    EXPECT_EQ(e.body.bounty, 0.10714286f);
    EXPECT_EQ(e.body.damage, 0.75f);
    EXPECT_EQ(e.body.kills, 0);
    EXPECT_EQ(e.body.sprite, &app->enemySprite);
}

TEST_F(Waves, SpawnPositionIsEightPixelsPastACellCentre) {
    int x = -1, y = -1;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(enemy_spawn_pos(app, &x, &y), 1);
        bool known = false;
        for (int c = 0; c < app->spawnCellCount; ++c)
            known |= app->spawnCells[c].x * 32 + 24 == x && app->spawnCells[c].y * 32 + 24 == y;
        EXPECT_TRUE(known) << x << "," << y;
    }
    // The first cell of the shipped level is (1, 3).
    unsigned seed = 0;
    // Looks for a seed whose first draw picks cell 0; the game's generator then gets that seed
    // afresh, so its first draw is the same.
    do {
        srand(++seed);
    } while (rand() % app->spawnCellCount != 0);
    seedGameRandom(&app->rng, seed);
    enemy_spawn_pos(app, &x, &y);
    EXPECT_EQ(x, 56);
    EXPECT_EQ(y, 120);

    app->spawnCellCount = 0;
    // Marker values that show the outputs stay untouched when there is no cell to choose.
    x = y = -7;
    EXPECT_EQ(enemy_spawn_pos(app, &x, &y), 0);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -7);
}

TEST_F(Waves, RowWithoutBatchSizeReleasesNothing) {
    setWave(app, 0);
    app->waves[0].batchSize = 0;
    spawnEnemy(app);
    EXPECT_EQ(activeCount(), 0);
    // An empty batch counts as a completed spawn and waits the row's normal interval.
    EXPECT_EQ(app->nextSpawnTime, static_cast<int>(gameTicks()) + 3000);
}

}  // namespace
