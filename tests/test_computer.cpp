// The computer players: they act only through pad input, deterministically,
// never touch the state or the zombies' path finder, and a partner never
// hurts its partner. Also their command line and the menu's footer line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/computer.h"
#include "aStarLibrary.h"
#include "platform/gamepad.h"
#include "platform/options.h"
#include "session/digest.h"
#include "session/replay.h"
#include "support.h"

namespace {

ComputerSeat seat(ComputerRole role, ComputerSkill skill) {
    ComputerSeat s;
    s.on = true;
    s.role = role;
    s.skill = skill;
    return s;
}

// The zombies' path finder as a new process has it, so two runs in one test
// program start alike.
void clearPathFinder() {
    // Not the path finder's, but also left over from an earlier game: the
    // bite spacing counts from the last bite, which a new game keeps.
    testApp()->player1.lastBittenTime = testApp()->player2.lastBittenTime = 0;
    testApp()->head.lastBittenTime = 0;  // the idol too, bitten once both players are down
    resetPathTables(&testApp()->paths);
}

class ComputerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        setGamepadCount(0);
        clearPathFinder();
        identicalStart(app);
    }
    void TearDown() override {
        computerStop();
        replayReset();
        GameTest::TearDown();
    }
    // A match of two hard computers, a rival and its partner, from a new game.
    uint64_t playComputers(int frames) {
        clearPathFinder();
        identicalStart(app);
        const ComputerSeat both[2] = {seat(ComputerRole::Rival, ComputerSkill::Hard),
                                      seat(ComputerRole::Partner, ComputerSkill::Hard)};
        computerStart(both, 42);
        runFrames(app, frames);
        return gameDigest(app);
    }
};

}  // namespace

TEST_F(ComputerTest, SameStateAndHistoryGiveTheSameMatch) {
    const uint64_t first = playComputers(1200);
    const int kills = app->player1.body.kills + app->player2.body.kills;
    EXPECT_GT(kills, 0) << "the computers fought";
    EXPECT_NE(app->player1.body.x, static_cast<float>(app->player1.homeX)) << "player 1 left home";
    EXPECT_EQ(playComputers(1200), first);
}

// Recorded, the computer's input is plain pad events: played back with no
// computer at all, the match ends in the same state.
TEST_F(ComputerTest, ItsInputReplayedAsPlainPadInputGivesTheSameMatch) {
    TempDir dir;
    clearPathFinder();
    identicalStart(app);
    const ComputerSeat both[2] = {seat(ComputerRole::Rival, ComputerSkill::Hard),
                                  seat(ComputerRole::Rival, ComputerSkill::Easy)};
    computerStart(both, 7);
    ASSERT_TRUE(replayRecordStart(dir.file("c.vxr").c_str()));
    runFrames(app, 900);
    const uint64_t played = gameDigest(app);
    ASSERT_TRUE(replayFinish(played));

    computerStop();
    clearPathFinder();
    identicalStart(app);
    std::string error;
    ASSERT_TRUE(replayPlayStart(dir.file("c.vxr").c_str(), &error)) << error;
    replayApplyGamepads();  // the recorded computer seats drive pads 6 and 7
    EXPECT_FALSE(computerPlaying());
    runFrames(app, 900);
    const uint64_t replayed = gameDigest(app);
    EXPECT_TRUE(replayFinish(replayed));
    EXPECT_EQ(replayed, played);
}

// Thinking reads the state and the grids, and writes neither them nor the
// zombies' path finder.
TEST_F(ComputerTest, ThinkingWritesNeitherTheStateNorThePathFinder) {
    runFrames(app, 400);  // zombies out and planned
    const ComputerSeat both[2] = {seat(ComputerRole::Rival, ComputerSkill::Hard),
                                  seat(ComputerRole::Partner, ComputerSkill::Normal)};
    computerStart(both, 3);
    std::vector<unsigned char> state(sizeof(App));
    memcpy(state.data(), app, sizeof(App));
    // The state holds the zombies' path finder too: tables, markers and slots.
    for (int i = 0; i < 60; ++i) {
        computerThink(computerMind(1), app);
        computerThink(computerMind(2), app);
    }
    EXPECT_EQ(memcmp(state.data(), app, sizeof(App)), 0);
}

// Whatever stands around them, a partner's whips never reach its partner,
// and it never throws the special.
TEST_F(ComputerTest, APartnerNeverHurtsItsPartner) {
    const struct {
        const char* name;
        float dx, dy;        // partner (player 2) from player 1
        float angle;         // partner's heading
        bool carrying;       // player 1 holds the idol
        std::vector<std::pair<float, float>> zombies;  // from player 1
    } cases[] = {
        {"side by side, zombie beyond", 40, 0, 0, false, {{90, 0}}},
        {"facing its partner, zombie between", 48, 0, 180, false, {{24, 8}}},
        {"zombies behind the partner's back", 40, 0, 0, false, {{-34, 0}, {-40, 30}, {90, 10}}},
        {"escorting a carrier, crowd ahead", 30, 30, 135, true, {{0, -50}, {20, -60}, {-20, -55}, {60, 0}}},
        {"in the same tile", 6, 4, 90, false, {{0, 40}, {40, 40}}},
        {"diagonal, zombies all round", -32, -32, 315, false, {{0, 40}, {40, 0}, {-40, 0}, {0, -40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearPathFinder();
        identicalStart(app);
        app->nextWaveTime = static_cast<int>(gameTicks()) + 10000000;  // no waves: only these zombies
        Player& p1 = app->player1;
        p1.body.x = 496;  // open ground west of the idol
        p1.body.y = 400;
        if (c.carrying) {
            p1.carrying = 1;
            app->head.body.state = kStateAttack;
        }
        app->player2.body.x = p1.body.x + c.dx;
        app->player2.body.y = p1.body.y + c.dy;
        app->player2.body.angle = c.angle;
        int slot = 0;
        for (const auto& z : c.zombies) {
            Enemy& e = app->enemies[slot];
            e = Enemy{};
            e.body.x = p1.body.x + z.first;
            e.body.y = p1.body.y + z.second;
            e.body.life = 0.1f;
            e.body.bounty = 0.10714286f;
            e.body.damage = 0.75f;
            e.body.speed = e.body.baseSpeed = 2.0f;
            e.body.turnRate = 0.05f;
            e.body.sprite = &app->enemySprite;
            e.active = 1;
            e.pathSlot = 3 * slot;
            e.lastPlanTime = static_cast<int>(gameTicks()) + 10000000;  // standing still: they never bite
            ++slot;
        }
        const ComputerSeat partner[2] = {ComputerSeat{}, seat(ComputerRole::Partner, ComputerSkill::Hard)};
        computerStart(partner, 11);
        // Player 1 holds the attack key while it carries, as a carrier must.
        if (c.carrying) holdKey(keybind[5], true);
        int whips = 0;
        for (int f = 0; f < 150; ++f) {
            const float life = p1.body.life;
            const int state = app->player2.body.state;
            runFrames(app, 1);
            if (app->player2.body.state == kStateAttack && state != kStateAttack) ++whips;
            ASSERT_GE(p1.body.life, life) << "frame " << f;
            ASSERT_NE(app->player2.special.state, kStateAttack) << "frame " << f;
        }
        releaseAllKeys();
        EXPECT_GT(whips, 0) << "the partner fought";
        computerStop();
    }
}

// A carrier bitten down leaves the idol where it fell, still drawn as held
// until someone picks it up: the partner sees that nobody carries it and
// takes it home itself.
TEST_F(ComputerTest, APartnerPicksTheIdolUpAfterItsCarrierIsBittenDown) {
    app->nextWaveTime = static_cast<int>(gameTicks()) + 10000000;  // no waves: nothing else to do
    Player& p1 = app->player1;
    p1.body.x = app->head.body.x - 16;
    p1.body.y = app->head.body.y;
    p1.carrying = 1;
    app->head.body.state = kStateAttack;
    app->player2.body.x = app->head.body.x + 120;
    app->player2.body.y = app->head.body.y;
    const ComputerSeat partner[2] = {ComputerSeat{}, seat(ComputerRole::Partner, ComputerSkill::Normal)};
    computerStart(partner, 9);
    holdKey(keybind[5], true);
    p1.body.life = 0;  // the last bite
    runFrames(app, 2);
    releaseAllKeys();
    ASSERT_EQ(p1.body.state, kStateDown);
    ASSERT_EQ(app->head.body.state, kStateAttack) << "the idol still shows as held";
    bool picked = false;
    for (int f = 0; f < 150 && !picked; ++f) {
        runFrames(app, 1);
        picked = app->player2.carrying != 0;
    }
    EXPECT_TRUE(picked) << "the partner took the fallen carrier's idol";
}

// By the rules a second full charge beside the idol picks it up too, so a
// partner must never bring one near while its player holds the idol or is
// about to take it: the player keeps the idol in its hands.
TEST_F(ComputerTest, APartnerNeverTakesTheIdolOutOfItsPlayersHands) {
    const struct {
        const char* name;
        bool carrying;      // player 1 already holds the idol
        float p1dx, p2dx;   // from the idol, along x
        int holdFrom;       // the frame player 1 presses the attack key
    } cases[] = {
        {"carrying home, partner beside the idol", true, -16, 30, 0},
        {"both at the idol, the player holding first", false, -24, 40, 0},
        {"both at the idol, the player holding late", false, -24, 40, 12},
        {"the partner nearer the idol", false, -56, 20, 0},
    };
    for (ComputerSkill skill : {ComputerSkill::Easy, ComputerSkill::Normal, ComputerSkill::Hard}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(computerSkillName(skill)) + ": " + c.name);
            clearPathFinder();
            identicalStart(app);
            Player& p1 = app->player1;
            Player& p2 = app->player2;
            const Body& head = app->head.body;
            p1.body.x = head.x + c.p1dx;
            p1.body.y = head.y;
            p2.body.x = head.x + c.p2dx;
            p2.body.y = head.y;
            if (c.carrying) {
                p1.carrying = 1;
                app->head.body.state = kStateAttack;
            }
            const ComputerSeat partner[2] = {ComputerSeat{}, seat(ComputerRole::Partner, skill)};
            computerStart(partner, 13);
            int carried = 0;
            for (int f = 0; f < 400; ++f) {
                if (f == c.holdFrom) holdKey(keybind[5], true);
                // Toward the idol until it is held, then home to the south-west.
                holdKey(keybind[2], p1.carrying != 0);
                holdKey(keybind[3], p1.carrying != 0);
                holdKey(keybind[4], !p1.carrying && p1.body.x < head.x - 24);
                runFrames(app, 1);
                ASSERT_FALSE(p1.carrying && p2.carrying) << "frame " << f;
                if (!p1.carrying || p1.body.state == kStateDown) continue;
                ++carried;
                const float d = std::hypot(p2.body.x - head.x, p2.body.y - head.y);
                ASSERT_FALSE(p2.charge > 90 && d < 32.0f) << "frame " << f << ": charge " << p2.charge;
            }
            releaseAllKeys();
            EXPECT_GT(carried, 100) << "player 1 carried the idol";
            computerStop();
        }
    }
}

// A carrier far from its home, with no zombie about: a hard rival comes and
// whips it down (a carrier cannot whip back); a normal one leaves it be
// until it nears home and only tries to take the idol.
TEST_F(ComputerTest, AHardRivalContestsACarryFarFromHome) {
    const struct {
        ComputerSkill skill;
        bool whipsTheCarrier;
    } cases[] = {{ComputerSkill::Hard, true}, {ComputerSkill::Normal, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(computerSkillName(c.skill));
        clearPathFinder();
        identicalStart(app);
        app->nextWaveTime = static_cast<int>(gameTicks()) + 10000000;  // no waves, no zombies
        Player& p1 = app->player1;
        p1.body.x = 496;  // the middle: far from player 1's home in the south-west
        p1.body.y = 400;
        p1.carrying = 1;
        app->head.body.state = kStateAttack;
        app->player2.body.x = p1.body.x + 150;
        app->player2.body.y = p1.body.y;
        const ComputerSeat rival[2] = {ComputerSeat{}, seat(ComputerRole::Rival, c.skill)};
        computerStart(rival, 5);
        holdKey(keybind[5], true);  // player 1 holds the idol, standing still
        bool hurt = false;
        for (int f = 0; f < 120 && !hurt; ++f) {
            runFrames(app, 1);
            hurt = p1.body.life < 9.0f;
        }
        releaseAllKeys();
        EXPECT_EQ(hurt, c.whipsTheCarrier);
        computerStop();
    }
}

TEST(ComputerOptions, RolesSkillsSeatsAndRefusals) {
    const struct {
        std::vector<const char*> args;
        bool ok;
        bool on1, on2;
        ComputerRole role1, role2;
        ComputerSkill skill1, skill2;
    } lines[] = {
        {{"--computer", "2"}, true, false, true, ComputerRole::Rival, ComputerRole::Rival, ComputerSkill::Normal,
         ComputerSkill::Normal},
        {{"--computer", "1", "--role", "partner", "--skill", "hard"}, true, true, false, ComputerRole::Partner,
         ComputerRole::Partner, ComputerSkill::Hard, ComputerSkill::Hard},
        {{"--computer=both", "--role=rival,partner", "--skill", "hard,easy"}, true, true, true, ComputerRole::Rival,
         ComputerRole::Partner, ComputerSkill::Hard, ComputerSkill::Easy},
        {{"--computer", "both", "--headless", "--seed", "12", "--frames", "300"}, true, true, true,
         ComputerRole::Rival, ComputerRole::Rival, ComputerSkill::Normal, ComputerSkill::Normal},
        {{"--computer", "3"}, false},
        {{"--computer"}, false},
        {{"--role", "partner"}, false},                         // no computer to give it to
        {{"--computer", "2", "--role", "friend"}, false},
        {{"--computer", "2", "--role", "rival,"}, false},
        {{"--computer", "2", "--skill", "hard,easy,normal"}, false},
        {{"--computer", "2", "--skill", "Hard"}, false},
        {{"--computer", "2", "--skill", "novice"}, true, false, true, ComputerRole::Rival, ComputerRole::Rival,
         ComputerSkill::Novice, ComputerSkill::Novice},
        {{"--computer", "2", "--role", "partner,rival"}, false},  // player 1 has no computer to be a partner
        {{"--computer", "1", "--skill", "hard,easy"}, false},
        {{"--computer", "2", "--host"}, false},                 // no computer in network play
        {{"--computer", "1", "--join", "example.org"}, false},
        {{"--computer", "2", "--play", "a.vxr"}, false},
        {{"--computer", "2", "--seed", "-1"}, false},
        {{"--computer", "2", "--seed", "4294967296"}, false},
        {{"--computer", "2", "--frames", "100"}, false},        // frames only headless
        {{"--computer", "both", "--headless", "--frames", "0"}, false},
    };
    for (const auto& line : lines) {
        std::vector<const char*> argv{"vexhollow"};
        argv.insert(argv.end(), line.args.begin(), line.args.end());
        std::string shown;
        for (const char* a : line.args) shown += std::string(a) + " ";
        Options o;
        std::string error;
        const OptionsVerdict v = parseOptions(static_cast<int>(argv.size()), argv.data(), &o, &error);
        ASSERT_EQ(v == OptionsVerdict::Run, line.ok) << shown << error;
        if (!line.ok) {
            EXPECT_FALSE(error.empty()) << shown;
            continue;
        }
        EXPECT_EQ(o.computer[0].on, line.on1) << shown;
        EXPECT_EQ(o.computer[1].on, line.on2) << shown;
        EXPECT_EQ(o.computer[0].role, line.role1) << shown;
        EXPECT_EQ(o.computer[1].role, line.role2) << shown;
        EXPECT_EQ(o.computer[0].skill, line.skill1) << shown;
        EXPECT_EQ(o.computer[1].skill, line.skill2) << shown;
    }
    Options o;
    std::string error;
    const char* seeded[] = {"vexhollow", "--computer", "both", "--headless", "--seed", "4294967295"};
    ASSERT_EQ(parseOptions(6, seeded, &o, &error), OptionsVerdict::Run) << error;
    EXPECT_TRUE(o.seedGiven);
    EXPECT_EQ(o.seed, 4294967295u);
    // Refused with one line on standard error, pointing at --help, and status 2.
    const char* network[] = {"vexhollow", "--computer", "2", "--host"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(answerCommandLine(4, network, &o), 2);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "vexhollow: --computer cannot be used in network play; try 'vexhollow --help'\n");
    const char* oneSeat[] = {"vexhollow", "--computer", "2", "--role", "partner,rival"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(answerCommandLine(5, oneSeat, &o), 2);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("only player 2"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

TEST(ComputerMenu, TheFooterSaysWhoPlaysWhenTheComputerHoldsASeat) {
    const ComputerSeat none{};
    const ComputerSeat hardPartner = seat(ComputerRole::Partner, ComputerSkill::Hard);
    const ComputerSeat easyRival = seat(ComputerRole::Rival, ComputerSkill::Easy);
    const struct {
        ComputerSeat s1, s2;
        const char* line;
    } cases[] = {
        {none, none, ""},
        {none, hardPartner, "player 2: the computer, partner, hard"},
        {easyRival, none, "player 1: the computer, rival, easy"},
        {easyRival, hardPartner, "player 1: the computer, rival, easy; player 2: the computer, partner, hard"},
    };
    for (const auto& c : cases) {
        const ComputerSeat seats[2] = {c.s1, c.s2};
        EXPECT_EQ(computerFooterLine(seats), c.line);
    }
}

// The computer's seats have pads of their own; the real pads drive the seats
// people hold, so with the computer on seat 2 one pad plays player 1.
TEST(ComputerPads, RealPadsDriveOnlyThePeoplesSeats) {
    const struct {
        int seats, padCount;
        std::vector<int> players;  // for pads 0, 1, 6, 7
    } cases[] = {
        {0, 1, {2, 0, 0, 0}},
        {0, 2, {1, 2, 0, 0}},  // no computer: pads 6 and 7 drive nobody
        {2, 1, {1, 0, 0, 2}},
        {2, 2, {1, 0, 0, 2}},
        {1, 1, {2, 0, 1, 0}},
        {3, 2, {0, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        setComputerSeats(c.seats);
        const int pads[] = {0, 1, 6, 7};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(gamepadPlayer(pads[i], c.padCount), c.players[i])
                << "seats " << c.seats << ", " << c.padCount << " pads, pad " << pads[i];
    }
    setComputerSeats(0);
}
