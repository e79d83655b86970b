// Whole matches played through the frame loop, with the keys both players
// would press, a fixed seed and a pinned clock.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "aStarLibrary.h"
#include "config.h"
#include "gameplay.h"
#include "support.h"
#include "vexhollow.h"

namespace {

// Where each player's keys sit in keybind.
struct Pad {
    int up, down, left, right, attack;
};
constexpr Pad kPad1 = {1, 2, 3, 4, 5};
constexpr Pad kPad2 = {7, 8, 9, 10, 11};

// What happened over a match, counted frame by frame.
struct Tally {
    int spawned = 0;  // slots that came alive
    int freed = 0;    // deaths that ran to the end
    int plans = 0;
    int bites = 0;    // on players and on the idol
    int frames = 0;
};

class Match : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        forgetEarlierGames();
        for (int i = 0; i < kEnemySlots; ++i) {
            wasActive_[i] = 0;
            lastPlan_[i] = app->enemies[i].lastPlanTime;
        }
        bitten_[0] = app->player1.lastBittenTime;
        bitten_[1] = app->player2.lastBittenTime;
        bitten_[2] = app->head.lastBittenTime;
    }

    // A new game keeps the path slots, bite times and projectiles of the last
    // one; clear them so every match starts from the same state.
    void forgetEarlierGames() {
        std::memset(pathTables->pathStatus, 0, sizeof(pathTables->pathStatus));
        std::memset(pathTables->pathLength, 0, sizeof(pathTables->pathLength));
        std::memset(pathTables->pathLocation, 0, sizeof(pathTables->pathLocation));
        std::memset(pathTables->xPath, 0, sizeof(pathTables->xPath));
        std::memset(pathTables->yPath, 0, sizeof(pathTables->yPath));
        for (Player* p : {&app->player1, &app->player2, &app->head}) {
            p->lastBittenTime = 0;
            Sprite* sheet = p->special.sprite;
            p->special = Body{};
            p->special.sprite = sheet;
        }
        app->head.body.state = kStateWalk;
        app->head.body.frame = 0;
    }

    // Holds the player's direction keys toward a point, or none within dead pixels.
    static void steer(const Pad& pad, const Player& p, float tx, float ty, float dead) {
        const float dx = tx - p.body.x, dy = ty - p.body.y;
        holdKey(keybind[pad.left], dx < -dead);
        holdKey(keybind[pad.right], dx > dead);
        holdKey(keybind[pad.up], dy < -dead);
        holdKey(keybind[pad.down], dy > dead);
    }
    static void letGo(const Pad& pad) {
        for (int k : {pad.up, pad.down, pad.left, pad.right, pad.attack}) holdKey(keybind[k], false);
    }

    // The nearest zombie that can still bite, within range of the player.
    const Enemy* threat(const Player& p, float range) const {
        const Enemy* best = nullptr;
        float bestD = range;
        for (const Enemy& e : app->enemies) {
            if (!e.active || e.body.life <= 0 || e.body.state == kStateDown) continue;
            const float d = std::hypot(e.body.x - p.body.x, e.body.y - p.body.y);
            if (d < bestD) {
                bestD = d;
                best = &e;
            }
        }
        return best;
    }

    // Turns toward the nearest zombie and whips it every few frames. Returns
    // whether there was anything to fight.
    bool defend(const Pad& pad, const Player& p, int* lastWhip) {
        if (p.body.state == kStateDown) return false;
        const Enemy* z = threat(p, 56);
        if (!z) return false;
        steer(pad, p, z->body.x, z->body.y, 3);
        if (tally.frames - *lastWhip >= 5) {
            pushKeyEvent(keybind[pad.attack], false);  // a release is a whip
            *lastWhip = tally.frames;
        }
        return true;
    }

    // One frame through the game loop, and what it changed.
    void frame() {
        runFrame(app);
        clockAdvance(33);
        ++tally.frames;
        for (int i = 0; i < kEnemySlots; ++i) {
            const Enemy& e = app->enemies[i];
            if (e.active && !wasActive_[i]) ++tally.spawned;
            if (!e.active && wasActive_[i]) ++tally.freed;
            wasActive_[i] = e.active;
            if (e.lastPlanTime != lastPlan_[i]) ++tally.plans;
            lastPlan_[i] = e.lastPlanTime;
        }
        const int bitten[3] = {app->player1.lastBittenTime, app->player2.lastBittenTime,
                               app->head.lastBittenTime};
        for (int i = 0; i < 3; ++i) {
            if (bitten[i] != bitten_[i]) ++tally.bites;
            bitten_[i] = bitten[i];
        }
    }

    Tally tally;

private:
    int wasActive_[kEnemySlots];
    int lastPlan_[kEnemySlots];
    int bitten_[3];
};

TEST_F(Match, CarryingTheIdolHomeWins) {
    Player& p1 = app->player1;
    Player& p2 = app->player2;
    // The idol waits three tiles above player 1's home, by the spawn cells of
    // the west wall, so the walk home is short and the zombies come early.
    app->head.body.x = static_cast<float>(p1.homeX);
    app->head.body.y = static_cast<float>(p1.homeY - 96);

    int lastWhip1 = -100, lastWhip2 = -100;
    int kills = 0;
    while (!app->winner && tally.frames < 2000) {
        letGo(kPad1);
        letGo(kPad2);
        defend(kPad2, p2, &lastWhip2);
        if (p1.carrying) {
            // Keep hold of the idol and walk it home; it rides in front.
            holdKey(keybind[kPad1.attack], true);
            steer(kPad1, p1, static_cast<float>(p1.homeX), static_cast<float>(p1.homeY), 1);
        } else if (!defend(kPad1, p1, &lastWhip1) && p1.body.kills >= 3) {
            const float dx = app->head.body.x - p1.body.x, dy = app->head.body.y - p1.body.y;
            if (std::hypot(dx, dy) > 24)
                steer(kPad1, p1, app->head.body.x, app->head.body.y, 2);
            else
                holdKey(keybind[kPad1.attack], true);  // charge until the pick-up
        }
        frame();
        kills = p1.body.kills + p2.body.kills;
    }
    printf("win after %d frames: %d spawned, %d plans, %d bites, %d kills, %d deaths finished\n",
           tally.frames, tally.spawned, tally.plans, tally.bites, kills, tally.freed);
    ASSERT_EQ(app->winner, &p1);
    EXPECT_GT(app->currentWave, -1);
    EXPECT_GT(tally.spawned, 0);
    EXPECT_GT(tally.plans, tally.spawned);
    EXPECT_GT(tally.bites, 0);
    EXPECT_GE(kills, 3);
    EXPECT_GT(tally.freed, 0);
    EXPECT_LT(std::hypot(app->head.body.x - p1.homeX, app->head.body.y - p1.homeY), 14.4);

    // A decided game: the zombies stand still, the loser falls.
    const Enemy* frozen = nullptr;
    for (const Enemy& e : app->enemies)
        if (e.active) frozen = &e;
    const float fx = frozen ? frozen->body.x : 0, fy = frozen ? frozen->body.y : 0;
    letGo(kPad1);
    letGo(kPad2);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(app->winner, &p1);
    EXPECT_EQ(p2.body.state, kStateDown);
    EXPECT_LE(p2.body.life, 0.0f);
    if (frozen) {
        EXPECT_EQ(frozen->body.x, fx);
        EXPECT_EQ(frozen->body.y, fy);
        EXPECT_EQ(frozen->body.state, kStateDown);
    }
}

TEST_F(Match, ZombiesDestroyingTheIdolEndInADraw) {
    Player& p1 = app->player1;
    Player& p2 = app->player2;
    float headLife = app->head.body.life;
    int headBites = 0;
    while (app->head.body.life > 0 && tally.frames < 2000) {
        // Nobody defends: both players stand at home. From the first wave on
        // they are knocked down and kept down, so the zombies go for the idol.
        letGo(kPad1);
        letGo(kPad2);
        if (app->currentWave >= 0) p1.body.life = p2.body.life = 0;
        frame();
        if (app->head.body.life < headLife) ++headBites;
        headLife = app->head.body.life;
    }
    printf("draw after %d frames: %d spawned, %d plans, %d bites (%d on the idol)\n", tally.frames,
           tally.spawned, tally.plans, tally.bites, headBites);
    ASSERT_LE(app->head.body.life, 0.0f);
    EXPECT_EQ(headBites, 40);
    EXPECT_EQ(app->winner, nullptr);

    // From now on both players stay down, however long they lie there.
    for (int i = 0; i < 200; ++i) {
        frame();
        ASSERT_EQ(p1.body.state, kStateDown);
        ASSERT_EQ(p2.body.state, kStateDown);
    }
    EXPECT_EQ(app->winner, nullptr);
    EXPECT_EQ(p1.body.life, 0.0f);
}

TEST_F(Match, SameSeedReplaysTheSameGame) {
    // Both players defend their homes through the first wave, twice over.
    auto play = [this]() {
        std::vector<float> trace;
        int lastWhip1 = -100, lastWhip2 = -100;
        for (int f = 0; f < 400; ++f) {
            letGo(kPad1);
            letGo(kPad2);
            defend(kPad1, app->player1, &lastWhip1);
            defend(kPad2, app->player2, &lastWhip2);
            frame();
        }
        for (const Enemy& e : app->enemies)
            if (e.active) trace.insert(trace.end(), {e.body.x, e.body.y, e.body.angle, e.body.frame});
        for (const Player* p : {&app->player1, &app->player2})
            trace.insert(trace.end(), {p->body.x, p->body.y, p->body.life, static_cast<float>(p->body.kills)});
        trace.push_back(static_cast<float>(gameRand(app)));
        return trace;
    };
    const std::vector<float> first = play();
    freshGame(app);
    forgetEarlierGames();
    tally = Tally{};
    const std::vector<float> second = play();
    EXPECT_GT(first.size(), 9u);  // zombies were out
    EXPECT_EQ(first, second);
}

}  // namespace
