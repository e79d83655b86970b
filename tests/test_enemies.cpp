/*
 * Places zombies by hand in the enemy slots and calls moveEnemies one frame at a time, checking
 * how they plan, choose a victim, bite, die and step. Planning and biting are judged against
 * gameTicks(), so a test that needs time to pass advances the clock before its next call. The path
 * tables and the players' bite times outlive a test, so the fixture clears them, while placing a
 * zombie overwrites its whole slot.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aStarLibrary.h"
#include "gameplay.h"
#include "movement.h"
#include "render.h"
#include "sound.h"
#include "support.h"

namespace {

// Tile centre in pixels.
constexpr float centre(int tile) { return tile * 32.0f + 16.0f; }

class Enemies : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Path slots and bite times outlive a game; start every test from clean ones.
        std::memset(pathTables->pathStatus, 0, sizeof(pathTables->pathStatus));
        std::memset(pathTables->pathLength, 0, sizeof(pathTables->pathLength));
        std::memset(pathTables->pathLocation, 0, sizeof(pathTables->pathLocation));
        // A victim cannot be bitten twice within 200 ms, so a time left by the test before could
        // hold off the first bite expected here.
        app->player1.lastBittenTime = app->player2.lastBittenTime = app->head.lastBittenTime = 0;
    }
    Enemy& placeZombie(int slot, float x, float y, int variant = 0) {
        Enemy& e = app->enemies[slot];
        // Clears the target, path slots and lastPlanTime of the slot's last zombie. A lastPlanTime
        // of 0 makes the new one due for a plan in the next moveEnemies call.
        e = Enemy{};
        e.active = 1;
        e.variant = variant;
        e.body.x = x;
        e.body.y = y;
        e.body.angle = 270;
        e.body.frame = static_cast<float>(variant * 3);
        e.body.turnRate = 0.05f;
        e.body.speed = e.body.baseSpeed = 2;
        e.body.life = 0.1f;
        e.body.bounty = 0.10714286f;
        e.body.damage = 0.75f;
        e.body.sprite = &app->enemySprite;
        return e;
    }
    void putPlayer(Player& p, float x, float y) {
        p.body.x = x;
        p.body.y = y;
    }
    int now() const { return static_cast<int>(gameTicks()); }
};

TEST_F(Enemies, PlansTwentyDueZombiesPerFrameStartingAfterTheCursor) {
    for (int i = 0; i < 100; ++i) {
        const SpawnCell& c = app->spawnCells[i % app->spawnCellCount];
        placeZombie(i, c.x * 32 + 24.0f, c.y * 32 + 24.0f);
    }
    moveEnemies(app);
    // The clock has not moved since the zombies were placed, so lastPlanTime equal to now() marks
    // those planned in this call. The cursor began at 0 and the search starts one past it, so
    // slots 1 to 20 are served and slot 0 waits.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(app->enemies[i].lastPlanTime == now(), i >= 1 && i <= 20) << i;
    EXPECT_EQ(app->planCursor, 20);

    // One zombie planned a moment ago is passed over and does not use up a plan.
    app->enemies[25].lastPlanTime = now();
    // A new tick tells this frame's plans from the last one's. Slot 25 is then 33 ms old, which is
    // neither due nor equal to now().
    clockAdvance(33);
    moveEnemies(app);
    std::vector<int> planned;
    for (int i = 0; i < 100; ++i)
        if (app->enemies[i].lastPlanTime == now()) planned.push_back(i);
    std::vector<int> expected;
    // Slots 21 to 41 are 21 zombies; without slot 25 that leaves the 20 plans, and the cursor
    // rests on the last one served.
    for (int i = 21; i <= 41; ++i)
        if (i != 25) expected.push_back(i);
    EXPECT_EQ(planned, expected);
    EXPECT_EQ(app->planCursor, 41);
}

// Columns are compared with the zombie's 15: players at 12 and 18 are both three tiles off, so
// player two wins the tie, while 13 is two off and wins for player one. A downed player is left
// out, as is one in the zombie's own tile. A walled-in player two is still chosen over a nearer
// player one, with status kPathNonexistent.
TEST_F(Enemies, ChoosesTheShorterPathWithTiesToPlayerTwoThenTheIdol) {
    // Row 22 is open from tile 10 to 30; the zombie stands in tile (15, 22).
    enum Who { kP1, kP2, kHead };
    struct Case {
        const char* what;
        int p1Tile, p2Tile;  // column in row 22
        bool p1Down, p2Down, wallInP2;
        Who target;
        int status;  // of the chosen slot
    } cases[] = {
        {"equal lengths", 12, 18, false, false, false, kP2, kPathFound},
        {"player one nearer", 13, 18, false, false, false, kP1, kPathFound},
        {"player one down", 14, 18, true, false, false, kP2, kPathFound},
        {"player one in the zombie's tile", 15, 18, false, false, false, kP2, kPathFound},
        {"both in the zombie's tile", 15, 15, false, false, false, kHead, kPathNotStarted},
        {"both down", 13, 18, true, true, false, kHead, kPathFound},
        {"player two walled in", 13, 18, false, false, true, kP2, kPathNonexistent},
    };
    for (const Case& c : cases) {
        SetUp();
        putPlayer(app->player1, centre(c.p1Tile), centre(22));
        putPlayer(app->player2, centre(c.p2Tile), centre(22));
        app->player1.body.state = c.p1Down ? kStateDown : kStateWalk;
        app->player2.body.state = c.p2Down ? kStateDown : kStateWalk;
        if (c.wallInP2) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) walkability[c.p2Tile + dx][22 + dy] = 1;
        }
        const Enemy& e = placeZombie(7, centre(15), centre(22));
        moveEnemies(app);
        const Player* want[] = {&app->player1, &app->player2, &app->head};
        EXPECT_EQ(e.target, want[c.target]) << c.what;
        // A zombie has three path slots in a row, for player one, player two and the idol. Zombie
        // 7 gets 7 * 3 = 21, then 22 and 23; the two not followed go to otherPath1 and otherPath2
        // in rising order.
        EXPECT_EQ(e.pathSlot, 21 + c.target) << c.what;
        const int others[3][2] = {{22, 23}, {21, 23}, {21, 22}};
        EXPECT_EQ(e.otherPath1, others[c.target][0]) << c.what;
        EXPECT_EQ(e.otherPath2, others[c.target][1]) << c.what;
        EXPECT_EQ(pathStatus[e.pathSlot], c.status) << c.what;
    }
}

TEST_F(Enemies, TwoZombiesArrivingTogetherBiteOnce) {
    Player& p1 = app->player1;
    putPlayer(p1, centre(15), centre(22));
    putPlayer(app->player2, centre(28), centre(22));
    // Both stand 20 px from the victim, one to the right and one above, so both could bite in the
    // same call. Slot 3 is handled first, and its bite stamps lastBittenTime, which holds slot 4
    // back.
    const Enemy& first = placeZombie(3, centre(15) + 20, centre(22));
    const Enemy& second = placeZombie(4, centre(15), centre(22) - 20);
    const int bites = soundPlayCount(kSoundBite);
    moveEnemies(app);
    EXPECT_FLOAT_EQ(p1.body.life, 9.0f - 0.75f);
    EXPECT_EQ(p1.lastBittenTime, now());
    EXPECT_EQ(first.body.state, kStateAttack);
    EXPECT_EQ(second.body.state, kStateWalk);
    EXPECT_EQ(soundPlayCount(kSoundBite), bites + 1);
    EXPECT_EQ(pathStatus[first.otherPath1], 0);
    EXPECT_EQ(pathStatus[first.otherPath2], 0);

    // The victim can be bitten again once 200 ms have passed.
    clockAdvance(201);
    app->enemies[3].lastPlanTime = app->enemies[4].lastPlanTime = 0;
    app->enemies[3].body.state = kStateWalk;
    moveEnemies(app);
    // One more bite of 0.75 takes 8.25 to 7.5; two would leave 6.75.
    EXPECT_FLOAT_EQ(p1.body.life, 9.0f - 1.5f);
}

TEST_F(Enemies, BiteLandsOnTheVictimWhereverItHasGone) {
    Player& p1 = app->player1;
    putPlayer(p1, centre(15), centre(22));
    putPlayer(app->player2, centre(28), centre(22));
    const Enemy& z = placeZombie(0, centre(15), centre(22) - 44);  // facing down, toward the victim
    // From 44 px the first call fixes the target but costs no life; the bite comes some frames
    // later and goes to the target, not to whoever is near.
    moveEnemies(app);
    EXPECT_EQ(z.target, &p1);
    EXPECT_EQ(p1.body.life, 9.0f);

    putPlayer(p1, 112, 656);  // gone home, far away
    int frames = 0;
    while (p1.body.life == 9.0f && frames < 14) {  // well before the next plan
        clockAdvance(33);
        moveEnemies(app);
        ++frames;
    }
    EXPECT_FLOAT_EQ(p1.body.life, 9.0f - 0.75f);
    EXPECT_EQ(z.body.state, kStateAttack);
}

TEST_F(Enemies, DeathTakesTenOrElevenStepsByLookAndLeavesOneSplat) {
    const int expectedSteps[8] = {11, 10, 10, 10, 10, 11, 11, 11};
    for (int v = 0; v < 8; ++v) {
        Enemy& z = placeZombie(0, 400, 656, v);
        z.body.life = 0;
        int calls = 0;
        while (z.active && calls < 50) {
            moveEnemies(app);
            ++calls;
            if (calls == 1) {
                EXPECT_EQ(z.body.state, kStateDown);
                EXPECT_EQ(z.body.frame, v * 3.0f);
            }
            EXPECT_EQ(z.body.x, 400.0f);  // the dying do not walk
            EXPECT_EQ(z.body.y, 656.0f);
        }
        // Two calls are not counted as steps; the first only switches to kStateDown and leaves the
        // frame at v * 3. Look 0 therefore needs 13 calls for its 11 steps.
        EXPECT_EQ(calls - 2, expectedSteps[v]) << "look " << v;
    }

    // One 32 x 32 stain, centred on where the zombie fell.
    showArena(app);
    // The showArena call above has already drawn the blood of the eight zombies that died before,
    // so the copy differs from the later picture only by the ninth stain.
    SDL_Surface* before = SDL_ConvertSurface(app->mapImage, app->mapImage->format, app->mapImage->flags);
    Enemy& z = placeZombie(0, 500, 300, 2);
    z.body.life = 0;
    for (int i = 0; i < 20; ++i) moveEnemies(app);
    showArena(app);  // the blood shows when the arena is drawn
    int changed = 0, outside = 0;
    for (int y = 0; y < app->mapImage->h; ++y)
        for (int x = 0; x < app->mapImage->w; ++x) {
            Uint8 r0, g0, b0, r1, g1, b1;
            readPixel(before, x, y, &r0, &g0, &b0);
            readPixel(app->mapImage, x, y, &r1, &g1, &b1);
            if (r0 == r1 && g0 == g1 && b0 == b1) continue;
            ++changed;
            if (x < 484 || x >= 516 || y < 284 || y >= 316) ++outside;
        }
    SDL_FreeSurface(before);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(Enemies, UnplannedZombieOnAStalePathBitesNobody) {
    // A new game clears the zombies but not the path slots: a zombie that has
    // not had its first plan yet may find an old path in slot 0, with no victim.
    Enemy& z = placeZombie(5, centre(15), centre(22));
    // Counts as just planned, so this call gives it no plan and its target stays null. The one
    // step stored below is the zombie's own tile, so it already stands at the path's end.
    z.lastPlanTime = now();
    pathStatus[0] = kPathFound;
    pathLength[0] = 1;
    pathLocation[0] = 1;
    pathBank[0][0] = 15;
    pathBank[0][1] = 22;
    moveEnemies(app);
    EXPECT_EQ(z.target, nullptr);
    EXPECT_EQ(z.body.state, kStateWalk);
    EXPECT_EQ(app->player1.body.life, 9.0f);
    EXPECT_EQ(app->player2.body.life, 9.0f);
}

TEST_F(Enemies, AWinnerFreezesTheField) {
    putPlayer(app->player1, centre(15), centre(22));
    Enemy& dying = placeZombie(0, 400, 656, 1);
    dying.body.life = 0;
    dying.body.state = kStateDown;
    // Look 1 starts at frame 3 and look 2 at 6, so a single death step from 5.9 would show.
    dying.body.frame = 5.9f;
    Enemy& walker = placeZombie(1, centre(16), centre(21));
    app->winner = &app->player2;
    for (int i = 0; i < 20; ++i) {
        clockAdvance(33);
        moveEnemies(app);
    }
    EXPECT_EQ(dying.active, 1);
    EXPECT_EQ(dying.body.state, kStateDown);
    EXPECT_EQ(dying.body.frame, 5.9f);
    EXPECT_EQ(walker.lastPlanTime, 0);
    EXPECT_EQ(walker.body.x, centre(16));
    EXPECT_EQ(walker.body.y, centre(21));
    EXPECT_EQ(app->player1.body.life, 9.0f);
}

TEST_F(Enemies, WalkersStepBetweenAQuarterAndAllOfTheirSpeed) {
    putPlayer(app->player1, centre(28), centre(14));
    const Enemy& z = placeZombie(0, centre(28), centre(11));  // open ground all around
    for (int frame = 0; frame < 5; ++frame) {
        const float x0 = z.body.x, y0 = z.body.y;
        clockAdvance(33);
        moveEnemies(app);
        const double moved = std::hypot(z.body.x - x0, z.body.y - y0);
        EXPECT_GE(moved, 0.5 - 1e-4) << frame;
        EXPECT_LE(moved, 2.0 + 1e-4) << frame;
    }
}

TEST_F(Enemies, WithBothPlayersDownZombiesRushTheIdolFasterFromFarther) {
    app->player1.body.state = kStateDown;
    app->player2.body.state = kStateDown;
    const Enemy& z = placeZombie(0, centre(26), centre(12));
    const float x0 = z.body.x, y0 = z.body.y;
    const double d = std::hypot(x0 - app->head.body.x, y0 - app->head.body.y);
    moveEnemies(app);
    EXPECT_EQ(z.target, &app->head);
    EXPECT_EQ(pathStatus[z.pathSlot], kPathFound);
    const double moved = std::hypot(z.body.x - x0, z.body.y - y0);
    // At 512 px the factor is 5 and the step 10 px, where a zombie after a player takes at most 2.
    EXPECT_NEAR(moved, d * 10 / 1024 * 2, 1e-3);  // factor d * 10 / width, speed 2
}

}  // namespace
