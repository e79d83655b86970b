#include <cmath>
#include <cstring>

#include "aStarLibrary.h"
#include "gameplay.h"
#include "sound.h"
#include "support.h"
#include "vexhollow.h"

namespace {

class Rules : public GameTest {
protected:
    void putPlayer(Player& p, float x, float y, float angle) {
        p.body.x = x;
        p.body.y = y;
        p.body.angle = angle;
    }
    void putHead(float x, float y) {
        app->head.body.x = x;
        app->head.body.y = y;
    }
};

TEST_F(Rules, NearMeansUnderThirtyTwoWholePixelsApart) {
    struct Case {
        float ax, ay, bx, by;
        bool isNear;
    } cases[] = {
        {0, 0, 31, 0, true},      {0, 0, 32, 0, false},   {10, 10, 32, 32, true},
        {10, 10, 33, 33, false},  {31.9f, 0, 0, 0, true}, {32.9f, 0, 0.9f, 0, false},
        {-0.9f, 0, 31.5f, 0, true},  // both truncate toward zero
    };
    for (const Case& c : cases) {
        Body a{}, b{};
        a.x = c.ax;
        a.y = c.ay;
        b.x = c.bx;
        b.y = c.by;
        EXPECT_EQ(near(&a, &b) != 0, c.isNear) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
    }
}

TEST_F(Rules, ChargeClimbsByThreeAndThePickUpComesAtNinetyThree) {
    Player& p1 = app->player1;
    putPlayer(p1, 528, 388, 90);  // 20 px below the idol, facing it
    p1.special.state = kStateAttack;
    for (int expected = 3; expected <= 93; expected += 3) {
        playerChargeSpecialAttack(app, &p1);
        ASSERT_EQ(p1.charge, expected);
        ASSERT_EQ(p1.carrying, 0);
    }
    EXPECT_EQ(p1.special.state, kStateWalk);  // charging ends a flight
    playerChargeSpecialAttack(app, &p1);
    EXPECT_EQ(p1.carrying, 1);
    EXPECT_EQ(p1.charge, 0);
    EXPECT_EQ(app->head.body.state, kStateAttack);
    EXPECT_FLOAT_EQ(p1.body.x, 528);  // 16 px short of the idol along the heading
    EXPECT_FLOAT_EQ(p1.body.y, 384);
    EXPECT_EQ(app->winner, nullptr);

    // While carrying, away from home, the charge stays where it is.
    playerChargeSpecialAttack(app, &p1);
    EXPECT_EQ(p1.charge, 0);
    EXPECT_EQ(p1.carrying, 1);
}

TEST_F(Rules, PickUpNeedsReachChargeAnOpenGameAndALiveIdol) {
    struct Case {
        const char* what;
        float distance;
        int charge;
        bool decided, idolDestroyed;
        bool picksUp;
        int chargeAfter;
    } cases[] = {
        {"walks into reach fully charged", 31, 102, false, false, true, 0},
        {"charge 90 is not enough", 20, 90, false, false, false, 93},
        {"out of reach", 32, 93, false, false, false, 96},
        {"game already won", 20, 93, true, false, false, 96},
        {"idol destroyed", 20, 93, false, true, false, 93},
        {"full charge does not climb", 40, 102, false, false, false, 102},
    };
    for (const Case& c : cases) {
        freshGame(app);
        Player& p1 = app->player1;
        putPlayer(p1, 528, 368 + c.distance, 90);
        p1.charge = c.charge;
        if (c.decided) app->winner = &app->player2;
        if (c.idolDestroyed) app->head.body.life = 0;
        playerChargeSpecialAttack(app, &p1);
        EXPECT_EQ(p1.carrying, c.picksUp ? 1 : 0) << c.what;
        EXPECT_EQ(p1.charge, c.chargeAfter) << c.what;
    }
}

TEST_F(Rules, BlockedStepKeepsThatAxis) {
    // Facing down, the place behind the idol lies in the obstacle tile above
    // it: only the x step is taken.
    Player& p1 = app->player1;
    putHead(528, 358);                // tile (16, 11)
    putPlayer(p1, 540, 380, 270);     // facing down: wants (528, 342), in tile (16, 10)
    p1.charge = 93;
    playerChargeSpecialAttack(app, &p1);
    EXPECT_EQ(p1.carrying, 1);
    EXPECT_FLOAT_EQ(p1.body.x, 528);
    EXPECT_FLOAT_EQ(p1.body.y, 380);  // (16, 10) is an obstacle
}

TEST_F(Rules, TheIdolItselfMustReachHome) {
    Player& p1 = app->player1;
    const float hx = static_cast<float>(p1.homeX), hy = static_cast<float>(p1.homeY);
    struct Case {
        float idolOffset;
        bool wins;
    } cases[] = {{10, true}, {14.3f, true}, {14.5f, false}, {16, false}};
    for (const Case& c : cases) {
        freshGame(app);
        // Picked up right next to home, in one call.
        putHead(hx + c.idolOffset, hy);
        putPlayer(p1, hx + c.idolOffset + 20, hy, 180);
        p1.charge = 93;
        playerChargeSpecialAttack(app, &p1);
        EXPECT_EQ(app->winner == &p1, c.wins) << c.idolOffset;
        EXPECT_EQ(p1.carrying, c.wins ? 0 : 1) << c.idolOffset;
        EXPECT_EQ(p1.charge, c.wins ? 3 : 0) << c.idolOffset;  // a win goes on to charge
    }
    // A carrier standing on home with the idol in front has not won.
    freshGame(app);
    putPlayer(p1, hx, hy, 90);
    putHead(hx, hy - 16);
    p1.carrying = 1;
    playerChargeSpecialAttack(app, &p1);
    EXPECT_EQ(app->winner, nullptr);
}

TEST_F(Rules, GoingDownPlaysTheRightScream) {
    struct Case {
        Player App::*who;
        SoundEffect scream;
    } cases[] = {{&App::player1, kSoundRexDeath}, {&App::player2, kSoundOsricDeath}};
    for (const Case& c : cases) {
        Player& p = app->*c.who;
        p.body.life = -0.3f;
        p.body.state = kStateAttack;
        p.body.frame = 2.5f;
        const int screams = soundPlayCount(c.scream);
        checkPlayerLife(&p, app);
        EXPECT_EQ(p.body.state, kStateDown);
        EXPECT_EQ(p.body.life, 0.0f);
        EXPECT_EQ(p.body.frame, 0.0f);
        EXPECT_EQ(soundPlayCount(c.scream), screams + 1);
    }
    app->player1.body.life = 12;
    app->player1.body.state = kStateWalk;
    checkPlayerLife(&app->player1, app);
    EXPECT_EQ(app->player1.body.life, 9.0f);
}

TEST_F(Rules, DownPlayerGetsUpAfterOneHundredEightyFrames) {
    Player& p1 = app->player1;
    p1.body.life = 0;
    p1.body.state = kStateDown;
    p1.carrying = 1;
    const int wakeups = soundPlayCount(kSoundWakeup);
    for (int frame = 1; frame < 180; ++frame) {
        p1.charge = 30;  // a down player's charge never builds up
        checkPlayerLife(&p1, app);
        ASSERT_EQ(p1.body.state, kStateDown) << frame;
        ASSERT_EQ(p1.charge, 0);
        ASSERT_EQ(p1.carrying, 0);
    }
    checkPlayerLife(&p1, app);
    EXPECT_EQ(p1.body.state, kStateWalk);
    EXPECT_EQ(p1.body.life, 9.0f);
    EXPECT_EQ(soundPlayCount(kSoundWakeup), wakeups + 1);
}

TEST_F(Rules, LoserFallsToZeroInOneHundredThirteenFrames) {
    Player& winner = app->player2;
    Player& loser = app->player1;
    app->winner = &winner;
    winner.body.life = 9.5f;
    for (int frame = 1; frame <= 112; ++frame) {
        checkPlayerLife(&loser, app);
        ASSERT_GT(loser.body.life, 0.0f) << frame;
        ASSERT_EQ(loser.body.state, kStateDown);
    }
    checkPlayerLife(&loser, app);
    EXPECT_LE(loser.body.life, 0.0f);
    EXPECT_NEAR(loser.body.life, -0.04f, 1e-4);
    const float bottom = loser.body.life;
    checkPlayerLife(&loser, app);
    EXPECT_EQ(loser.body.life, bottom);  // and stays there

    checkPlayerLife(&winner, app);
    EXPECT_EQ(winner.body.life, 9.0f);
    EXPECT_EQ(winner.body.state, kStateWalk);
}

TEST_F(Rules, FrameOfPlayAppliesTheEndOfGameRules) {
    Player& p1 = app->player1;
    Player& p2 = app->player2;

    // The winner's hands are emptied.
    app->winner = &p1;
    p1.carrying = 1;
    gameplayRules(app);
    EXPECT_EQ(p1.carrying, 0);

    // A destroyed idol keeps both players down, every frame, with no recovery
    // and no charging.
    freshGame(app);
    app->head.body.life = 0;
    p1.body.life = 5;
    for (int frame = 0; frame < 5; ++frame) {
        p2.body.state = kStateWalk;
        gameplayRules(app);
        EXPECT_EQ(p1.body.state, kStateDown);
        EXPECT_EQ(p2.body.state, kStateDown);
        playerChargeSpecialAttack(app, &p1);
        EXPECT_EQ(p1.charge, 0);
    }
    EXPECT_EQ(p1.body.life, 5.0f);
    EXPECT_EQ(p2.body.life, 9.0f);
}

// Zombies biting through the whole frame of play. The life rules hold a fallen
// player at zero, restarting the down animation, for as long as the idol is
// gone; each fall to zero screams exactly once, before, during and after a draw.
class Screams : public Rules {
protected:
    static constexpr float centre(int tile) { return tile * 32.0f + 16.0f; }
    void SetUp() override {
        Rules::SetUp();
        std::memset(pathTables->pathStatus, 0, sizeof(pathTables->pathStatus));
        std::memset(pathTables->pathLocation, 0, sizeof(pathTables->pathLocation));
        app->player1.lastBittenTime = app->player2.lastBittenTime = app->head.lastBittenTime = 0;
        // Row 22 is open from tile 10 to 30.
        putPlayer(app->player1, centre(12), centre(22), 0);
        putPlayer(app->player2, centre(18), centre(22), 0);
        putHead(centre(26), centre(22));
    }
    // A zombie in the tile next to its victim, planned toward it this very
    // moment, so that it bites in the next frame whoever else is up or down.
    void aimZombie(int slot, Player& victim) {
        Enemy& e = app->enemies[slot];
        e = Enemy{};
        e.active = 1;
        e.body.x = victim.body.x + 20;
        e.body.y = victim.body.y;
        e.body.life = 0.1f;
        e.body.damage = 0.75f;
        e.body.turnRate = 0.05f;
        e.body.speed = e.body.baseSpeed = 2;
        e.body.sprite = &app->enemySprite;
        e.target = &victim;
        e.pathSlot = 3 * slot;
        e.otherPath1 = 3 * slot + 1;
        e.otherPath2 = 3 * slot + 2;
        e.lastPlanTime = static_cast<int>(gameTicks());
        pathLocation[e.pathSlot] = 0;
        pathStatus[e.pathSlot] = FindPath(e.pathSlot, static_cast<int>(e.body.x), static_cast<int>(e.body.y),
                                          static_cast<int>(victim.body.x), static_cast<int>(victim.body.y));
    }
    void frame(Uint32 ms = 250) {  // by default past the spacing between two bites on one victim
        clockAdvance(ms);
        app->player1.body.frame = app->player2.body.frame = 2.5f;  // somewhere in the down animation
        runFrame(app);
    }
    int screams(const Player& p) { return soundPlayCount(&p == &app->player1 ? kSoundRexDeath : kSoundOsricDeath); }
};

TEST_F(Screams, IdolFallingInTheFrameOfTheFallAndFallsAfterTheDraw) {
    Player& p1 = app->player1;
    Player& p2 = app->player2;
    const int p1Screams = screams(p1), p2Screams = screams(p2);

    // The idol and player 1 are both bitten to zero in the same frame.
    p1.body.life = 0.75f;
    app->head.body.life = 0.75f;
    aimZombie(0, p1);
    aimZombie(1, app->head);
    frame();
    ASSERT_EQ(app->head.body.life, 0.0f);
    EXPECT_EQ(p1.body.life, 0.0f);
    EXPECT_EQ(p1.body.state, kStateDown);
    EXPECT_EQ(screams(p1), p1Screams + 1) << "bitten to zero as the idol falls";
    EXPECT_EQ(screams(p2), p2Screams);

    // Lying at zero: silent, the down animation restarted every frame.
    for (int i = 0; i < 5; ++i) {
        aimZombie(0, p1);
        frame();
        EXPECT_EQ(p1.body.frame, 0.0f) << i;
        EXPECT_EQ(p1.body.state, kStateDown);
    }
    EXPECT_EQ(screams(p1), p1Screams + 1);

    // Player 2, laid down by the draw, bitten from above zero to zero.
    p2.body.life = 0.75f;
    aimZombie(2, p2);
    frame();
    EXPECT_EQ(p2.body.life, 0.0f);
    EXPECT_EQ(screams(p2), p2Screams + 1) << "bitten to zero after the draw";
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(p2.body.frame, 0.0f);
    EXPECT_EQ(screams(p2), p2Screams + 1);
    EXPECT_EQ(screams(p1), p1Screams + 1);
}

TEST_F(Screams, FallJustBeforeTheDrawScreamsOnce) {
    Player& p1 = app->player1;
    const int before = screams(p1);
    p1.body.life = 0.75f;
    aimZombie(0, p1);
    frame();
    EXPECT_EQ(screams(p1), before + 1);
    EXPECT_EQ(p1.body.state, kStateDown);

    // The idol falls the next frame, before any recovery has lifted player 1.
    app->head.body.life = 0.75f;
    aimZombie(1, app->head);
    frame();
    ASSERT_EQ(app->head.body.life, 0.0f);
    EXPECT_EQ(p1.body.life, 0.0f);
    EXPECT_EQ(screams(p1), before + 1);

    // In a game that goes on, a player who has got up screams at the next fall.
    freshGame(app);
    SetUp();
    p1.body.life = 0.75f;
    aimZombie(0, p1);
    frame();
    app->enemies[0].active = 0;
    for (int i = 0; i < 180; ++i) frame(33);
    ASSERT_EQ(p1.body.state, kStateWalk);
    p1.body.life = 0.75f;
    aimZombie(0, p1);
    frame();
    EXPECT_EQ(screams(p1), before + 3);
}

}  // namespace
