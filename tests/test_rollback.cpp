// Network matches played whole in one process: two games, each with its own
// side of the match, over a simulated line with seeded delay, jitter, loss
// and reordering, in simulated time (nothing here waits).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config.h"
#include "session/digest.h"
#include "session/fresh_start.h"
#include "session/net.h"
#include "session/net_line.h"
#include "session/net_peer.h"
#include "session/replay.h"
#include "session/replay_format.h"
#include "state/save.h"
#include "support.h"
#include "vexhollow.h"

namespace {

// A small generator of our own: the players' moves must not draw from the game's.
struct Dice {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    bool chance(int percent) { return next() % 100 < static_cast<uint32_t>(percent); }
};

// One player's keys, pressed and released at random: the same keys for the
// same frame whenever they are read. The host also starts a game from the
// menu, and now and then pauses and resumes; the joiner asks for pauses too.
struct RandomPlayer {
    bool host = false;
    uint32_t seed = 0;
    uint16_t held = 0;

    ReplayFrame inputFor(uint32_t frame) {
        Dice dice{(static_cast<uint64_t>(seed) << 32) ^ (frame * 2654435761u) ^ (host ? 0x5555u : 0xAAAAu)};
        ReplayFrame input;
        input.heldRead = true;
        const int base = host ? 0 : 6;
        auto press = [&](int code, bool down) {
            ReplayEvent e;
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.value = code;
            input.events.push_back(e);
        };
        if (host && frame % 40 == 5) {  // the menu's first line: "new game" at the start, "resume" after a pause
            press(keybind[5], true);
            press(keybind[5], false);
        }
        if (dice.next() % 500 == 0) {  // a pause, which the next confirm may resume or end the game
            press(SDLK_ESCAPE, true);
            press(SDLK_ESCAPE, false);
        }
        if (dice.chance(20)) {
            const int action = 1 + static_cast<int>(dice.next() % 5);  // up, down, left, right, attack
            const uint16_t bit = static_cast<uint16_t>(1u << (base + action));
            const bool down = !(held & bit);
            press(keybind[base + action], down);
            held = static_cast<uint16_t>(down ? held | bit : held & ~bit);
        }
        input.held = held;
        return input;
    }
};

struct Side {
    App* game = nullptr;
    NetPeer peer;
    RandomPlayer player;
    std::vector<ReplayFrame> recorded;
    double nextTurn = 0;
    bool left = false;
    uint32_t stalls = 0;  // turns that could not run a frame, from the third second until the host leaves
};

void keep(void* context, const ReplayFrame& frame) { static_cast<Side*>(context)->recorded.push_back(frame); }

struct Line {
    double delayMs;
    double jitterMs;
    double lossPercent;
    double reorderPercent;
};

struct Outcome {
    uint32_t hostFrames = 0, joinerFrames = 0;
    uint64_t hostDigest = 0, joinerDigest = 0;
    PeerEnd hostEnd = PeerEnd::None, joinerEnd = PeerEnd::None;
    uint32_t corrections = 0;
    int deepest = 0;
    uint32_t hostRecorded = 0, joinerRecorded = 0;
    uint32_t stalls = 0;
};

class Rollback : public ::testing::Test {
protected:
    void SetUp() override {
        // Copies: the shared game stays as other tests expect it.
        copyGame(&first, testApp());
        copyGame(&second, testApp());
        host.game = &first;
        joiner.game = &second;
        replayLiveInput(netPollEvent, netKeyState);
    }
    void TearDown() override {
        peerShutDoors();
        replayLiveInput(nullptr, nullptr);
        replayReset();
        bindGame(testApp());
    }

    // One side's turn of the game loop at time `now`: what arrived, its input,
    // a frame if it may run (then the next turn is a frame later, slowed if it
    // runs ahead), else a short wait.
    void turn(Side* s, double now) {
        NetPeer* p = &s->peer;
        peerReceive(p, now);
        peerCorrect(p);
        if (s->left || p->end != PeerEnd::None) {
            // After the host's "exit" the joiner still owes it input up to there, as the game does.
            if (p->end == PeerEnd::Quit && p->theirAck < p->endFrame) peerKeepSending(p, now);
            s->nextTurn = now + 5;
            return;
        }
        if (peerWantsInput(p)) peerAddInput(p, s->player.inputFor(p->localLast + 1), now);
        if (peerMayRun(p)) {
            peerStepUnseen(p);
            s->nextTurn = now + kFrameMs + peerSlowdownMs(p);
        } else {
            if (p->frame > 60 && !host.left) ++s->stalls;
            peerKeepSending(p, now);
            s->nextTurn = now + 2;
        }
    }

    // A whole match: `frames` frames on the host, which then leaves.
    Outcome play(uint32_t seed, const Line& line, uint32_t frames, double joinerLateMs = 0) {
        double now = 0;
        const LineConditions c{line.delayMs, line.jitterMs, line.lossPercent, line.reorderPercent};
        SimulatedLine wire(c, c, seed, &now);
        const int delay = netInputDelay(2 * line.delayMs);
        for (Side* s : {&host, &joiner}) {
            const bool isHost = s == &host;
            PeerSetup setup;
            setup.isHost = isHost;
            setup.delay = delay;
            setup.clockStart = 5000;
            setup.game = s->game;
            setup.line = isHost ? wire.hostEnd() : wire.joinerEnd();
            setup.record = keep;
            setup.recordContext = s;
            s->recorded.clear();
            s->player = RandomPlayer{isHost, seed, 0};
            s->left = false;
            s->stalls = 0;
            peerStart(&s->peer, setup, seed, now);
        }
        // The joiner begins once the host's welcome has crossed; the host
        // waits as long, as the game does.
        host.nextTurn = line.delayMs;
        joiner.nextTurn = line.delayMs + joinerLateMs;
        const double giveUpAt = (frames + 600) * 60.0;
        while (now < giveUpAt && (host.peer.end == PeerEnd::None || joiner.peer.end == PeerEnd::None)) {
            Side* s = host.nextTurn <= joiner.nextTurn ? &host : &joiner;
            now = s->nextTurn;
            if (s == &host && host.peer.frame > frames) {
                host.left = true;
                peerReceive(&host.peer, now);
                if (!peerLeave(&host.peer, now)) {
                    host.nextTurn = now + 5;
                    continue;
                }
                host.nextTurn = giveUpAt;
                continue;
            }
            turn(s, now);
        }
        Outcome o;
        o.hostFrames = host.peer.frame - 1;
        o.joinerFrames = joiner.peer.frame - 1;
        o.hostDigest = stateDigest(host.game);
        o.joinerDigest = stateDigest(joiner.game);
        o.hostEnd = host.peer.end;
        o.joinerEnd = joiner.peer.end;
        o.corrections = host.peer.stats.corrections + joiner.peer.stats.corrections;
        o.deepest = std::max(host.peer.stats.deepest, joiner.peer.stats.deepest);
        o.hostRecorded = static_cast<uint32_t>(host.recorded.size());
        o.joinerRecorded = static_cast<uint32_t>(joiner.recorded.size());
        o.stalls = host.stalls + joiner.stalls;
        for (Side* s : {&host, &joiner}) peerFinish(&s->peer);
        return o;
    }

    // Writes a side's recording as the game does and plays it back as
    // --play --headless does; the digest the playback ends with.
    uint64_t replayed(const Side& s, uint32_t seed, const std::string& path) {
        std::string bytes;
        ReplayHeader h;
        h.gameVersion = VX_VERSION;
        h.seed = seed;
        for (int i = 0; i < kKeyCount; ++i) h.keys[i] = keybind[i];
        encodeReplayHeader(h, &bytes);
        uint32_t lastTick = 0;
        for (const ReplayFrame& f : s.recorded) encodeReplayFrame(f, &lastTick, &bytes);
        encodeReplayEnd(static_cast<uint32_t>(s.recorded.size()), 0, &bytes);
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        std::string error;
        EXPECT_TRUE(replayPlayStart(path.c_str(), &error)) << error;
        App* game = &third;
        copyGame(game, testApp());
        peerShutDoors();
        freshStart(game, replaySeed(0));
        uint32_t frames = 0;
        while (!replayPlaybackOver()) {
            stepFrame(game);
            replayEndFrame();
            ++frames;
        }
        EXPECT_EQ(frames, s.recorded.size());
        const uint64_t digest = gameDigest(game);
        replayReset();
        return digest;
    }

    Side host, joiner;
    inline static App first;
    inline static App second;
    inline static App third;
};

}  // namespace

TEST_F(Rollback, SeededMatchesEndAlikeOnBothSidesAndInTheirRecordings) {
    TempDir dir;
    int quits = 0;
    const uint32_t kMatches = getenv("ROLLBACK_MATCHES") ? atoi(getenv("ROLLBACK_MATCHES")) : 100;
    for (uint32_t i = 0; i < kMatches; ++i) {
        const uint32_t seed = 1000 + i;
        // One way 0 to 250 ms; every other match with ±10 ms of jitter, 2 % loss and some reordering.
        const double oneWay = 250.0 * i / (kMatches - 1);
        const Line line = i % 2 ? Line{oneWay, 10, 2, 5} : Line{oneWay, 0, 0, 0};
        const Outcome o = play(seed, line, 600);
        if (getenv("ROLLBACK_VERBOSE")) printf("match %u one way %.0f: frames %u corrections %u deepest %d mode %d wave %d zombies-kills %d/%d life %.1f\n", i, oneWay, o.hostFrames, o.corrections, o.deepest, host.game->mode, host.game->currentWave, host.game->player1.body.kills, host.game->player2.body.kills, host.game->player2.body.life);
        SCOPED_TRACE("match " + std::to_string(i) + ", one way " + std::to_string(oneWay) + " ms");
        // The host leaves after its 600th frame, or chose "exit" from a pause before.
        if (o.hostEnd == PeerEnd::Quit) {
            EXPECT_EQ(o.joinerEnd, PeerEnd::Quit);
            ++quits;
        } else {
            EXPECT_EQ(o.hostEnd, PeerEnd::Left);
            EXPECT_EQ(o.joinerEnd, PeerEnd::OtherLeft);
            EXPECT_GE(o.hostFrames, 600u);
        }
        EXPECT_EQ(o.hostFrames, o.joinerFrames);
        EXPECT_EQ(o.hostDigest, o.joinerDigest);
        EXPECT_EQ(o.hostRecorded, o.hostFrames);
        EXPECT_EQ(o.joinerRecorded, o.joinerFrames);
        EXPECT_LE(o.deepest, kMaxGuessedFrames);
        const uint64_t expected = gameDigest(host.game);
        EXPECT_EQ(gameDigest(joiner.game), expected);
        if (i % 10 == 0 || i % 10 == 7) {
            EXPECT_EQ(replayed(host, seed, dir.file("host.vxr")), expected);
            EXPECT_EQ(replayed(joiner, seed, dir.file("join.vxr")), expected);
        }
        if (::testing::Test::HasFailure()) break;
    }
}

// Up to the longest line the guesses cover (8 frames and 2 of input delay,
// 330 ms one way), neither side waits once the match is under way, whoever
// started late: time sync levels the two, and every input packet carries all
// the other side has not confirmed, however far behind its confirmations are.
TEST_F(Rollback, SteadyLinesWithinTheGuessesNeverWait) {
    const struct {
        double oneWay, jitter, joinerLateMs;
    } cases[] = {{50, 0, 0}, {150, 10, 0}, {150, 0, 100}, {250, 0, 0}, {300, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("one way " + std::to_string(c.oneWay) + " ms, joiner late " + std::to_string(c.joinerLateMs));
        const Outcome o = play(77, Line{c.oneWay, c.jitter, 0, 0}, 900, c.joinerLateMs);
        EXPECT_EQ(o.hostDigest, o.joinerDigest);
        EXPECT_EQ(o.stalls, 0u);
    }
}
