#include <cmath>

#include "gameplay.h"
#include "sound.h"
#include "support.h"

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
    renderGameplay(app);
    EXPECT_EQ(p1.carrying, 0);

    // A destroyed idol keeps both players down, every frame, with no recovery
    // and no charging.
    freshGame(app);
    app->head.body.life = 0;
    p1.body.life = 5;
    for (int frame = 0; frame < 5; ++frame) {
        p2.body.state = kStateWalk;
        renderGameplay(app);
        EXPECT_EQ(p1.body.state, kStateDown);
        EXPECT_EQ(p2.body.state, kStateDown);
        playerChargeSpecialAttack(app, &p1);
        EXPECT_EQ(p1.charge, 0);
    }
    EXPECT_EQ(p1.body.life, 5.0f);
    EXPECT_EQ(p2.body.life, 9.0f);
}

TEST_F(Rules, AfterTheIdolIsGoneAFallenPlayerScreamsOnce) {
    Player& p1 = app->player1;
    app->head.body.life = 0;
    p1.body.life = -0.5f;
    const int screams = soundPlayCount(kSoundRexDeath);
    for (int frame = 0; frame < 30; ++frame) {
        p1.body.frame += 0.2f;  // the down animation runs on
        checkPlayerLife(&p1, app);
        EXPECT_EQ(p1.body.state, kStateDown);
        EXPECT_EQ(p1.body.life, 0.0f);
    }
    EXPECT_EQ(soundPlayCount(kSoundRexDeath), screams + 1);
    EXPECT_GT(p1.body.frame, 5.0f);
}

}  // namespace
