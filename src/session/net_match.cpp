// The game's side of a match: this machine's input read every frame and
// handed to the match (net_peer), which is told the time and asked to correct
// its guesses before each frame; the waiting when a frame may not run yet;
// and the start and end of a match, whatever ends it. Also what stands behind
// the replay doors while a match runs. A frame the game runs for the first
// time is drawn and heard as usual (runFrame); the frames a correction steps
// again are neither.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config.h"
#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "session/digest.h"
#include "session/input_script.h"
#include "session/net.h"
#include "session/net_session.h"
#include "session/replay.h"
#include "vexhollow.h"

namespace net {

Side side;
Match m;

namespace {
const char* otherSide() { return side.isHost ? "the other player" : "the host"; }
}  // namespace

// "the match is over: the other player <what>" (or "the host <what>").
std::string overBecause(const std::string& what) {
    return std::string("the match is over: ") + otherSide() + " " + what;
}

namespace {

// Two pads, one for each side's player, while a match runs; this machine's
// own between matches.
void useMatchPads() { setGamepadCount(2); }

void useLocalPads() {
    setGamepadCount(side.localPadCount);
    for (int i = 0; i < side.localPadCount && i < kMaxPads; ++i) setGamepadStartButton(i, side.localStartButtons[i]);
}

// The match's time, in ms since it began.
double nowMs() { return msSince(m.start); }

// What the line was like, for whoever reads the end of the match.
void printLineReport() {
    const NetPeer& p = m.peer;
    printf("vexhollow: the line: round trip %.0f ms (median of the match; 95 %% within %.0f ms), input delay %d "
           "frame%s, %u correction%s (the deepest %d frame%s)\n",
           roundTripQuantile(p.trips, 0.5), roundTripQuantile(p.trips, 0.95), m.delay, m.delay == 1 ? "" : "s",
           p.stats.corrections, p.stats.corrections == 1 ? "" : "s", p.stats.deepest, p.stats.deepest == 1 ? "" : "s");
}

void keepPeerStats() {
    const NetPeer& p = m.peer;
    side.stats.corrections = p.stats.corrections;
    side.stats.framesCorrected = p.stats.framesStepped;
    side.stats.deepestCorrection = p.stats.deepest;
    side.stats.bytesSent = p.stats.bytesSent;
    side.stats.bytesReceived = p.stats.bytesReceived;
    side.stats.slowedMs = p.stats.slowedMs;
    side.stats.roundTripMs = roundTripQuantile(p.trips, 0.5);
    side.stats.roundTripP95Ms = roundTripQuantile(p.trips, 0.95);
}

// What every end of a match does, whatever ended it: the line both sides
// print alike ("frames N digest D", N the frames of the match), the
// recording closed with the same digest, and this machine's own keys and
// pads back.
void closeMatch() {
    if (side.app) {
        const uint64_t digest = gameDigest(side.app);
        replayFinish(digest);
        printLineReport();
        printf("frames %u digest %016llx\n", m.peer.frame - 1, static_cast<unsigned long long>(digest));
        fflush(stdout);
    }
    keepPeerStats();
    replayRecordByHand(false);
    peerFinish(&m.peer);
    peerShutDoors();
    m.active = false;
    if (m.haveSessionKeys)
        for (int i = 0; i < kKeyCount; ++i) keybind[i] = side.localKeys[i];
    useLocalPads();
}

// Each frame once it is final, in order, is what the recording holds.
void recordConfirmed(void*, const ReplayFrame& frame) { replayRecordFrame(frame); }

// Test aid: with VEXHOLLOW_NET_DESYNC_AT=<frame>, this game goes its own way
// from that frame on, as a game that is not deterministic would.
void desyncAid(void*, App* app, uint32_t frame) {
    static const char* const at = getenv("VEXHOLLOW_NET_DESYNC_AT");
    if (at && frame >= static_cast<uint32_t>(atoi(at))) app->player1.body.kills += 1;
}

}  // namespace

void beginMatch(App* app) {
    ++side.matches;
    side.app = app;
    for (int i = 0; i < kKeyCount; ++i) keybind[i] = m.sessionKeys[i];
    useMatchPads();
    m.active = true;
    m.start = Clock::now();
    m.line.clear(m.start);
    PeerSetup setup;
    setup.isHost = side.isHost;
    setup.delay = m.delay;
    setup.clockStart = m.clockStart;
    setup.game = app;
    setup.line = &m.line;
    setup.record = recordConfirmed;
    setup.recordPath = m.myRecording;
    if (getenv("VEXHOLLOW_NET_DESYNC_AT")) setup.stepped = desyncAid;
    replayRecordByHand(true);
    peerStart(&m.peer, setup, replaySeed(m.seed), nowMs());
    notice.clear();
    side.stats.delay = m.delay;
    inputScriptNewMatch();
}

// Ends the match on this side: the recording is closed, the game goes back to
// the main menu with `why` on the screen. A host listens on for the next
// player.
void endMatch(const std::string& why, bool desync, bool silent, const std::string& detail) {
    if (!m.active) return;
    fprintf(stderr, "vexhollow: %s%s\n", why.c_str(), detail.empty() ? "" : (" (" + detail + ")").c_str());
    notice = why;
    side.stats.endedWhy = why;
    side.stats.outOfStep = desync;
    closeMatch();
    if (side.app && !side.leaving) {
        side.app->mode = kModeMainMenu;
        side.app->menuSelection = 1;
        side.app->creditsPage = 0;
    }
    if (desync) m.keepRecording = true;
    // A goodbye (and a desync's notice) goes out unless the other side is gone.
    const bool otherThere = !silent && !m.line.closed;
    if (side.isHost) {
        dropPeer(otherThere);
        if (!side.leaving) {
            printf("vexhollow: waiting for another player on UDP port %u\n", side.port);
            fflush(stdout);
        }
    } else {
        closeTransport(otherThere);
    }
    if (m.scratchRecording && !m.keepRecording) remove(m.myRecording.c_str());
}

namespace {

std::string desyncMessage(uint32_t frame) {
    auto named = [](const std::string& path) { return path.empty() ? std::string("(not recorded)") : path; };
    return "the two games went out of step at frame " + std::to_string(frame) +
           "; the match is stopped. Replays: this side's in " + named(m.myRecording) + ", the other side's in " +
           named(m.theirRecording) + " on the other machine";
}

// ---- this side's input --------------------------------------------------------------

int localPlayer() { return side.isHost ? 1 : 2; }
int slotBase() { return side.isHost ? 0 : 6; }

// Which of the twelve actions (0..11) a key of this keyboard means for the
// local player, or -1.
int localAction(int key) {
    for (int i = 0; i < kKeyCount; ++i)
        if (side.localKeys[i] == key) return slotBase() + i % 6;
    return -1;
}

bool localKeyHeld(const Uint8* keys, int count, int key) { return key >= 0 && key < count && keys[key]; }

// Turns one event of this machine into the local player's input; false when
// it is not for the shared game (or was handled here, as F11 is).
bool translateLocal(const SDL_Event& event, ReplayEvent* out) {
    int count = 0;
    const Uint8* keys = SDL_GetKeyState(&count);
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int key = event.key.keysym.sym;
        if (isScreenToggleKey(key)) {
            if (event.type == SDL_KEYDOWN && side.app) toggleScreenMode(side.app);
            return false;
        }
        // Releases the window system invents around a screen switch.
        if (event.type == SDL_KEYUP && screenSettling() && localKeyHeld(keys, count, key)) return false;
        const int action = localAction(key);
        int code = key;
        if (action >= 0)
            code = keybind[action];
        else if (!side.isHost && key != SDLK_ESCAPE)
            return false;  // the joiner's menu keys do nothing; Escape asks for a pause
        SDL_Event e = event;
        e.key.keysym.sym = static_cast<SDLKey>(code);
        return replayEventFromSdl(e, out);
    }
    case SDL_ACTIVEEVENT:
        if (screenSettling() && losesFocus(event.active)) return false;
        return replayEventFromSdl(event, out);
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        // Every pad of this machine is the local player's: pad 0 plays player
        // 1 and pad 1 player 2 in both games.
        if (!replayEventFromSdl(event, out)) return false;
        out->which = static_cast<uint8_t>(localPlayer() - 1);
        return true;
    }
    default: return false;
    }
}

// Reads this machine's input; false when this player closed the window.
bool readLocalInput(ReplayFrame* frame) {
    frame->clear();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return false;
        ReplayEvent e;
        if (frame->events.size() < kNetMaxEventsPerFrame && translateLocal(event, &e)) frame->events.push_back(e);
    }
    int count = 0;
    const Uint8* keys = SDL_GetKeyState(&count);
    uint16_t held = 0;
    for (int i = 0; i < kKeyCount; ++i)
        if (localKeyHeld(keys, count, side.localKeys[i])) held |= static_cast<uint16_t>(1u << (slotBase() + i % 6));
    frame->heldRead = true;
    frame->held = held;
    return true;
}

// Stays until the other side holds this side's input up to `frame`, the line
// closes, or kLingerMs pass.
void deliverInputsUpTo(uint32_t frame) {
    const auto start = Clock::now();
    while (m.peer.theirAck < frame && !m.line.closed && msSince(start) < kLingerMs) {
        peerKeepSending(&m.peer, nowMs());
        if (!m.line.pump(5)) return;
        peerReceive(&m.peer, nowMs());
    }
}

// Sees whether the match is over and ends it here as the reason asks. True
// when it is (or, on the host that chose "exit", when the game is about to
// end: netFinish says goodbye).
bool matchOver() {
    if (!m.active) return true;
    NetPeer& p = m.peer;
    // A connection closed without a goodbye: gone. After one, the frames up
    // to it still run.
    if (p.end == PeerEnd::None && m.line.closed && !p.otherLeft) {
        endMatch(overBecause("left"));
        return true;
    }
    switch (p.end) {
    case PeerEnd::None: return false;
    case PeerEnd::Quit:
        if (side.isHost) return true;
        // The host needs this side's input up to its "exit" to end there too.
        deliverInputsUpTo(p.endFrame);
        endMatch(overBecause("left"));
        return true;
    case PeerEnd::Left: return true;
    case PeerEnd::OtherLeft: endMatch(overBecause("left")); return true;
    case PeerEnd::OutOfStep:
        if (!p.otherRecording.empty()) m.theirRecording = p.otherRecording;
        endMatch(desyncMessage(p.endFrame), true);
        return true;
    case PeerEnd::Invalid: endMatch(overBecause("sent " + p.endDetail)); return true;
    case PeerEnd::Silent: endMatch(overBecause("stopped answering (5 seconds)"), false, true); return true;
    }
    return true;
}

// Goes back and runs again the frames that ran on a wrong guess, timing it.
void correctGuesses() {
    const auto start = Clock::now();
    if (peerCorrect(&m.peer) == 0) return;
    const double ms = msSince(start);
    side.stats.correctingMs += ms;
    if (ms > side.stats.correctingWorstMs) side.stats.correctingWorstMs = ms;
}

// What the line brought, waiting up to waitMs for it: taken in, guesses
// corrected. False when the match is over.
bool takeNews(Uint32 waitMs) {
    if (!m.line.pump(waitMs)) {
        endMatch("the match is over: the network failed");
        return false;
    }
    peerReceive(&m.peer, nowMs());
    correctGuesses();
    return !matchOver();
}

// This side is leaving: it runs what it still owes the other side and says
// goodbye, for up to kLingerMs.
void finishLeaving() {
    const auto start = Clock::now();
    while (msSince(start) < kLingerMs) {
        if (peerLeave(&m.peer, nowMs())) return;
        if (m.line.closed || !m.line.pump(5)) return;
        peerReceive(&m.peer, nowMs());
    }
}

// This player closed the window in the middle of a match: the match ends,
// recorded as far as it ran, and the game with it.
void leaveMatch(App* app) {
    side.leaving = true;
    finishLeaving();
    endMatch("you left the match");
    app->mode = kModeQuit;
}

bool closeAsked() {
    SDL_PumpEvents();
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUITMASK) > 0;
}

// Waits until the next frame may run: the other side's input has caught up
// with the frames run on guesses. False when the match ended meanwhile, or
// this player closed the window.
bool waitUntilFrameMayRun(App* app) {
    if (peerMayRun(&m.peer)) return true;
    const auto start = Clock::now();
    auto lastDrawn = start - std::chrono::seconds(1);
    ++side.stats.waits;
    while (!peerMayRun(&m.peer)) {
        if (msSince(start) > kWaitShownMs && msSince(lastDrawn) > 250) {
            drawWaiting(app);
            lastDrawn = Clock::now();
        }
        if (closeAsked()) {
            leaveMatch(app);
            return false;
        }
        // The other side may be waiting for an input of ours that was lost.
        peerKeepSending(&m.peer, nowMs());
        if (!takeNews(2)) return false;
    }
    side.stats.waitedMs += msSince(start);
    return true;
}

// The game chose "exit" in a frame that ran on a guess: it ends only if the
// frame's real input agrees. Waits for that input; afterwards the match is
// over, or goes on if the correction took the choice back.
void settleExit(App* app) {
    while (m.active && m.peer.end == PeerEnd::None && m.peer.quitAt != 0) {
        if (closeAsked()) {
            leaveMatch(app);
            return;
        }
        peerKeepSending(&m.peer, nowMs());
        if (!takeNews(2)) return;
    }
}

}  // namespace

}  // namespace net

using namespace net;

// ---- the session ----------------------------------------------------------------------

bool netActive() { return m.active; }

unsigned netSeed(unsigned live) { return m.active ? m.seed : live; }

Uint32 netClock(Uint32 live) {
    const PeerDoors* d = peerDoorsOpen();
    return d ? d->clock : live;
}

int netPollEvent(SDL_Event* event) {
    PeerDoors* d = peerDoorsOpen();
    if (!d) return SDL_PollEvent(event);
    const size_t firstCount = d->first ? d->first->events.size() : 0;
    for (;;) {
        const size_t i = d->next;
        if (i < firstCount) {
            ++d->next;
            *event = replayEventToSdl(d->first->events[i]);
            return 1;
        }
        if (!d->second || i - firstCount >= d->second->events.size()) return 0;
        ++d->next;
        // The joiner plays; the host's menus run the match.
        const App* game = boundGame();
        if (d->secondOnlyInPlay && game && !inPlay(game)) continue;
        *event = replayEventToSdl(d->second->events[i - firstCount]);
        return 1;
    }
}

const Uint8* netKeyState(int* count) {
    PeerDoors* d = peerDoorsOpen();
    if (!d) return SDL_GetKeyState(count);
    keysOfHeldBits(d->held, d->keys);
    if (count) *count = SDLK_LAST;
    return d->keys;
}

bool netBeginFrame(App* app) {
    inputScriptFeed();
    if (side.isHost) {
        answerFinders(app);
        reportRouter();
    }
    if (!m.active && side.isHost && side.host) lookForPlayer(app);
    if (!m.active) return true;
    side.app = app;
    if (!takeNews(0)) return false;
    if (m.startHoldMs > 0) {
        const double hold = m.startHoldMs;
        m.startHoldMs = 0;
        netIdle(hold);
        if (!m.active) return false;
    }
    if (peerWantsInput(&m.peer)) {
        ReplayFrame input;
        if (!readLocalInput(&input)) {
            leaveMatch(app);
            return false;
        }
        peerAddInput(&m.peer, input, nowMs());
    }
    if (!waitUntilFrameMayRun(app)) return false;
    peerOpenFrame(&m.peer);
    return true;
}

void netEndFrame(App* app) {
    if (!m.active) return;
    peerCloseFrame(&m.peer);
    ++side.stats.frames;
    // Test aid: with VEXHOLLOW_NET_GARBAGE_AT=<frame>, this game sends the
    // other one bytes that are not a packet after that frame.
    static const char* const garbageAt = getenv("VEXHOLLOW_NET_GARBAGE_AT");
    if (garbageAt && m.peer.frame - 1 == static_cast<uint32_t>(atoi(garbageAt))) {
        const char junk[] = {'V', 'X', static_cast<char>(kNetProtocolVersion), static_cast<char>(NetType::Input),
                             ' ', 't', 'h', 'i', 's', ' ', 'i', 's', ' ', 'j', 'u', 'n', 'k'};
        m.line.send(std::string(junk, sizeof junk), true);
    }
    if (app->mode == kModeQuit) settleExit(app);
    matchOver();
}

void netIdle(double ms) {
    if (!m.active) {
        gameSleep(static_cast<Uint32>(ms));
        return;
    }
    const auto until = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(ms * 1000));
    // What arrives is taken at once, and a guess it proves wrong is put
    // right here, in the frame's spare time, rather than in the next frame.
    while (m.active && Clock::now() < until) {
        const double left = std::chrono::duration<double, std::milli>(until - Clock::now()).count();
        if (!takeNews(static_cast<Uint32>(std::max(0.0, left)))) return;
        if (left < 1) return;
    }
}

double netSlowdownMs() { return m.active ? peerSlowdownMs(&m.peer) : 0; }

void netFinish() {
    if (m.active) {
        finishLeaving();
        closeMatch();
    }
    closeTransport(true);
    if (m.scratchRecording && !m.keepRecording) remove(m.myRecording.c_str());
}

int netExitStatus() { return side.exitStatus; }

NetStats netStats() {
    if (m.active) keepPeerStats();
    NetStats stats = side.stats;
    if (side.host) {
        stats.wireSent = side.host->totalSentData;
        stats.wireReceived = side.host->totalReceivedData;
        stats.datagramsSent = side.host->totalSentPackets;
    }
    return stats;
}
