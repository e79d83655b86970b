#include "session/net.h"

#include <enet/enet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config.h"
#include "platform/desktop.h"
#include "session/digest.h"
#include "font.h"
#include "platform/gamepad.h"
#include "session/net_protocol.h"
#include "session/replay.h"
#include "vexhollow.h"

#ifndef VX_VERSION
#define VX_VERSION "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRing = 32;                 // frames of input kept (more than three times the largest delay)
constexpr uint32_t kDigestEvery = 30;     // frames between digest exchanges
constexpr uint32_t kDigestSlots = 4;      // digests kept for comparing, each side's
constexpr int kWaitShownMs = 500;         // a frame waits this long before saying so
constexpr int kSilenceMs = 5000;          // the other player is gone after this long unheard
constexpr int kPings = 5;
constexpr int kResendMs = 30;            // a waiting side repeats its unconfirmed input this often
constexpr int kLingerMs = 3000;          // the longest a leaving side waits for its last input to arrive
// ENet channels: the match's order of business, and the inputs.
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kInputChannel = 1;
constexpr size_t kChannels = 2;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct InputSlot {
    bool in = false;
    ReplayFrame frame;
};

struct DigestSlot {
    uint32_t frame = 0;
    uint64_t digest = 0;
};

struct Session {
    bool active = false;
    bool isHost = false;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    uint32_t seed = 0;
    uint16_t port = 0;         // where the host listens
    int delay = kNetMinDelay;
    std::array<int, kKeyCount> sessionKeys{};
    bool haveSessionKeys = false;
    std::array<int, kKeyCount> localKeys{};
    uint32_t frame = 1;        // the next frame to run
    Uint32 frameClock = 0;     // what the game clock reads in the frame being run
    InputSlot local[kRing];
    InputSlot remote[kRing];
    uint32_t remoteNext = 0;   // the frame the other side's next input must be for
    uint32_t localLast = 0;    // the last frame this side has input for
    uint32_t theirAck = 0;     // the other side holds this side's input up to this frame
    Clock::time_point lastSent;
    // The frame being run: the host's events come first, then the joiner's.
    std::vector<ReplayEvent> events;
    size_t joinerFrom = 0;     // index of the joiner's first event
    size_t nextEvent = 0;
    uint16_t held = 0;
    Uint8 keys[SDLK_LAST] = {};
    DigestSlot mine[kDigestSlots];
    DigestSlot theirs[kDigestSlots];
    bool peerGone = false;     // a goodbye arrived: run what is in, then stop
    std::string goneWhy;
    Clock::time_point lastHeard;
    std::string myRecording;
    std::string theirRecording;
    bool scratchRecording = false;  // recorded only in case of a desync
    bool keepRecording = false;
    App* app = nullptr;
    NetStats stats;
};

Session s;
std::string notice;  // why the last match ended, shown on the menus

// ---- scripted input for tests ------------------------------------------------------

struct ScriptLine {
    uint32_t frame;
    enum Verb { Down, Up, Quit, Crash } verb;
    int key;
};
std::vector<ScriptLine> script;
size_t scriptNext = 0;
uint32_t loopFrames = 0;  // main-loop turns, the script's clock
bool scriptLoaded = false;

void loadScript() {
    scriptLoaded = true;
    const char* path = getenv("VEXHOLLOW_INPUT_SCRIPT");
    if (!path || !*path) return;
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "vexhollow: cannot read the input script %s\n", path);
        return;
    }
    char line[256];
    while (fgets(line, sizeof line, f)) {
        unsigned frame = 0;
        char verb[16] = {};
        int used = 0;
        if (sscanf(line, "%u %15s %n", &frame, verb, &used) < 2) continue;
        std::string name = line + used;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
        ScriptLine l{frame, ScriptLine::Down, 0};
        if (strcmp(verb, "down") == 0 || strcmp(verb, "up") == 0) {
            l.verb = verb[0] == 'd' ? ScriptLine::Down : ScriptLine::Up;
            l.key = My_SDL_GetKeyFromName(name.c_str());
            if (l.key == 0) {
                fprintf(stderr, "vexhollow: input script: no key is called '%s'\n", name.c_str());
                continue;
            }
        } else if (strcmp(verb, "quit") == 0) {
            l.verb = ScriptLine::Quit;
        } else if (strcmp(verb, "crash") == 0) {
            l.verb = ScriptLine::Crash;
        } else {
            continue;
        }
        script.push_back(l);
    }
    fclose(f);
}

// Puts this turn's scripted keys into SDL as if typed.
void feedScript() {
    if (!scriptLoaded) loadScript();
    ++loopFrames;
    while (scriptNext < script.size() && script[scriptNext].frame <= loopFrames) {
        const ScriptLine& l = script[scriptNext++];
        SDL_Event e{};
        if (l.verb == ScriptLine::Crash) raise(SIGKILL);  // a player's machine dying
        if (l.verb == ScriptLine::Quit) {
            e.type = SDL_QUIT;
        } else {
            int count = 0;
            Uint8* keys = SDL_GetKeyState(&count);
            if (l.key < count) keys[l.key] = l.verb == ScriptLine::Down;
            e.type = l.verb == ScriptLine::Down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = l.verb == ScriptLine::Down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = static_cast<SDLKey>(l.key);
        }
        SDL_PushEvent(&e);
    }
}

// ---- sending and receiving --------------------------------------------------------

void send(const NetPacket& p) {
    if (!s.peer) return;
    const std::string bytes = encodeNetPacket(p);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(s.peer, kReliableChannel, packet) != 0) enet_packet_destroy(packet);
}

void closeTransport(bool politely) {
    if (s.peer && politely) {
        enet_peer_disconnect_later(s.peer, 0);
        // Let what is queued (the last inputs, the goodbye) go out, briefly.
        ENetEvent e;
        const auto start = Clock::now();
        while (msSince(start) < 1000 && enet_host_service(s.host, &e, 20) >= 0) {
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) break;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    }
    if (s.peer) enet_peer_reset(s.peer);
    s.peer = nullptr;
    if (s.host) enet_host_destroy(s.host);
    s.host = nullptr;
}

const char* otherSide() { return s.isHost ? "the other player" : "the host"; }

// "the match is over: the other player <what>" (or "the host <what>").
std::string overBecause(const std::string& what) {
    return std::string("the match is over: ") + otherSide() + " " + what;
}

// Ends the match on this side: the recording is closed, the game goes back to
// the main menu with `why` on the screen.
void endMatch(const std::string& why, bool desync = false, bool silent = false, const std::string& detail = "") {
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

// Handles what the network has, waiting up to timeoutMs for the first of it.
void service(Uint32 timeoutMs) {
    ENetEvent e;
    int r;
    while (s.active && (r = enet_host_service(s.host, &e, timeoutMs)) != 0) {
        timeoutMs = 0;
        if (r < 0) {
            endMatch("the match is over: the network failed");
            return;
        }
        switch (e.type) {
        case ENET_EVENT_TYPE_RECEIVE:
            s.lastHeard = Clock::now();
            if (e.peer == s.peer) handlePacket(e.packet->data, e.packet->dataLength);
            enet_packet_destroy(e.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (e.peer == s.peer) {
                s.peerGone = true;
                if (s.goneWhy.empty()) s.goneWhy = overBecause("left");
            }
            break;
        case ENET_EVENT_TYPE_CONNECT:
            // A third player: not ours (the host has one slot, so ENet refuses it anyway).
            if (e.peer != s.peer) enet_peer_reset(e.peer);
            break;
        default: break;
        }
    }
}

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

void drawWaiting(App* app) {
    if (!app || !app->screen) return;
    SDL_Rect box{312, 350, 400, 60};
    SDL_FillRect(app->screen, &box, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 330, 362, "waiting for the other player", white, 28);
    SDL_Flip(app->screen);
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

// ---- the start ---------------------------------------------------------------------------

// ENet's defaults suit a stream that may slow down; a lockstep match may not.
// Unreliable packets (the inputs) are never held back by its throttle, and it
// gives up on the other side only well after the game's own 5 seconds, so
// the game says why a match ended.
void tuneConnection() {
    enet_peer_throttle_configure(s.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    enet_peer_timeout(s.peer, 0, 2 * kSilenceMs, 2 * kSilenceMs);
}

bool fatal(const std::string& why) {
    fprintf(stderr, "vexhollow: %s\n", why.c_str());
    closeTransport(false);
    return false;
}

// Waits for one packet from the peer for up to kSilenceMs; false on silence,
// a disconnection or garbage (with *why).
bool receiveOne(NetPacket* p, std::string* why) {
    const auto start = Clock::now();
    ENetEvent e;
    while (msSince(start) < kSilenceMs) {
        const int r = enet_host_service(s.host, &e, 50);
        if (r < 0) {
            *why = "the network failed";
            return false;
        }
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == s.peer) {
            *why = "the connection was closed";
            return false;
        }
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        const bool ok = decodeNetPacket(e.packet->data, e.packet->dataLength, !s.isHost, p, why);
        enet_packet_destroy(e.packet);
        if (!ok) {
            *why = "received " + *why;
            return false;
        }
        return true;
    }
    *why = "no answer in 5 seconds";
    return false;
}

std::string scratchPath() {
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vexhollow-" + (s.isHost ? "host" : "join") + "-" +
           std::to_string(getpid()) + ".vxr";
}

void startRecording(const Options& options) {
    if (replayRecording()) {
        // Named in full: the other player reads the name far from here.
        char* full = realpath(options.recordPath.c_str(), nullptr);
        s.myRecording = full ? full : options.recordPath;
        free(full);
        return;
    }
    s.myRecording = scratchPath();
    s.scratchRecording = replayRecordStart(s.myRecording.c_str());
    if (!s.scratchRecording) s.myRecording.clear();
}

// Listens for the other player; the game then starts up while nobody has
// joined yet (netAfterStartUp waits for them, with the window open).
bool hostListen(const Options& options) {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = options.port;
    s.host = enet_host_create(&address, 1, kChannels, 0, 0);
    if (!s.host)
        return fatal("cannot listen on UDP port " + std::to_string(options.port) +
                     " (is another program using it?)");
    s.host->maximumPacketSize = kNetMaxPacket;
    enet_socket_get_address(s.host->socket, &address);
    s.port = address.port;
    s.seed = static_cast<uint32_t>(time(nullptr));
    return true;
}

// Agrees on the match with a player who just connected: their greeting and
// version, the round trip, then the welcome and the host's keys. False, with
// the reason on standard error, when it came to nothing (the player is let
// go); the host waits on.
bool greetPlayer() {
    NetPacket hello;
    std::string why;
    if (!receiveOne(&hello, &why) || hello.type != NetType::Hello) {
        fprintf(stderr, "vexhollow: a player came and went (%s); waiting on\n",
                why.empty() ? "no greeting" : why.c_str());
        return false;
    }
    if (hello.gameVersion != VX_VERSION) {
        NetPacket bye;
        bye.type = NetType::Bye;
        bye.reason = NetByeReason::Refused;
        bye.text = std::string("the host runs Vexhollow ") + VX_VERSION + ", you run " + hello.gameVersion;
        send(bye);
        enet_host_flush(s.host);
        fprintf(stderr, "vexhollow: a player with Vexhollow %s was turned away; waiting on\n",
                hello.gameVersion.c_str());
        // Let go politely, so the goodbye reaches them.
        enet_peer_disconnect_later(s.peer, 0);
        s.peer = nullptr;
        return false;
    }
    s.theirRecording = hello.recordPath;
    tuneConnection();
    // A few round trips give ENet samples of the line. Its smoothed round
    // trip plus the usual spread decides the input delay: a ping that had to
    // be sent again timed the resend, not the line.
    for (int i = 0; i < kPings; ++i) {
        NetPacket ping;
        ping.type = NetType::Ping;
        ping.stamp = static_cast<uint32_t>(i);
        send(ping);
        NetPacket pong;
        if (!receiveOne(&pong, &why) || pong.type != NetType::Pong || pong.stamp != ping.stamp) {
            fprintf(stderr, "vexhollow: a player was lost while joining (%s); waiting on\n",
                    why.empty() ? "a wrong answer" : why.c_str());
            return false;
        }
    }
    const double roundTrip = s.peer->roundTripTime + s.peer->roundTripTimeVariance;
    s.delay = netInputDelay(roundTrip, kFrameMs);
    s.stats.roundTripMs = roundTrip;
    NetPacket welcome;
    welcome.type = NetType::Welcome;
    welcome.gameVersion = VX_VERSION;
    welcome.seed = s.seed;
    welcome.delay = static_cast<uint8_t>(s.delay);
    welcome.recordPath = s.myRecording;
    send(welcome);
    NetPacket keys;
    keys.type = NetType::Keys;
    for (int i = 0; i < kKeyCount; ++i) keys.keys[i] = s.sessionKeys[i];
    send(keys);
    enet_host_flush(s.host);
    printf("vexhollow: the other player joined; round trip %.0f ms, input delay %d frames\n", roundTrip, s.delay);
    fflush(stdout);
    return true;
}

void drawWaitingForJoiner(App* app) {
    if (!app || !app->screen) return;
    SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 300, 330, "waiting for the other player to join", white, 28);
    const std::string where = "on UDP port " + std::to_string(s.port) + "; Escape gives up";
    text_write_raw(app->screen, 360, 380, where.c_str(), white, 20);
    SDL_Flip(app->screen);
}

// Waits, with the window open, until a player joins and the match is agreed.
// False when this player gave up (Escape or closing the window) or the
// network failed.
bool acceptPlayer(App* app) {
    // Said once the window is up, so whoever reads it can also close that window.
    printf("vexhollow: hosting on UDP port %u; waiting for the other player to join\n", s.port);
    fflush(stdout);
    auto lastDrawn = Clock::now() - std::chrono::seconds(1);
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return false;
            if (event.type != SDL_KEYDOWN) continue;
            if (event.key.keysym.sym == SDLK_ESCAPE) return false;
            if (isScreenToggleKey(event.key.keysym.sym)) {
                toggleScreenMode(app);
                lastDrawn = Clock::now() - std::chrono::seconds(1);
            }
        }
        // Drawn again now and then: the window may have been covered.
        if (msSince(lastDrawn) > 250) {
            drawWaitingForJoiner(app);
            lastDrawn = Clock::now();
        }
        ENetEvent e;
        const int r = enet_host_service(s.host, &e, 20);
        if (r < 0) {
            fprintf(stderr, "vexhollow: the network failed while waiting for the other player\n");
            return false;
        }
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        if (e.type != ENET_EVENT_TYPE_CONNECT) continue;
        s.peer = e.peer;
        if (greetPlayer()) return true;
        if (s.peer) enet_peer_reset(s.peer);
        s.peer = nullptr;
    }
}

bool resolveIPv4(const std::string& name, ENetAddress* address, std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int r = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (r != 0) {
        *why = "cannot find " + name + ": " + gai_strerror(r);
        return false;
    }
    bool v6 = false, v4 = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && !v4) {
            address->host = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            v4 = true;
        }
        if (a->ai_family == AF_INET6) v6 = true;
    }
    freeaddrinfo(found);
    if (v4) return true;
    *why = v6 ? name + " has only IPv6 addresses, and the network transport (ENet 1.3) speaks IPv4 only"
              : "cannot find an address for " + name;
    return false;
}

bool joinHandshake(const Options& options) {
    ENetAddress address{};
    std::string why;
    if (!resolveIPv4(options.joinHost, &address, &why)) return fatal(why);
    address.port = options.port;
    s.host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!s.host) return fatal("cannot open a UDP socket for network play");
    s.host->maximumPacketSize = kNetMaxPacket;
    const std::string where = options.joinHost + " port " + std::to_string(options.port);
    printf("vexhollow: joining the match on %s\n", where.c_str());
    fflush(stdout);
    s.peer = enet_host_connect(s.host, &address, kChannels, 0);
    if (!s.peer) return fatal("cannot connect to " + where);
    ENetEvent e;
    const auto start = Clock::now();
    bool connected = false;
    while (!connected && msSince(start) < kSilenceMs) {
        const int r = enet_host_service(s.host, &e, 50);
        if (r < 0) return fatal("the network failed while joining " + where);
        if (r > 0 && e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        if (r > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    if (!connected) return fatal("no Vexhollow host answers on " + where + " (waited 5 seconds)");
    tuneConnection();
    NetPacket hello;
    hello.type = NetType::Hello;
    hello.gameVersion = VX_VERSION;
    hello.recordPath = s.myRecording;
    send(hello);
    for (;;) {
        NetPacket p;
        if (!receiveOne(&p, &why)) return fatal("the host was lost while joining: " + why);
        if (p.type == NetType::Ping) {
            NetPacket pong;
            pong.type = NetType::Pong;
            pong.stamp = p.stamp;
            send(pong);
            enet_host_flush(s.host);
        } else if (p.type == NetType::Input) {
            // The host may start sending before its welcome (sent again
            // after a loss) is in; it repeats those inputs until confirmed.
        } else if (p.type == NetType::Bye) {
            return fatal("the host turned us away: " + (p.text.empty() ? std::string("no reason given") : p.text));
        } else if (p.type == NetType::Welcome) {
            if (p.gameVersion != VX_VERSION)
                return fatal("the host runs Vexhollow " + p.gameVersion + ", this is " + VX_VERSION);
            s.seed = p.seed;
            s.delay = p.delay;
            s.theirRecording = p.recordPath;
            break;
        } else {
            return fatal("the host sent something unexpected while we were joining");
        }
    }
    printf("vexhollow: joined; input delay %d frames\n", s.delay);
    fflush(stdout);
    return true;
}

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

}  // namespace

// ---- the session ----------------------------------------------------------------------

bool netStart(const Options& options) {
    s = Session{};
    notice.clear();
    if (!options.host && options.joinHost.empty()) return true;
    if (enet_initialize() != 0) return fatal("cannot start the network library");
    atexit(enet_deinitialize);
    s.isHost = options.host;
    startRecording(options);
    if (!(s.isHost ? hostListen(options) : joinHandshake(options))) {
        if (s.scratchRecording) {
            replayReset();
            remove(s.myRecording.c_str());
        }
        return false;
    }
    // Start-up already sees the match's seed and clock, on both sides.
    s.active = true;
    replayLiveInput(netPollEvent, netKeyState);
    if (!s.isHost) beginLockstep();
    return true;
}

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

void netApplyBindings() {
    if (!s.active) return;
    for (int i = 0; i < kKeyCount; ++i) s.localKeys[i] = keybind[i];
    if (s.isHost) {
        // The host's keys, just read from its keys.ini, are the match's; the
        // joiner gets them with the welcome.
        for (int i = 0; i < kKeyCount; ++i) s.sessionKeys[i] = keybind[i];
        s.haveSessionKeys = true;
        return;
    }
    const auto start = Clock::now();
    while (s.active && !s.haveSessionKeys) {
        if (msSince(start) > kSilenceMs) {
            endMatch(overBecause("did not send its keys (5 seconds)"), false, true);
            return;
        }
        service(10);
    }
    if (s.haveSessionKeys)
        for (int i = 0; i < kKeyCount; ++i) keybind[i] = s.sessionKeys[i];
}

void netAfterStartUp(App* app) {
    if (!s.active) return;
    setGamepadCount(2);
    if (!s.isHost || s.peer) return;
    if (acceptPlayer(app)) {
        beginLockstep();
        return;
    }
    // Nobody to play with: the game ends here, as from its menu.
    fprintf(stderr, "vexhollow: nobody joined; leaving\n");
    s.active = false;
    closeTransport(false);
    app->mode = kModeQuit;
}

bool netBeginFrame(App* app) {
    feedScript();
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

void netDrawNotice(App* app) {
    if (notice.empty() || !app->screen) return;
    if (inPlay(app)) {
        notice.clear();  // a new game has started
        return;
    }
    SDL_Rect box{0, 728, 1024, 40};
    SDL_FillRect(app->screen, &box, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 12, 736, notice.c_str(), white, 20);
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
