// Heading blend, body motion with tile collision, and the players' own movement.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "movement.h"
#include "support.h"

namespace {

float rotated(float angle, float target, float rate) {
    angle_rotate(&angle, target, rate);
    return angle;
}

TEST(AngleRotate, TurnsTheShortWayAndStaysInZeroToThreeSixty) {
    struct Case {
        float from, to, rate, expected;
    };
    const Case cases[] = {
        {350, 10, 0.25f, 355},
        {10, 350, 0.25f, 5},
        {0, 180, 0.25f, 45},
        {270, 90, 0.25f, 225},  // exactly 180 apart: no wrap
        {90, 0, 1.0f, 360},     // 360 is not folded to 0
        {360, 360, 0.25f, 360},
        {350, 10, 1.0f, 10},
        {100, 100, 0.05f, 100},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(rotated(c.from, c.to, c.rate), c.expected) << c.from << " -> " << c.to;
    // Work in doubles, then one rounding to float.
    EXPECT_EQ(rotated(10.1f, 20.3f, 0.05f),
              static_cast<float>((10.1f + 720.0) * (1.0 - 0.05f) + 0.05f * (20.3f + 720.0) - 720.0));
}

TEST(AngleRotate, ALostHeadingDoesNotHang) {
    EXPECT_TRUE(std::isinf(rotated(INFINITY, 10, 0.25f)));
    const float far = rotated(1.0e30f, 1.0e30f, 0.25f);
    EXPECT_GT(far, 0);
    EXPECT_LE(far, 360);
}

// Bodies on an arena whose solid grid the test draws itself.
class Motion : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        std::memset(app->solidGrid, 0, sizeof(app->solidGrid));
        body.turnRate = 0.25f;
        body.speed = 4.0f;
    }
    void at(float x, float y, float angle) {
        body.x = x;
        body.y = y;
        body.angle = angle;
    }
    Body body{};
};

TEST_F(Motion, MovesFreelyInsideItsTile) {
    app->solidGrid[3][3] = 1;  // its own tile being marked never matters
    at(100, 100, 0);
    moveBody(app, &body, 0, 1.0f);
    EXPECT_FLOAT_EQ(body.x, 104);
    EXPECT_FLOAT_EQ(body.y, 100);
}

TEST_F(Motion, SlidesAlongBlockedTiles) {
    // From (190, 190) in tile (5, 5) heading down-right into tile (6, 6).
    const float d = static_cast<float>(4 * std::cos(315 * M_PI / 180));
    struct Case {
        const char* what;
        bool block66, block65, block56;
        bool movesX, movesY;
    };
    const Case cases[] = {
        {"diagonal free", false, false, false, true, true},
        {"diagonal blocked, x free", true, false, false, true, false},
        {"diagonal blocked, x blocked, y free", true, true, false, false, true},
        {"all blocked", true, true, true, false, false},
        {"diagonal free beats blocked sides", false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(app->solidGrid, 0, sizeof(app->solidGrid));
        app->solidGrid[6][6] = c.block66;
        app->solidGrid[6][5] = c.block65;
        app->solidGrid[5][6] = c.block56;
        at(190, 190, 315);
        moveBody(app, &body, 315, 1.0f);
        EXPECT_FLOAT_EQ(body.angle, 315);
        EXPECT_NEAR(body.x, c.movesX ? 190 + d : 190, 1e-4);
        EXPECT_NEAR(body.y, c.movesY ? 190 + d : 190, 1e-4);
    }
}

TEST_F(Motion, CrossingOnOneAxisKeepsMovingAlongTheOther) {
    // Heading 30 from near the right edge of tile (5, 3): x would cross into a
    // blocked tile, y stays within its tile and moves anyway.
    app->solidGrid[6][3] = 1;
    at(190, 112, 30);
    moveBody(app, &body, 30, 1.0f);
    EXPECT_FLOAT_EQ(body.x, 190);
    EXPECT_NEAR(body.y, 110, 1e-4);
}

TEST_F(Motion, TheArenaEdgeIsBlocked) {
    at(1021, 100, 0);
    moveBody(app, &body, 0, 1.0f);
    EXPECT_FLOAT_EQ(body.x, 1021);
    at(100, -30, 90);  // -34 would be tile -1
    moveBody(app, &body, 90, 1.0f);
    EXPECT_FLOAT_EQ(body.y, -30);
    // Tile 0 reaches to -31 pixels, so this step stays in the same tile.
    at(-2, 100, 180);
    moveBody(app, &body, 180, 1.0f);
    EXPECT_FLOAT_EQ(body.x, -6);
}

TEST_F(Motion, TravelHeadingIsQuantisedToFifteenDegrees) {
    body.turnRate = 0;  // keep the heading as set
    body.speed = 10;
    at(100, 100, 7.5f);
    moveBody(app, &body, 0, 1.0f);
    EXPECT_FLOAT_EQ(body.angle, 7.5f);  // stored unquantised
    EXPECT_NEAR(body.x, 100 + 10 * std::cos(15 * M_PI / 180), 1e-4);
    EXPECT_NEAR(body.y, 100 - 10 * std::sin(15 * M_PI / 180), 1e-4);

    at(100, 100, 7.4f);
    moveBody(app, &body, 0, 1.0f);
    EXPECT_FLOAT_EQ(body.x, 110);
    EXPECT_FLOAT_EQ(body.y, 100);
}

TEST_F(Motion, FactorZeroTurnsWithoutMoving) {
    at(100, 100, 0);
    moveBody(app, &body, 180, 0.0f);
    EXPECT_FLOAT_EQ(body.angle, 45);
    EXPECT_FLOAT_EQ(body.x, 100);
    EXPECT_FLOAT_EQ(body.y, 100);
}

// Player 1 on open ground at the centre of tile (8, 4), with a 4-frame sheet.
class PlayerMotion : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        sheet.frameCount = 4;
        saved = p1().sprite;
        p1().sprite = &sheet;
        p1().x = 8 * 32 + 16;
        p1().y = 4 * 32 + 16;
        p1().angle = 90;
        movePrepare(app);
    }
    void TearDown() override {
        p1().sprite = saved;
        GameTest::TearDown();
    }
    Body& p1() { return app->player1.body; }
    Sprite sheet{};
    Sprite* saved = nullptr;
};

TEST_F(PlayerMotion, KeysGiveTheEightHeadings) {
    struct Case {
        int up, right, down, left, heading;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0},   {1, 1, 0, 0, 45},  {1, 0, 0, 0, 90},  {1, 0, 0, 1, 135},
        {0, 0, 0, 1, 180}, {0, 0, 1, 1, 225}, {0, 0, 1, 0, 270}, {0, 1, 1, 0, 315},
        {1, 1, 1, 0, 0},   {1, 0, 1, 1, 180}, {1, 1, 0, 1, 90},
    };
    p1().turnRate = 1.0f;  // turn at once so the heading shows directly
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        p1().x = 8 * 32 + 16;
        p1().y = 4 * 32 + 16;
        movePlayer(app, &app->player1, c.up, c.right, c.down, c.left, 0);
        EXPECT_FLOAT_EQ(std::fmod(p1().angle, 360.0f), static_cast<float>(c.heading));
        const double rad = c.heading * M_PI / 180;
        EXPECT_NEAR(p1().x, 8 * 32 + 16 + 4 * std::cos(rad), 1e-4);
        EXPECT_NEAR(p1().y, 4 * 32 + 16 - 4 * std::sin(rad), 1e-4);
    }
}

TEST_F(PlayerMotion, OppositeKeysAloneDoNothing) {
    p1().frame = 1;
    movePlayer(app, &app->player1, 1, 0, 1, 0, 0);
    movePlayer(app, &app->player1, 0, 1, 0, 1, 0);
    movePlayer(app, &app->player1, 1, 1, 1, 1, 0);
    EXPECT_FLOAT_EQ(p1().angle, 90);
    EXPECT_FLOAT_EQ(p1().x, 272);
    EXPECT_FLOAT_EQ(p1().y, 144);
    EXPECT_FLOAT_EQ(p1().frame, 1);
    EXPECT_FLOAT_EQ(p1().speed, 4.0f);  // the speed is still set
}

TEST_F(PlayerMotion, WalkAnimationRunsZeroToFourWhileWalking) {
    const float expected[] = {1, 2, 3, 4, 0, 1};
    for (float f : expected) {
        movePlayer(app, &app->player1, 1, 0, 0, 0, 0);
        EXPECT_FLOAT_EQ(p1().frame, f);
    }
    p1().state = kStateAttack;
    movePlayer(app, &app->player1, 1, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(p1().frame, 1);
}

TEST_F(PlayerMotion, TurnOnlyTurnsInPlace) {
    movePlayer(app, &app->player1, 0, 0, 1, 0, 1);
    EXPECT_FLOAT_EQ(p1().angle, 135);  // a quarter of the way from 90 to 270
    EXPECT_FLOAT_EQ(p1().x, 272);
    EXPECT_FLOAT_EQ(p1().y, 144);
}

TEST_F(PlayerMotion, DownPlayersAndALostIdolIgnoreTheKeys) {
    p1().speed = 2.5f;
    p1().state = kStateDown;
    movePlayer(app, &app->player1, 0, 1, 0, 0, 0);
    EXPECT_FLOAT_EQ(p1().x, 272);
    EXPECT_FLOAT_EQ(p1().speed, 2.5f);

    p1().state = kStateWalk;
    app->head.body.life = 0;
    movePlayer(app, &app->player1, 0, 1, 0, 0, 0);
    EXPECT_FLOAT_EQ(p1().x, 272);
    EXPECT_FLOAT_EQ(p1().angle, 90);
}

TEST_F(PlayerMotion, ACarriedIdolRidesInFrontAndSlowsThePlayer) {
    app->player1.carrying = 1;
    p1().speed = 4.0f;
    p1().x = 280;
    p1().angle = 30;
    movePrepare(app);
    // Held ahead of the player along its real heading, before this frame's step.
    movePlayer(app, &app->player1, 0, 1, 0, 0, 0);
    const float a = static_cast<float>(30 * M_PI / 180);
    EXPECT_FLOAT_EQ(app->head.body.x, 280 + static_cast<float>(std::cos(static_cast<double>(a)) * 16));
    EXPECT_FLOAT_EQ(app->head.body.y, 144 - static_cast<float>(std::sin(static_cast<double>(a)) * 16));
    EXPECT_FLOAT_EQ(app->head.body.angle, 120);
    EXPECT_FLOAT_EQ(p1().speed, 1.0f);
    // One pixel along the quantised heading: the blend gives 22.5, which rounds to 30.
    EXPECT_FLOAT_EQ(p1().angle, 22.5f);
    EXPECT_NEAR(p1().x, 280 + std::cos(30 * M_PI / 180), 1e-4);
    EXPECT_NEAR(p1().y, 143.5, 1e-4);
}

TEST_F(PlayerMotion, ABlockedIdolStaysAndTheSpeedIsKept) {
    app->player1.carrying = 1;
    p1().speed = 4.0f;
    p1().angle = 0;
    app->head.body.x = 500;
    app->head.body.y = 500;
    app->solidGrid[9][4] = 1;  // 16 px ahead of the centre of (8, 4) lies in (9, 4)
    movePlayer(app, &app->player1, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(app->head.body.x, 500);
    EXPECT_FLOAT_EQ(p1().speed, 4.0f);

    // The idol's own tile is never in the way, even when it is marked solid.
    app->head.body.x = 9 * 32 + 5;
    app->head.body.y = 4 * 32 + 5;
    movePlayer(app, &app->player1, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(app->head.body.x, 288);
    EXPECT_FLOAT_EQ(app->head.body.y, 144);
    EXPECT_FLOAT_EQ(app->head.body.angle, 90);
    EXPECT_FLOAT_EQ(p1().speed, 1.0f);

    // A point ahead that is still in the carrier's own tile holds the
    // carrier's own stamp, so an idol lying elsewhere is not pulled there.
    app->head.body.x = 500;
    p1().angle = 180;
    p1().speed = 4.0f;
    movePlayer(app, &app->player1, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(app->head.body.x, 500);
    EXPECT_FLOAT_EQ(p1().speed, 4.0f);
}

TEST_F(PlayerMotion, WithoutTheIdolThePlayerWalksAtBaseSpeed) {
    p1().speed = 1.0f;
    movePlayer(app, &app->player1, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(p1().speed, 4.0f);
}

struct Keys {
    int up, right, down, left;
};

// Mostly toward the other player, sometimes anywhere, so they meet often.
Keys chooseKeys(const Body& self, const Body& other) {
    Keys k{rand() % 2, rand() % 2, rand() % 2, rand() % 2};
    if (rand() % 3 != 0) {
        k.right = other.x > self.x;
        k.left = other.x < self.x;
        k.down = other.y > self.y;
        k.up = other.y < self.y;
    }
    return k;
}

int tileX(const Body& b) { return static_cast<int>(b.x) / 32; }
int tileY(const Body& b) { return static_cast<int>(b.y) / 32; }

class Drive : public GameTest {};

TEST_F(Drive, PlayersWalkingTheArenaNeverEnterBlockedTiles) {
    Body& a = app->player1.body;
    Body& b = app->player2.body;
    // Start them in the open middle of the arena, facing each other.
    a.x = 10 * 32 + 16;
    a.y = 12 * 32 + 16;
    b.x = 22 * 32 + 16;
    b.y = 12 * 32 + 16;
    srand(12345);
    Keys ka{}, kb{};
    int moves = 0, meetings = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        if (frame % 15 == 0) {
            ka = chooseKeys(a, b);
            kb = chooseKeys(b, a);
        }
        movePrepare(app);
        const int bx0 = tileX(b), by0 = tileY(b);
        const float ax0 = a.x, ay0 = a.y;
        const int ax0t = static_cast<int>(ax0) / 32, ay0t = static_cast<int>(ay0) / 32;
        const bool shared = ax0t == bx0 && ay0t == by0;  // both stepped in on one frame
        movePlayer(app, &app->player1, ka.up, ka.right, ka.down, ka.left, 0);
        const int ax1 = tileX(a), ay1 = tileY(a);
        movePlayer(app, &app->player2, kb.up, kb.right, kb.down, kb.left, 0);

        for (const Body* p : {&a, &b}) {
            const int tx = tileX(*p), ty = tileY(*p);
            ASSERT_GE(p->x, 0);
            ASSERT_GE(p->y, 0);
            ASSERT_LT(tx, kTilesX);
            ASSERT_LT(ty, kTilesY);
            ASSERT_EQ(app->obstacleGrid[tx][ty], 0) << "frame " << frame << " at " << p->x << "," << p->y;
        }
        // Neither walks into the tile the other held when the frame began.
        if (!shared) {
            ASSERT_FALSE(ax1 == bx0 && ay1 == by0) << "frame " << frame;
            ASSERT_FALSE(tileX(b) == ax0t && tileY(b) == ay0t) << "frame " << frame;
        }

        moves += (a.x != ax0 || a.y != ay0);
        meetings += std::abs(tileX(a) - tileX(b)) <= 1 && std::abs(tileY(a) - tileY(b)) <= 1;
    }
    // The walk really went places and the two really got in each other's way.
    EXPECT_GT(moves, 1000);
    EXPECT_GT(meetings, 20);
}

}  // namespace
