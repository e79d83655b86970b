// The lockstep itself: each frame this side's input goes out for the frame
// `delay` ahead, the frame runs once the other side's input for it is in,
// and every 30 frames the two compare digests of their game states. Also
// what stands behind the replay doors while a match runs, and the end of a
// match, whatever ends it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config.h"
#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "session/digest.h"
#include "session/fresh_start.h"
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

// What every end of a match does, whatever ended it: the line both sides
// print alike ("frames N digest D", N the frames run in step), the
// recording closed with the same digest, and this machine's own keys and
// pads back.
void closeMatch() {
    if (side.app) {
        const uint64_t digest = gameDigest(side.app);
        replayFinish(digest);
        printf("frames %u digest %016llx\n", m.frame - 1, static_cast<unsigned long long>(digest));
        fflush(stdout);
    }
    m.active = false;
    if (m.haveSessionKeys)
        for (int i = 0; i < kKeyCount; ++i) keybind[i] = side.localKeys[i];
    useLocalPads();
}

// The first frames, once both sides know the input delay.
void beginLockstep() {
    // The first frames have no input from anyone: nobody could send it in time.
    for (int f = 1; f <= m.delay; ++f) {
        InputSlot& here = m.local[f % kRing];
        InputSlot& there = m.remote[f % kRing];
        here.in = there.in = true;
        here.frame.clear();
        there.frame.clear();
        here.frame.heldRead = there.frame.heldRead = true;
        (side.isHost ? here : there).frame.ticks.push_back(0);  // the clock stays at the start's reading
    }
    m.remoteNext = static_cast<uint32_t>(m.delay) + 1;
    m.localLast = m.theirAck = static_cast<uint32_t>(m.delay);
    m.frame = 1;
    m.frameClock = 0;
    m.lastHeard = Clock::now();
    side.stats.delay = m.delay;
}

}  // namespace

void beginMatch(App* app) {
    ++side.matches;
    side.app = app;
    for (int i = 0; i < kKeyCount; ++i) keybind[i] = m.sessionKeys[i];
    useMatchPads();
    // The game as a fresh start leaves it, with the host's seed and the
    // clock at the start's reading: what the other side has, and what a
    // replay of the recording starts from.
    m.active = true;
    m.frameClock = 0;
    freshStart(app, replaySeed(m.seed));
    notice.clear();
    beginLockstep();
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
    if (side.isHost) {
        dropPeer(!silent && !m.peerGone);
        if (!side.leaving) {
            printf("vexhollow: waiting for another player on UDP port %u\n", side.port);
            fflush(stdout);
        }
    } else {
        closeTransport(!silent && !m.peerGone);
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

void compareDigests() {
    for (const DigestSlot& ours : m.mine)
        for (const DigestSlot& their : m.theirs)
            if (ours.frame != 0 && ours.frame == their.frame && ours.digest != their.digest) {
                NetPacket bye;
                bye.type = NetType::Bye;
                bye.reason = NetByeReason::Desync;
                bye.frame = ours.frame;
                bye.recordPath = m.myRecording;
                send(bye);
                endMatch(desyncMessage(ours.frame), true);
                return;
            }
}

}  // namespace

void handlePacket(const uint8_t* data, size_t size) {
    NetPacket p;
    std::string why;
    if (!decodeNetPacket(data, size, !side.isHost, &p, &why)) {
        endMatch(overBecause("sent something that is not a valid packet"), false, false, why);
        return;
    }
    side.stats.bytesReceived += size;
    switch (p.type) {
    case NetType::Input: {
        // A run of frames that starts at or before the one due (it repeats
        // what may have been lost), never further ahead than the other side
        // can be, and confirming only input this side has sent.
        const uint32_t last = p.frame + static_cast<uint32_t>(p.inputs.size()) - 1;
        if (p.frame > m.remoteNext || last > m.frame + 2 * static_cast<uint32_t>(m.delay) + 1) {
            endMatch(overBecause("sent the input for frames " + std::to_string(p.frame) + " to " +
                                 std::to_string(last) + " where frame " + std::to_string(m.remoteNext) +
                                 " was due"));
            return;
        }
        if (p.ack > m.localLast) {
            endMatch(overBecause("confirmed input for frame " + std::to_string(p.ack) + ", which was never sent"));
            return;
        }
        if (p.ack > m.theirAck) m.theirAck = p.ack;
        for (uint32_t f = m.remoteNext; f <= last; ++f) {
            InputSlot& slot = m.remote[f % kRing];
            slot.in = true;
            slot.frame = std::move(p.inputs[f - p.frame]);
            ++m.remoteNext;
        }
        break;
    }
    case NetType::Keys:
        if (m.haveSessionKeys) {
            endMatch(overBecause("sent its keys twice"));
            return;
        }
        for (int i = 0; i < kKeyCount; ++i) m.sessionKeys[i] = p.keys[i];
        m.haveSessionKeys = true;
        break;
    case NetType::Digest: {
        if (p.frame % kDigestEvery != 0 || p.frame > m.frame + kRing) {
            endMatch(overBecause("sent a digest for frame " + std::to_string(p.frame)));
            return;
        }
        // One held up on a bad line may come after this side's own digest
        // for that frame is gone; the next one is compared instead.
        if (p.frame + kDigestSlots * kDigestEvery <= m.frame) break;
        m.theirs[(p.frame / kDigestEvery) % kDigestSlots] = DigestSlot{p.frame, p.digest};
        compareDigests();
        break;
    }
    case NetType::Bye:
        if (p.reason == NetByeReason::Desync) {
            m.theirRecording = p.recordPath;
            endMatch(desyncMessage(p.frame), true);
            return;
        }
        m.peerGone = true;
        m.goneWhy = overBecause("left");
        break;
    default:
        // The greetings belong to the start only.
        endMatch(overBecause("sent a greeting in the middle of the match"));
        break;
    }
}

namespace {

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

// Sends this side's input for every frame the other side has not confirmed
// yet, oldest first, as much as one packet holds. Inputs go unreliably: a
// lost packet is made good by the next one, a frame later.
void sendInputs() {
    if (!side.peer || m.localLast <= m.theirAck) return;
    NetPacket p;
    p.type = NetType::Input;
    p.frame = m.theirAck + 1;
    p.ack = m.remoteNext - 1;
    for (uint32_t f = p.frame; f <= m.localLast && p.inputs.size() < kNetMaxInputFrames; ++f)
        p.inputs.push_back(m.local[f % kRing].frame);
    std::string bytes = encodeNetPacket(p);
    // Only frames full of events make it too large: the newest wait for the next packet.
    while (bytes.size() > kNetMaxPacket && p.inputs.size() > 1) {
        p.inputs.pop_back();
        bytes = encodeNetPacket(p);
    }
    side.stats.bytesSent += bytes.size();
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
    if (enet_peer_send(side.peer, kInputChannel, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(side.host);
    m.lastSent = Clock::now();
}

// Before leaving, stays until the other side holds this side's input for
// every frame it ran (the other game needs it to reach the same end), the
// other side leaves first, or kLingerMs pass.
void deliverLastInputs() {
    const uint32_t lastRun = m.frame - 1;
    const auto start = Clock::now();
    while (side.peer && m.theirAck < lastRun && !m.peerGone && msSince(start) < kLingerMs) {
        if (msSince(m.lastSent) >= kResendMs) sendInputs();
        ENetEvent e;
        const int r = enet_host_service(side.host, &e, 5);
        if (r < 0) return;
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == side.peer) return;
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        NetPacket p;
        std::string why;
        if (e.peer == side.peer && decodeNetPacket(e.packet->data, e.packet->dataLength, !side.isHost, &p, &why)) {
            if (p.type == NetType::Input && p.ack > m.theirAck && p.ack <= m.localLast) m.theirAck = p.ack;
            if (p.type == NetType::Bye) m.peerGone = true;
        }
        enet_packet_destroy(e.packet);
    }
}

// ---- waiting ---------------------------------------------------------------------------

// This player closed the window in the middle of a match: the match ends,
// recorded as far as it ran, and the game with it.
void leaveMatch(App* app) {
    side.leaving = true;
    endMatch("you left the match");
    app->mode = kModeQuit;
}

bool closeAsked() {
    SDL_PumpEvents();
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUITMASK) > 0;
}

// Waits until the other side's input for the frame is in. False when the
// match ended meanwhile, or this player closed the window.
bool waitForOtherInput(App* app) {
    const auto start = Clock::now();
    auto lastDrawn = start - std::chrono::seconds(1);
    while (m.active && !m.remote[m.frame % kRing].in) {
        if (m.peerGone) {
            endMatch(m.goneWhy);
            return false;
        }
        if (msSince(m.lastHeard) > kSilenceMs) {
            endMatch(overBecause("stopped answering (5 seconds)"), false, true);
            return false;
        }
        if (msSince(start) > kWaitShownMs && msSince(lastDrawn) > 250) {
            drawWaiting(app);
            lastDrawn = Clock::now();
        }
        if (closeAsked()) {
            leaveMatch(app);
            return false;
        }
        // The other side may be waiting for an input of ours that was lost.
        if (msSince(m.lastSent) >= kResendMs) sendInputs();
        service(2);
    }
    side.stats.waitedMs += msSince(start);
    return m.active;
}

}  // namespace

}  // namespace net

using namespace net;

// ---- the session ----------------------------------------------------------------------

bool netActive() { return m.active; }

unsigned netSeed(unsigned live) { return m.active ? m.seed : live; }

Uint32 netClock(Uint32 live) { return m.active ? m.frameClock : live; }

int netPollEvent(SDL_Event* event) {
    if (!m.active) return SDL_PollEvent(event);
    while (m.nextEvent < m.events.size()) {
        const size_t i = m.nextEvent++;
        // The joiner plays; the host's menus run the match.
        if (i >= m.joinerFrom && side.app && !inPlay(side.app)) continue;
        *event = replayEventToSdl(m.events[i]);
        return 1;
    }
    return 0;
}

const Uint8* netKeyState(int* count) {
    if (!m.active) return SDL_GetKeyState(count);
    keysOfHeldBits(m.held, m.keys);
    if (count) *count = SDLK_LAST;
    return m.keys;
}

bool netBeginFrame(App* app) {
    inputScriptFeed();
    if (!m.active && side.isHost && side.host) lookForPlayer(app);
    if (!m.active) return true;
    side.app = app;
    service(0);
    if (!m.active) return false;
    // This side's input, for the frame `delay` ahead.
    const uint32_t ahead = m.frame + static_cast<uint32_t>(m.delay);
    InputSlot& mine = m.local[ahead % kRing];
    if (!readLocalInput(&mine.frame)) {
        m.peerGone = false;
        leaveMatch(app);
        return false;
    }
    if (side.isHost) mine.frame.ticks.assign(1, liveTicks());
    mine.in = true;
    m.localLast = ahead;
    sendInputs();
    if (!waitForOtherInput(app)) return false;
    // The frame's input: the host's, then the joiner's.
    InputSlot& here = m.local[m.frame % kRing];
    InputSlot& there = m.remote[m.frame % kRing];
    const ReplayFrame& hostFrame = side.isHost ? here.frame : there.frame;
    const ReplayFrame& joinFrame = side.isHost ? there.frame : here.frame;
    m.frameClock = hostFrame.ticks.empty() ? m.frameClock : hostFrame.ticks[0];
    m.events = hostFrame.events;
    m.joinerFrom = m.events.size();
    m.events.insert(m.events.end(), joinFrame.events.begin(), joinFrame.events.end());
    m.nextEvent = 0;
    m.held = hostFrame.held | joinFrame.held;
    here.in = there.in = false;
    return true;
}

void netEndFrame(App* app) {
    if (!m.active) return;
    ++side.stats.frames;
    // Test aid: with VEXHOLLOW_NET_DESYNC_AT=<frame>, this game goes its own
    // way after that frame, as a game that is not deterministic would.
    static const char* const desyncAt = getenv("VEXHOLLOW_NET_DESYNC_AT");
    if (desyncAt && m.frame == static_cast<uint32_t>(atoi(desyncAt))) app->player1.body.kills += 1;
    // Test aid: with VEXHOLLOW_NET_GARBAGE_AT=<frame>, this game sends the
    // other one bytes that are not a packet after that frame.
    static const char* const garbageAt = getenv("VEXHOLLOW_NET_GARBAGE_AT");
    if (garbageAt && m.frame == static_cast<uint32_t>(atoi(garbageAt))) {
        const char junk[] = {'V', 'X', static_cast<char>(kNetProtocolVersion), static_cast<char>(NetType::Input),
                             ' ', 't', 'h', 'i', 's', ' ', 'i', 's', ' ', 'j', 'u', 'n', 'k'};
        enet_peer_send(side.peer, kReliableChannel, enet_packet_create(junk, sizeof junk, ENET_PACKET_FLAG_RELIABLE));
    }
    if (m.frame % kDigestEvery == 0) {
        // The wide digest: the generator and the path finder's slots too.
        const uint64_t digest = stateDigest(app);
        m.mine[(m.frame / kDigestEvery) % kDigestSlots] = DigestSlot{m.frame, digest};
        NetPacket p;
        p.type = NetType::Digest;
        p.frame = m.frame;
        p.digest = digest;
        send(p);
        compareDigests();
    }
    ++m.frame;
    if (m.active && !side.isHost && app->mode == kModeQuit) {
        // The host chose "exit": its game ends here, this one goes on alone.
        endMatch(overBecause("left"));
        app->mode = kModeMainMenu;
        app->menuSelection = 1;
        app->creditsPage = 0;
    }
}

void netFinish() {
    if (m.active) {
        deliverLastInputs();
        NetPacket bye;
        bye.type = NetType::Bye;
        bye.reason = NetByeReason::Left;
        send(bye);
        closeMatch();
    }
    closeTransport(true);
    if (m.scratchRecording && !m.keepRecording) remove(m.myRecording.c_str());
}

int netExitStatus() { return side.exitStatus; }

NetStats netStats() {
    NetStats stats = side.stats;
    if (side.host) {
        stats.wireSent = side.host->totalSentData;
        stats.wireReceived = side.host->totalReceivedData;
        stats.datagramsSent = side.host->totalSentPackets;
    }
    return stats;
}
