#include <cstdlib>
#include <cstring>

#include "aStarLibrary.h"
#include "gameplay.h"
#include "movement.h"
#include "sound.h"
#include "support.h"

namespace {

// Row 12 of the shipped arena is open from tile 10 to tile 24: room to fight in.
constexpr float kRowY = 12 * 32 + 16;

class Combat : public GameTest {
protected:
    Enemy& placeZombie(int slot, float x, float y) {
        Enemy& e = app->enemies[slot];
        e = Enemy{};
        e.active = 1;
        e.body.x = x;
        e.body.y = y;
        e.body.angle = 270;
        e.body.life = 0.1f;
        e.body.bounty = 0.10714286f;
        e.body.damage = 0.75f;
        e.body.speed = 2;
        e.body.sprite = &app->enemySprite;
        return e;
    }
    void putPlayer(Player& p, float x, float y, float angle) {
        p.body.x = x;
        p.body.y = y;
        p.body.angle = angle;
    }
    // Rebuilds who-stands-where, as the start of a frame does.
    void stamp() { movePrepare(app); }

    // Whether exactly n numbers have been drawn from the game's generator
    // since it was seeded with seed.
    bool drewSince(unsigned seed, int n) const {
        GameRandom expected;
        seedGameRandom(&expected, seed);
        for (int i = 0; i < n; ++i) drawGameRandom(&expected);
        return std::memcmp(&expected, &app->rng, sizeof expected) == 0;
    }
};

TEST_F(Combat, FirstRayKillsTheZombieAndLaterRaysStopAtIt) {
    Player& p1 = app->player1;
    putPlayer(p1, 411, kRowY, 0);  // the zombie's tile starts 37 px ahead
    Enemy& z = placeZombie(0, 464, kRowY);
    stamp();
    app->waveAlive = 5;
    const int bites = soundPlayCount(kSoundBite);
    const int whips = soundPlayCount(kSoundAttack);

    playerAttack(app, &p1);
    EXPECT_EQ(z.body.life, 0.0f);
    EXPECT_EQ(app->waveAlive, 4);
    EXPECT_FLOAT_EQ(p1.body.life, 9.0f + 0.10714286f);
    EXPECT_EQ(p1.body.kills, 1);
    EXPECT_EQ(soundPlayCount(kSoundBite), bites);
    EXPECT_EQ(soundPlayCount(kSoundAttack), whips + 1);
    EXPECT_EQ(p1.body.state, kStateAttack);
    EXPECT_EQ(p1.body.frame, 0.0f);
    EXPECT_EQ(p1.charge, 0);

    // Still in this frame's occupancy grid: another ray stops at the body and
    // changes nothing.
    Enemy& behind = placeZombie(1, 496, kRowY);
    stamp();  // a zombie at life 0 is only dying from its next update on
    shoot(app, &p1.body, 0, 0, 100);
    EXPECT_EQ(z.body.life, 0.0f);
    EXPECT_EQ(behind.body.life, 0.1f);
    EXPECT_EQ(app->waveAlive, 4);
    EXPECT_EQ(p1.body.kills, 1);
    EXPECT_FLOAT_EQ(p1.body.life, 9.0f + 0.10714286f);
}

TEST_F(Combat, WhipReachesThirtyEightPixelsAheadAndAFifthBehind) {
    struct Case {
        float playerX;
        float zombieX;
        bool killed;
    } cases[] = {
        {411, 464, true},   // zombie tile 37 px ahead: only the straight ray gets there
        {409, 464, false},  // 39 px ahead: out of reach
        {386, 368, true},   // tile just behind: the straight ray starts 7 px back
        {392, 368, false},  // 9 px behind is too far back
    };
    for (const Case& c : cases) {
        freshGame(app);
        putPlayer(app->player1, c.playerX, kRowY, 0);
        Enemy& z = placeZombie(0, c.zombieX, kRowY);
        stamp();
        playerAttack(app, &app->player1);
        EXPECT_EQ(z.body.life <= 0, c.killed) << c.playerX << " -> " << c.zombieX;
    }
}

TEST_F(Combat, WhipFiresThirtySixRaysAndTheSpecialBurstSixty) {
    Player& p1 = app->player1;
    putPlayer(p1, 400, kRowY, 0);
    stamp();
    seedGameRandom(&app->rng, 5);
    playerAttack(app, &p1);  // one draw picks the whip sound, one per ray
    EXPECT_TRUE(drewSince(5, 1 + 36));

    p1.charge = 102;
    seedGameRandom(&app->rng, 5);
    playerAttack(app, &p1);  // the special's own sound is not drawn
    EXPECT_TRUE(drewSince(5, 36));

    p1.special = Body{};
    p1.special.state = kStateAttack;
    p1.special.x = 400;
    p1.special.y = kRowY;
    p1.special.sprite = &p1.specialSprite;
    seedGameRandom(&app->rng, 5);
    specialFlightStep(app, &p1);
    EXPECT_TRUE(drewSince(5, 60));

    // A down player fires nothing at all.
    p1.body.state = kStateDown;
    seedGameRandom(&app->rng, 5);
    shoot(app, &p1.body, 20, 0, 38.4f);
    EXPECT_TRUE(drewSince(5, 0));
}

TEST_F(Combat, SpecialNeedsChargeAboveNinetyNine) {
    struct Case {
        int charge;
        bool launches;
    } cases[] = {{0, false}, {99, false}, {102, true}};
    for (const Case& c : cases) {
        Player& p1 = app->player1;
        p1.body.state = kStateWalk;
        p1.special.state = kStateWalk;
        p1.special.damage = 0;
        p1.charge = c.charge;
        const int whips = soundPlayCount(kSoundAttack);
        const int specials = soundPlayCount(kSoundSpecialAttack);
        playerAttack(app, &p1);
        EXPECT_EQ(p1.special.state, c.launches ? kStateAttack : kStateWalk) << c.charge;
        EXPECT_EQ(p1.special.damage, c.launches ? 0.1f : 0.0f);
        EXPECT_EQ(soundPlayCount(kSoundSpecialAttack), specials + (c.launches ? 1 : 0));
        EXPECT_EQ(soundPlayCount(kSoundAttack), whips + (c.launches ? 0 : 1));
        EXPECT_EQ(p1.body.state, kStateAttack);
        EXPECT_EQ(p1.charge, 0);
    }
}

TEST_F(Combat, ReleasingWhileCarryingOnlyDropsTheIdolAndDownPlayersDoNothing) {
    Player& p1 = app->player1;
    p1.carrying = 1;
    p1.charge = 102;
    p1.special.state = kStateWalk;
    app->head.body.state = kStateAttack;
    const int whips = soundPlayCount(kSoundAttack);
    seedGameRandom(&app->rng, 9);
    playerAttack(app, &p1);
    EXPECT_EQ(p1.carrying, 0);
    EXPECT_EQ(app->head.body.state, kStateWalk);
    EXPECT_EQ(p1.body.state, kStateWalk);
    EXPECT_EQ(p1.special.state, kStateWalk);
    EXPECT_EQ(p1.charge, 102);
    EXPECT_EQ(soundPlayCount(kSoundAttack), whips);
    EXPECT_TRUE(drewSince(9, 0));  // no rays

    p1.body.state = kStateDown;
    p1.carrying = 1;
    playerAttack(app, &p1);
    EXPECT_EQ(p1.carrying, 1);
    EXPECT_EQ(p1.body.state, kStateDown);
    EXPECT_EQ(soundPlayCount(kSoundAttack), whips);
}

TEST_F(Combat, RaysStopAtPlayersAndHurtOnlyThoseStillUp) {
    Player& p1 = app->player1;
    Player& p2 = app->player2;
    putPlayer(p1, 400, kRowY, 0);
    putPlayer(p2, 432, kRowY, 180);
    Enemy& z = placeZombie(0, 464, kRowY);  // behind player 2 on the same line

    p2.body.state = kStateDown;
    stamp();
    shoot(app, &p1.body, 0, 0, 100);
    EXPECT_EQ(p2.body.life, 9.0f);
    EXPECT_EQ(z.body.life, 0.1f);  // the ray ended at the down player

    p2.body.state = kStateWalk;
    const int bites = soundPlayCount(kSoundBite);
    shoot(app, &p1.body, 0, 0, 100);
    EXPECT_FLOAT_EQ(p2.body.life, 8.9f);
    EXPECT_EQ(z.body.life, 0.1f);
    EXPECT_EQ(soundPlayCount(kSoundBite), bites);  // a whip makes no bite sound
}

TEST_F(Combat, ProjectileNeverHurtsItsOwnerButHurtsTheOther) {
    Player& p1 = app->player1;
    Player& p2 = app->player2;
    p1.special.damage = 0.1f;
    const int bites = soundPlayCount(kSoundBite);
    hit(app, &p1.special, &p1.body);
    EXPECT_EQ(p1.body.life, 9.0f);
    EXPECT_EQ(soundPlayCount(kSoundBite), bites);

    hit(app, &p1.special, &p2.body);
    EXPECT_FLOAT_EQ(p2.body.life, 8.9f);
    EXPECT_EQ(soundPlayCount(kSoundBite), bites + 1);

    // A burst fired from on top of its owner leaves the owner alone.
    putPlayer(p1, 400, kRowY, 0);
    putPlayer(p2, 432, kRowY, 0);
    stamp();
    p1.special = Body{};
    p1.special.state = kStateAttack;
    p1.special.damage = 0.1f;
    p1.special.x = 370;  // the tile behind the owner, so rays meet the owner first
    p1.special.y = kRowY;
    p1.special.angle = 0;
    p1.special.sprite = &p1.specialSprite;
    specialFlightStep(app, &p1);
    EXPECT_EQ(p1.body.life, 9.0f);
}

TEST_F(Combat, KillingOrHittingWhatIsAlreadyDownGivesNothing) {
    Player& p1 = app->player1;
    Player& p2 = app->player2;
    p2.body.life = 0.1f;
    hit(app, &p1.body, &p2.body);
    EXPECT_EQ(p2.body.life, 0.0f);
    EXPECT_EQ(p1.body.life, 9.0f);
    EXPECT_EQ(p1.body.kills, 0);

    Enemy& dying = placeZombie(0, 464, kRowY);
    dying.body.state = kStateDown;
    app->waveAlive = 3;
    hit(app, &p1.body, &dying.body);
    EXPECT_EQ(dying.body.life, 0.0f);
    EXPECT_EQ(app->waveAlive, 3);
    EXPECT_EQ(p1.body.kills, 0);

    hit(app, nullptr, &p2.body);
    hit(app, &p1.body, nullptr);
}

TEST_F(Combat, KillSiteMarksFollowTheSplashWeights) {
    // The real bounty is too small to leave a mark. All 21 cells around
    // tile (12, 20) are open ground.
    Enemy& z = placeZombie(0, 400, 656);
    Body whip = app->player1.body;
    hit(app, &whip, &z.body);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 24; ++y) ASSERT_EQ(app->dangerGrid[x][y] + app->bloodGrid[x][y], 0);

    // With a bounty of 1 every weight shows.
    Enemy& rich = placeZombie(1, 400, 656);
    rich.body.bounty = 1.0f;
    hit(app, &whip, &rich.body);
    int total = 0;
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 24; ++y) total += app->dangerGrid[x][y];
    EXPECT_EQ(total, 66);
    EXPECT_EQ(app->dangerGrid[12][20], 6);
    EXPECT_EQ(app->bloodGrid[13][20], 5);
    EXPECT_EQ(app->dangerGrid[11][19], 4);
    EXPECT_EQ(app->dangerGrid[12][22], 3);
    EXPECT_EQ(app->dangerGrid[14][19], 2);
    EXPECT_EQ(app->bloodGrid[10][19], 1);
}

TEST_F(Combat, BiteThatDestroysTheIdolHalvesDangerAroundBoth) {
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 24; ++y) app->dangerGrid[x][y] = 8;
    Body& head = app->head.body;  // tile (16, 11)
    head.life = 0.75f;
    Enemy& z = placeZombie(0, 17 * 32 + 16, 11 * 32 + 16);
    const int bites = soundPlayCount(kSoundBite);
    hit(app, &z.body, &head);
    EXPECT_EQ(head.life, 0.0f);
    EXPECT_EQ(soundPlayCount(kSoundBite), bites);
    EXPECT_EQ(app->dangerGrid[16][11], 2);  // near both: halved twice
    EXPECT_EQ(app->dangerGrid[19][11], 4);  // near the zombie only
    EXPECT_EQ(app->dangerGrid[14][11], 4);  // near the idol only
    EXPECT_EQ(app->dangerGrid[21][11], 8);  // near neither
    EXPECT_EQ(app->dangerGrid[17][13], 8);  // an obstacle cell is never marked
    EXPECT_EQ(app->bloodGrid[16][11], 0);
}

TEST_F(Combat, BurstReachesThirtyTwoPixelsAheadAndCreditsTheOwner) {
    struct Case {
        float x;
        bool killed;
    } cases[] = {{417, true}, {415, false}};  // zombie tile 31 or 33 px ahead
    for (const Case& c : cases) {
        freshGame(app);
        Player& p1 = app->player1;
        Enemy& z = placeZombie(0, 464, kRowY);
        stamp();
        p1.special = Body{};
        p1.special.state = kStateAttack;
        p1.special.damage = 0.1f;
        p1.special.x = c.x;
        p1.special.y = kRowY;
        p1.special.sprite = &p1.specialSprite;
        specialFlightStep(app, &p1);
        EXPECT_EQ(z.body.life <= 0, c.killed) << c.x;
        EXPECT_EQ(p1.body.kills, c.killed ? 1 : 0);
        EXPECT_FLOAT_EQ(p1.body.life, c.killed ? 9.0f + 0.10714286f : 9.0f);
        EXPECT_EQ(p1.special.kills, 0);
        EXPECT_EQ(p1.special.life, 0.0f);
        EXPECT_EQ(p1.special.x, c.x + 16);  // moved on after the burst
        EXPECT_EQ(p1.special.state, kStateAttack);
    }
}

TEST_F(Combat, ProjectileLandsAtAWallAndFliesOnOffTheMap) {
    Player& p1 = app->player1;
    Body& s = p1.special;
    s = Body{};
    s.sprite = &p1.specialSprite;
    s.state = kStateAttack;
    s.x = 7 * 32 + 16;  // tile (7, 12); the wall row starts right below
    s.y = kRowY;
    s.angle = 270;
    specialFlightStep(app, &p1);
    EXPECT_EQ(s.state, kStateDown);
    EXPECT_EQ(s.frame, 0.0f);
    EXPECT_FLOAT_EQ(s.y, kRowY + 16);  // still moves onto the wall

    int calls = 0;
    while (s.state == kStateDown && calls < 100) {
        specialFlightStep(app, &p1);
        ++calls;
    }
    EXPECT_EQ(s.state, kStateWalk);
    EXPECT_EQ(s.frame, 0.0f);
    EXPECT_GE(calls, 30);  // 0.1 a frame through the sheet's three frames
    EXPECT_LE(calls, 31);

    s.state = kStateAttack;
    s.x = 1010;
    s.y = kRowY;
    s.angle = 0;
    specialFlightStep(app, &p1);
    EXPECT_EQ(s.state, kStateAttack);
    EXPECT_FLOAT_EQ(s.x, 1026);

    // Charging again ends any flight.
    playerChargeSpecialAttack(app, &p1);
    EXPECT_EQ(s.state, kStateWalk);
}

TEST_F(Combat, HeldProjectileSitsInFrontOfItsOwnerOnceChargedPastSeven) {
    Player& p1 = app->player1;
    Body& s = p1.special;
    s = Body{};
    s.sprite = &p1.specialSprite;  // the shared game keeps its drawing sheet
    putPlayer(p1, 400, kRowY, 90);
    p1.charge = 6;
    specialFlightStep(app, &p1);
    EXPECT_EQ(s.x, 0.0f);
    p1.charge = 9;
    specialFlightStep(app, &p1);
    EXPECT_FLOAT_EQ(s.x, 400);
    EXPECT_FLOAT_EQ(s.y, kRowY - 16);
    EXPECT_EQ(s.angle, 90.0f);
    EXPECT_EQ(s.speed, 16.0f);
    EXPECT_EQ(s.state, kStateWalk);
}

}  // namespace
