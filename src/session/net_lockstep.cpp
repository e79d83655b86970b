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
#include "session/digest.h"
#include "session/net.h"
#include "session/input_script.h"
#include "session/net_session.h"
#include "session/replay.h"
#include "vexhollow.h"

namespace net {

Session s;

namespace {
const char* otherSide() { return s.isHost ? "the other player" : "the host"; }
}  // namespace

// "the match is over: the other player <what>" (or "the host <what>").
std::string overBecause(const std::string& what) {
    return std::string("the match is over: ") + otherSide() + " " + what;
}

// Ends the match on this side: the recording is closed, the game goes back to
// the main menu with `why` on the screen.
void endMatch(const std::string& why, bool desync, bool silent, const std::string& detail) {
    if (!s.active) return;
    fprintf(stderr, "vexhollow: %s%s\n", why.c_str(), detail.empty() ? "" : (" (" + detail + ")").c_str());
    notice = why;
    if (s.app) {
        replayFinish(gameDigest(s.app));
        if (s.app->mode != kModeQuit) {
            s.app->mode = kModeMainMenu;
            s.app->menuSelection = 1;
            s.app->creditsPage = 0;
        }
    }
    if (desync) s.keepRecording = true;
    s.active = false;
    // Alone again: this machine's own keys.
    if (s.haveSessionKeys)
        for (int i = 0; i < kKeyCount; ++i) keybind[i] = s.localKeys[i];
    // A goodbye (and a desync's notice) goes out unless the other side is gone.
    closeTransport(!silent && !s.peerGone);
    if (s.scratchRecording && !s.keepRecording) remove(s.myRecording.c_str());
}

namespace {

std::string desyncMessage(uint32_t frame) {
    std::string m = "the two games went out of step at frame " + std::to_string(frame) +
                    "; the match is stopped. Replays: this side's in " + s.myRecording;
    m += ", the other side's in " + (s.theirRecording.empty() ? std::string("(not recorded)") : s.theirRecording) +
         " on the other machine";
    return m;
}

void compareDigests() {
    for (const DigestSlot& m : s.mine)
        for (const DigestSlot& t : s.theirs)
            if (m.frame != 0 && m.frame == t.frame && m.digest != t.digest) {
                NetPacket bye;
                bye.type = NetType::Bye;
                bye.reason = NetByeReason::Desync;
                bye.frame = m.frame;
                bye.recordPath = s.myRecording;
                send(bye);
                endMatch(desyncMessage(m.frame), true);
                return;
            }
}

}  // namespace

void handlePacket(const uint8_t* data, size_t size) {
    NetPacket p;
    std::string why;
    if (!decodeNetPacket(data, size, !s.isHost, &p, &why)) {
        endMatch(overBecause("sent something that is not a valid packet"), false, false, why);
        return;
    }
    s.stats.bytesReceived += size;
    switch (p.type) {
    case NetType::Input: {
        // A run of frames that starts at or before the one due (it repeats
        // what may have been lost), never further ahead than the other side
        // can be, and confirming only input this side has sent.
        const uint32_t last = p.frame + static_cast<uint32_t>(p.inputs.size()) - 1;
        if (p.frame > s.remoteNext || last > s.frame + 2 * static_cast<uint32_t>(s.delay) + 1) {
            endMatch(overBecause("sent the input for frames " + std::to_string(p.frame) + " to " +
                                 std::to_string(last) + " where frame " + std::to_string(s.remoteNext) +
                                 " was due"));
            return;
        }
        if (p.ack > s.localLast) {
            endMatch(overBecause("confirmed input for frame " + std::to_string(p.ack) + ", which was never sent"));
            return;
        }
        if (p.ack > s.theirAck) s.theirAck = p.ack;
        for (uint32_t f = s.remoteNext; f <= last; ++f) {
            InputSlot& slot = s.remote[f % kRing];
            slot.in = true;
            slot.frame = std::move(p.inputs[f - p.frame]);
            ++s.remoteNext;
        }
        break;
    }
    case NetType::Keys:
        if (s.haveSessionKeys) {
            endMatch(overBecause("sent its keys twice"));
            return;
        }
        for (int i = 0; i < kKeyCount; ++i) s.sessionKeys[i] = p.keys[i];
        s.haveSessionKeys = true;
        break;
    case NetType::Digest: {
        if (p.frame % kDigestEvery != 0 || p.frame > s.frame + kRing) {
            endMatch(overBecause("sent a digest for frame " + std::to_string(p.frame)));
            return;
        }
        // One held up on a bad line may come after this side's own digest
        // for that frame is gone; the next one is compared instead.
        if (p.frame + kDigestSlots * kDigestEvery <= s.frame) break;
        s.theirs[(p.frame / kDigestEvery) % kDigestSlots] = DigestSlot{p.frame, p.digest};
        compareDigests();
        break;
    }
    case NetType::Bye:
        if (p.reason == NetByeReason::Desync) {
            s.theirRecording = p.recordPath;
            endMatch(desyncMessage(p.frame), true);
            return;
        }
        s.peerGone = true;
        s.goneWhy = overBecause("left");
        break;
    default:
        // The greetings belong to the start only.
        endMatch(overBecause("sent a greeting in the middle of the match"));
        break;
    }
}

namespace {

// ---- this side's input --------------------------------------------------------------

int localPlayer() { return s.isHost ? 1 : 2; }
int slotBase() { return s.isHost ? 0 : 6; }

// Which of the twelve actions (0..11) a key of this keyboard means for the
// local player, or -1.
int localAction(int key) {
    for (int i = 0; i < kKeyCount; ++i)
        if (s.localKeys[i] == key) return slotBase() + i % 6;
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
            if (event.type == SDL_KEYDOWN && s.app) toggleScreenMode(s.app);
            return false;
        }
        // Releases the window system invents around a screen switch.
        if (event.type == SDL_KEYUP && screenSettling() && localKeyHeld(keys, count, key)) return false;
        const int action = localAction(key);
        int code = key;
        if (action >= 0)
            code = keybind[action];
        else if (!s.isHost && key != SDLK_ESCAPE)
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
        if (localKeyHeld(keys, count, s.localKeys[i])) held |= static_cast<uint16_t>(1u << (slotBase() + i % 6));
    frame->heldRead = true;
    frame->held = held;
    return true;
}

// Sends this side's input for every frame the other side has not confirmed
// yet, oldest first, as much as one packet holds. Inputs go unreliably: a
// lost packet is made good by the next one, a frame later.
void sendInputs() {
    if (!s.peer || s.localLast <= s.theirAck) return;
    NetPacket p;
    p.type = NetType::Input;
    p.frame = s.theirAck + 1;
    p.ack = s.remoteNext - 1;
    for (uint32_t f = p.frame; f <= s.localLast && p.inputs.size() < kNetMaxInputFrames; ++f)
        p.inputs.push_back(s.local[f % kRing].frame);
    std::string bytes = encodeNetPacket(p);
    // Only frames full of events make it too large: the newest wait for the next packet.
    while (bytes.size() > kNetMaxPacket && p.inputs.size() > 1) {
        p.inputs.pop_back();
        bytes = encodeNetPacket(p);
    }
    s.stats.bytesSent += bytes.size();
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
    if (enet_peer_send(s.peer, kInputChannel, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(s.host);
    s.lastSent = Clock::now();
}

// Before leaving, stays until the other side holds this side's input for
// every frame it ran (the other game needs it to reach the same end), the
// other side leaves first, or kLingerMs pass.
void deliverLastInputs() {
    const uint32_t lastRun = s.frame - 1;
    const auto start = Clock::now();
    while (s.peer && s.theirAck < lastRun && !s.peerGone && msSince(start) < kLingerMs) {
        if (msSince(s.lastSent) >= kResendMs) sendInputs();
        ENetEvent e;
        const int r = enet_host_service(s.host, &e, 5);
        if (r < 0) return;
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == s.peer) return;
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        NetPacket p;
        std::string why;
        if (e.peer == s.peer && decodeNetPacket(e.packet->data, e.packet->dataLength, !s.isHost, &p, &why)) {
            if (p.type == NetType::Input && p.ack > s.theirAck && p.ack <= s.localLast) s.theirAck = p.ack;
            if (p.type == NetType::Bye) s.peerGone = true;
        }
        enet_packet_destroy(e.packet);
    }
}

// ---- waiting ---------------------------------------------------------------------------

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
    while (s.active && !s.remote[s.frame % kRing].in) {
        if (s.peerGone) {
            endMatch(s.goneWhy);
            return false;
        }
        if (msSince(s.lastHeard) > kSilenceMs) {
            endMatch(overBecause("stopped answering (5 seconds)"), false, true);
            return false;
        }
        if (msSince(start) > kWaitShownMs && msSince(lastDrawn) > 250) {
            drawWaiting(app);
            lastDrawn = Clock::now();
        }
        if (closeAsked()) {
            app->mode = kModeQuit;
            endMatch(std::string("you left the match"));
            return false;
        }
        // The other side may be waiting for an input of ours that was lost.
        if (msSince(s.lastSent) >= kResendMs) sendInputs();
        service(2);
    }
    s.stats.waitedMs += msSince(start);
    return s.active;
}

}  // namespace

// The first frames, once both sides know the input delay.
void beginLockstep() {
    // The first frames have no input from anyone: nobody could send it in time.
    for (int f = 1; f <= s.delay; ++f) {
        InputSlot& here = s.local[f % kRing];
        InputSlot& there = s.remote[f % kRing];
        here.in = there.in = true;
        here.frame.clear();
        there.frame.clear();
        here.frame.heldRead = there.frame.heldRead = true;
        (s.isHost ? here : there).frame.ticks.push_back(0);  // the clock stays at the start's reading
    }
    s.remoteNext = static_cast<uint32_t>(s.delay) + 1;
    s.localLast = s.theirAck = static_cast<uint32_t>(s.delay);
    s.frame = 1;
    s.frameClock = 0;
    s.lastHeard = Clock::now();
    s.stats.delay = s.delay;
}

}  // namespace net

using namespace net;

// ---- the session ----------------------------------------------------------------------

bool netActive() { return s.active; }

unsigned netSeed(unsigned live) { return s.active ? s.seed : live; }

Uint32 netClock(Uint32 live) { return s.active ? s.frameClock : live; }

int netPollEvent(SDL_Event* event) {
    if (!s.active) return SDL_PollEvent(event);
    while (s.nextEvent < s.events.size()) {
        const size_t i = s.nextEvent++;
        // The joiner plays; the host's menus run the match.
        if (i >= s.joinerFrom && s.app && !inPlay(s.app)) continue;
        *event = replayEventToSdl(s.events[i]);
        return 1;
    }
    return 0;
}

const Uint8* netKeyState(int* count) {
    if (!s.active) return SDL_GetKeyState(count);
    std::memset(s.keys, 0, sizeof s.keys);
    for (int i = 0; i < kKeyCount; ++i)
        if (((s.held >> i) & 1) && keybind[i] >= 0 && keybind[i] < SDLK_LAST) s.keys[keybind[i]] = 1;
    if (count) *count = SDLK_LAST;
    return s.keys;
}

bool netBeginFrame(App* app) {
    inputScriptFeed();
    if (!s.active) return true;
    s.app = app;
    service(0);
    if (!s.active) return false;
    // This side's input, for the frame `delay` ahead.
    const uint32_t ahead = s.frame + static_cast<uint32_t>(s.delay);
    InputSlot& mine = s.local[ahead % kRing];
    if (!readLocalInput(&mine.frame)) {
        app->mode = kModeQuit;
        s.peerGone = false;
        endMatch("you left the match");
        return false;
    }
    if (s.isHost) mine.frame.ticks.assign(1, liveTicks());
    mine.in = true;
    s.localLast = ahead;
    sendInputs();
    if (!waitForOtherInput(app)) return false;
    // The frame's input: the host's, then the joiner's.
    InputSlot& here = s.local[s.frame % kRing];
    InputSlot& there = s.remote[s.frame % kRing];
    const ReplayFrame& hostFrame = s.isHost ? here.frame : there.frame;
    const ReplayFrame& joinFrame = s.isHost ? there.frame : here.frame;
    s.frameClock = hostFrame.ticks.empty() ? s.frameClock : hostFrame.ticks[0];
    s.events = hostFrame.events;
    s.joinerFrom = s.events.size();
    s.events.insert(s.events.end(), joinFrame.events.begin(), joinFrame.events.end());
    s.nextEvent = 0;
    s.held = hostFrame.held | joinFrame.held;
    here.in = there.in = false;
    return true;
}

void netEndFrame(App* app) {
    if (!s.active) return;
    ++s.stats.frames;
    // Test aid: with VEXHOLLOW_NET_DESYNC_AT=<frame>, this game goes its own
    // way after that frame, as a game that is not deterministic would.
    static const char* const desyncAt = getenv("VEXHOLLOW_NET_DESYNC_AT");
    if (desyncAt && s.frame == static_cast<uint32_t>(atoi(desyncAt))) app->player1.body.kills += 1;
    // Test aid: with VEXHOLLOW_NET_GARBAGE_AT=<frame>, this game sends the
    // other one bytes that are not a packet after that frame.
    static const char* const garbageAt = getenv("VEXHOLLOW_NET_GARBAGE_AT");
    if (garbageAt && s.frame == static_cast<uint32_t>(atoi(garbageAt))) {
        const char junk[] = {'V', 'X', static_cast<char>(kNetProtocolVersion), static_cast<char>(NetType::Input),
                             ' ', 't', 'h', 'i', 's', ' ', 'i', 's', ' ', 'j', 'u', 'n', 'k'};
        enet_peer_send(s.peer, kReliableChannel, enet_packet_create(junk, sizeof junk, ENET_PACKET_FLAG_RELIABLE));
    }
    if (s.frame % kDigestEvery == 0) {
        const uint64_t digest = gameDigest(app);
        s.mine[(s.frame / kDigestEvery) % kDigestSlots] = DigestSlot{s.frame, digest};
        NetPacket p;
        p.type = NetType::Digest;
        p.frame = s.frame;
        p.digest = digest;
        send(p);
        compareDigests();
    }
    ++s.frame;
}

void netFinish() {
    if (s.active) {
        deliverLastInputs();
        NetPacket bye;
        bye.type = NetType::Bye;
        bye.reason = NetByeReason::Left;
        send(bye);
        s.active = false;
        closeTransport(true);
    }
    if (s.scratchRecording && !s.keepRecording) remove(s.myRecording.c_str());
}

NetStats netStats() {
    NetStats stats = s.stats;
    if (s.host) {
        stats.wireSent = s.host->totalSentData;
        stats.wireReceived = s.host->totalReceivedData;
        stats.datagramsSent = s.host->totalSentPackets;
    }
    return stats;
}
