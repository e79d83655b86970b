/*
 * Runs a two-player match in lockstep over ENet. netStart connects host and joiner and agrees on
 * the seed, key bindings and input delay in the shared Session s. Then netBeginFrame reads local
 * input for a later frame, sends it, and waits for the other side's input for the current frame;
 * netPollEvent, netKeyState and netClock feed the merged result to the game, and netEndFrame
 * compares state digests and advances the frame. netBeginFrame and netEndFrame must therefore run
 * as a pair around each game frame. When a match ends, endMatch restores the local keys and closes
 * the connection.
 */
#include "net.h"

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
#include "desktop.h"
#include "digest.h"
#include "font.h"
#include "gamepad.h"
#include "net_protocol.h"
#include "replay.h"
#include "vexhollow.h"

#ifndef VX_VERSION
// The handshake compares this text for exact equality on both sides, since lockstep needs both
// machines to compute the same thing from the same input.
#define VX_VERSION "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// A frame's input lives at index frame % 16. The furthest input handlePacket accepts is 2 * delay
// + 1 frames ahead, so a delay of 7 reaches 15 ahead, the last distance that cannot overwrite the
// slot of the current frame.
constexpr int kRing = 16;                 // frames of input kept (more than twice the largest delay)
constexpr uint32_t kDigestEvery = 30;     // frames between digest exchanges
constexpr int kWaitShownMs = 500;         // a frame waits this long before saying so
constexpr int kSilenceMs = 5000;          // the other player is gone after this long unheard
constexpr int kPings = 3;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct InputSlot {
    bool in = false;
    ReplayFrame frame;
};

// Frame 0 marks an empty slot. Frames are counted from 1 and the first digest is taken at frame
// 30, so no real digest carries 0.
struct DigestSlot {
    uint32_t frame = 0;
    uint64_t digest = 0;
};

// State of one match, replaced as a whole by netStart. It outlives the match: after endMatch the
// active flag is false, but the recording paths, flags and statistics are still read by netFinish
// and netStats.
struct Session {
    bool active = false;
    bool isHost = false;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    uint32_t seed = 0;
    int delay = kNetMinDelay;
    // The host's bindings, which both games use while the match runs, so that a key event means
    // the same action on both machines. localKeys holds what this machine's player really presses;
    // translateLocal maps from one to the other.
    std::array<int, kKeyCount> sessionKeys{};
    bool haveSessionKeys = false;
    std::array<int, kKeyCount> localKeys{};
    uint32_t frame = 1;        // the next frame to run
    Uint32 frameClock = 0;     // what the game clock reads in the frame being run
    InputSlot local[kRing];
    InputSlot remote[kRing];
    // Starts at delay + 1, because netStart fills the frames before that with empty input. It
    // rises by one per accepted input, so a gap or a repeat shows at once.
    uint32_t remoteNext = 0;   // the frame the other side's next input must be for
    // The frame being run: the host's events come first, then the joiner's.
    std::vector<ReplayEvent> events;
    // Events from this index on came from the joiner, so netPollEvent can drop them while a menu
    // is showing.
    size_t joinerFrom = 0;     // index of the joiner's first event
    size_t nextEvent = 0;
    uint16_t held = 0;
    Uint8 keys[SDLK_LAST] = {};
    // Indexed by (frame / 30) % 4: frame 90 goes to slot 3 and frame 120 to slot 0. Four slots let
    // a digest wait for its counterpart when one machine runs somewhat ahead.
    DigestSlot mine[4];
    DigestSlot theirs[4];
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
// Counts every netBeginFrame call, with or without a match, so it is not the same number as
// Session::frame.
uint32_t loopFrames = 0;  // main-loop turns, the script's clock
bool scriptLoaded = false;

// Fills script from lines of the form "120 down left shift". A missing variable or an unreadable
// file leaves the script empty, and scriptLoaded is set first so the attempt is made only once.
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
        // %n stores how many characters were consumed, so the rest of the line is the key name and
        // may contain spaces. In "120 down left shift" used becomes 9 and the name is "left
        // shift". Lines without a number and a verb, such as blank lines, are skipped.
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
    // Entries are taken strictly in file order, so an entry with a smaller frame number than the
    // one before it waits for that one. loopFrames is raised first, which makes frame 1 the first
    // turn.
    while (scriptNext < script.size() && script[scriptNext].frame <= loopFrames) {
        const ScriptLine& l = script[scriptNext++];
        SDL_Event e{};
        if (l.verb == ScriptLine::Crash) raise(SIGKILL);  // a player's machine dying
        if (l.verb == ScriptLine::Quit) {
            e.type = SDL_QUIT;
        } else {
            int count = 0;
            Uint8* keys = SDL_GetKeyState(&count);
            // Writes into SDL's own key array as well as queueing an event, because readLocalInput
            // takes held keys from that array and not from the events.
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
    // ENet owns the packet once enet_peer_send succeeds; on failure it still belongs to the caller
    // and would leak.
    if (enet_peer_send(s.peer, 0, packet) != 0) enet_packet_destroy(packet);
}

// Tears down peer and host and clears both pointers, so a second call does nothing. A polite close
// first lets ENet deliver its queue and then disconnect, for up to about a second; otherwise the
// peer is dropped without a word to the other side.
void closeTransport(bool politely) {
    if (s.peer && politely) {
        enet_peer_disconnect_later(s.peer, 0);
        // Let what is queued (the last inputs, the goodbye) go out, briefly.
        ENetEvent e;
        const auto start = Clock::now();
        while (msSince(start) < 1000 && enet_host_service(s.host, &e, 20) >= 0) {
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) break;
            // Packets that still arrive are of no use now, but each one handed out by
            // enet_host_service has to be freed here.
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    }
    if (s.peer) enet_peer_reset(s.peer);
    s.peer = nullptr;
    if (s.host) enet_host_destroy(s.host);
    s.host = nullptr;
}

const char* otherSide() { return s.isHost ? "the other player" : "the host"; }

// Ends the match on this side: the recording is closed, the game goes back to
// the main menu with `why` on the screen.
void endMatch(const std::string& why, bool desync = false, bool silent = false, const std::string& detail = "") {
    // Makes a second call harmless, so the first reason given is the one that stays on the screen.
    if (!s.active) return;
    fprintf(stderr, "vexhollow: %s%s\n", why.c_str(), detail.empty() ? "" : (" (" + detail + ")").c_str());
    notice = why;
    if (s.app) {
        // The recording is closed with the digest of the state as the match left it, before the
        // mode is changed below.
        replayFinish(gameDigest(s.app));
        // A player who is closing the window has already set kModeQuit, and that must not be
        // turned back into the main menu.
        if (s.app->mode != kModeQuit) {
            s.app->mode = kModeMainMenu;
            s.app->menuSelection = 1;
            s.app->creditsPage = 0;
        }
    }
    if (desync) s.keepRecording = true;
    // Cleared before the transport goes away, because the loops in service and waitForOtherInput
    // test it before they touch s.host, which closeTransport destroys.
    s.active = false;
    // Alone again: this machine's own keys.
    if (s.haveSessionKeys)
        for (int i = 0; i < kKeyCount; ++i) keybind[i] = s.localKeys[i];
    // A goodbye (and a desync's notice) goes out unless the other side is gone.
    closeTransport(!silent && !s.peerGone);
    // A scratch recording has a purpose only after a desync, when both sides' files are needed for
    // comparison; after any other ending it is deleted.
    if (s.scratchRecording && !s.keepRecording) remove(s.myRecording.c_str());
}

std::string desyncMessage(uint32_t frame) {
    std::string m = "the two games went out of step at frame " + std::to_string(frame) +
                    "; the match is stopped. Replays: this side's in " + s.myRecording;
    m += ", the other side's in " + (s.theirRecording.empty() ? std::string("(not recorded)") : s.theirRecording) +
         " on the other machine";
    return m;
}

// Called both when a digest arrives and when this side makes one, so the pair is checked as soon
// as the later of the two exists, whichever machine is ahead. Slots whose frames do not match are
// passed over.
void compareDigests() {
    for (const DigestSlot& m : s.mine)
        for (const DigestSlot& t : s.theirs)
            if (m.frame != 0 && m.frame == t.frame && m.digest != t.digest) {
                // The goodbye has to be queued before endMatch, which closes the connection. It
                // carries this side's recording path so that the other player's message can name
                // both files.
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

// Checks and applies one packet of a running match. Anything malformed, out of order or out of
// place ends the match, because a lockstep game cannot skip or guess an input. A plain goodbye
// only sets peerGone, so that input already received is still played.
void handlePacket(const uint8_t* data, size_t size) {
    NetPacket p;
    std::string why;
    if (!decodeNetPacket(data, size, !s.isHost, &p, &why)) {
        endMatch(std::string("the match is over: ") + otherSide() + " sent something that is not a valid packet",
                 false, false, why);
        return;
    }
    s.stats.bytesReceived += size;
    switch (p.type) {
    case NetType::Input: {
        // Inputs come in order, one per frame, never further ahead than the
        // other side can be.
        if (p.frame != s.remoteNext || p.frame > s.frame + 2 * static_cast<uint32_t>(s.delay) + 1) {
            // The limit follows from lockstep. With a delay of 3 and this side at frame 10, it has
            // sent input up to frame 13, so the other side can finish 13, begin 14 and send input
            // for 17, which is 10 + 2 * 3 + 1.
            endMatch(std::string("the match is over: ") + otherSide() + " sent the input for frame " +
                     std::to_string(p.frame) + " where frame " + std::to_string(s.remoteNext) + " was due");
            return;
        }
        InputSlot& slot = s.remote[p.frame % kRing];
        slot.in = true;
        slot.frame = std::move(p.input);
        ++s.remoteNext;
        break;
    }
    case NetType::Digest: {
        // Digests exist only for multiples of 30, and neither side can get far from the other. At
        // frame 100 a digest for 90 is accepted, while 60 is too old (60 + 16 < 100) and 120 too
        // far ahead (120 > 116).
        if (p.frame % kDigestEvery != 0 || p.frame + kRing < s.frame || p.frame > s.frame + kRing) {
            endMatch(std::string("the match is over: ") + otherSide() + " sent a digest for frame " +
                     std::to_string(p.frame));
            return;
        }
        s.theirs[(p.frame / kDigestEvery) % 4] = DigestSlot{p.frame, p.digest};
        compareDigests();
        break;
    }
    case NetType::Bye:
        if (p.reason == NetByeReason::Desync) {
            // The path must be stored before desyncMessage is built, since the message quotes it.
            s.theirRecording = p.recordPath;
            endMatch(desyncMessage(p.frame), true);
            return;
        }
        s.peerGone = true;
        s.goneWhy = std::string("the match is over: ") + otherSide() + " left";
        break;
    default:
        // The greetings belong to the start only.
        endMatch(std::string("the match is over: ") + otherSide() + " sent a greeting in the middle of the match");
        break;
    }
}

// Handles what the network has, waiting up to timeoutMs for the first of it.
void service(Uint32 timeoutMs) {
    ENetEvent e;
    int r;
    // s.active is tested first on each turn: handling a packet may have ended the match and
    // destroyed s.host.
    while (s.active && (r = enet_host_service(s.host, &e, timeoutMs)) != 0) {
        // Only the first call may block; the later ones just drain what has already arrived.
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
                // The match is not ended here. waitForOtherInput does that once the inputs already
                // in the ring are used up, so this side plays as far as it can.
                s.peerGone = true;
                if (s.goneWhy.empty()) s.goneWhy = std::string("the match is over: ") + otherSide() + " left";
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
// The joiner's actions start at 6: actions 0 to 5 belong to player 1 and 6 to 11 to player 2.
int slotBase() { return s.isHost ? 0 : 6; }

// Which of the twelve actions (0..11) a key of this keyboard means for the
// local player, or -1.
int localAction(int key) {
    // Both halves of the local bindings work for the one local player. For the joiner, the keys
    // bound to actions 2 and 8 both give 6 + 2 = 8; for the host both give 2.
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
        // During a match keybind holds the host's bindings, so an action key is sent as the key
        // the host has for that action. Both games then recognise it, whatever the joiner's own
        // layout is.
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
        // Both machines may number their first pad 0, so the number is replaced by the local
        // player's: 0 on the host, 1 on the joiner.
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
        // The queue is emptied even when the frame is full, so events beyond the limit are dropped
        // and do not spill into the next frame.
        if (frame->events.size() < kNetMaxEventsPerFrame && translateLocal(event, &e)) frame->events.push_back(e);
    }
    int count = 0;
    // Read after the event loop, because SDL_PollEvent is what brings the key array up to date.
    // Held keys are sent as one bit per action, so they need no translation between the two
    // layouts.
    const Uint8* keys = SDL_GetKeyState(&count);
    uint16_t held = 0;
    for (int i = 0; i < kKeyCount; ++i)
        if (localKeyHeld(keys, count, s.localKeys[i])) held |= static_cast<uint16_t>(1u << (slotBase() + i % 6));
    frame->heldRead = true;
    frame->held = held;
    return true;
}

// ---- waiting ---------------------------------------------------------------------------

void drawWaiting(App* app) {
    // Draws straight to the screen and flips, since the game's own drawing stands still while
    // waitForOtherInput blocks.
    if (!app || !app->screen) return;
    SDL_Rect box{312, 350, 400, 60};
    SDL_FillRect(app->screen, &box, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 330, 362, "waiting for the other player", white, 28);
    SDL_Flip(app->screen);
}

// Takes only quit events off the queue; key and pad events stay there for the next readLocalInput.
bool closeAsked() {
    SDL_PumpEvents();
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUITMASK) > 0;
}

// Waits until the other side's input for the frame is in. False when the
// match ended meanwhile, or this player closed the window.
bool waitForOtherInput(App* app) {
    const auto start = Clock::now();
    // Set one second back so that the first notice depends on the 500 ms threshold alone; after
    // that it is redrawn about every 250 ms.
    auto lastDrawn = start - std::chrono::seconds(1);
    // Input already in the ring is used before peerGone is looked at, so a goodbye does not cut
    // off frames that can still run.
    while (s.active && !s.remote[s.frame % kRing].in) {
        if (s.peerGone) {
            endMatch(s.goneWhy);
            return false;
        }
        if (msSince(s.lastHeard) > kSilenceMs) {
            endMatch(std::string("the match is over: ") + otherSide() + " stopped answering (5 seconds)", false, true);
            return false;
        }
        if (msSince(start) > kWaitShownMs && msSince(lastDrawn) > 250) {
            drawWaiting(app);
            lastDrawn = Clock::now();
        }
        if (closeAsked()) {
            // Must come before endMatch, which otherwise sends the game to the main menu.
            app->mode = kModeQuit;
            endMatch(std::string("you left the match"));
            return false;
        }
        // The short wait keeps the loop from spinning, yet returns often enough to notice a closed
        // window or a silent peer.
        service(2);
    }
    s.stats.waitedMs += msSince(start);
    return s.active;
}

void sendInput(uint32_t frame, const ReplayFrame& input) {
    NetPacket p;
    p.type = NetType::Input;
    p.frame = frame;
    p.input = input;
    const std::string bytes = encodeNetPacket(p);
    s.stats.bytesSent += bytes.size();
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(s.peer, 0, packet) != 0) enet_packet_destroy(packet);
}

// ---- the start ---------------------------------------------------------------------------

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
        // Waits in steps of 50 ms, so the five-second limit is overrun by little. Events other
        // than a packet or this peer's disconnection are ignored.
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

// The role and the process id keep the names apart when both games run on one machine.
std::string scratchPath() {
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vexhollow-" + (s.isHost ? "host" : "join") + "-" +
           std::to_string(getpid()) + ".vxr";
}

void startRecording(const Options& options) {
    // A recording the player asked for is used as it is and is never deleted here, because
    // scratchRecording stays false. realpath returns null on failure, and then the path is kept as
    // given.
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

// Listens until a player with the same version greets, then measures the round trip and sends the
// match settings. A player who fails the greeting does not end the hosting; after the greeting,
// any loss or wrong answer does.
bool hostHandshake(const Options& options) {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = options.port;
    s.host = enet_host_create(&address, 1, 1, 0, 0);
    if (!s.host)
        return fatal("cannot listen on UDP port " + std::to_string(options.port) +
                     " (is another program using it?)");
    s.host->maximumPacketSize = kNetMaxPacket;
    // Reads the port back from the socket, because with port 0 the system picks one and the joiner
    // needs the real number.
    enet_socket_get_address(s.host->socket, &address);
    printf("vexhollow: hosting on UDP port %u; waiting for the other player to join\n", address.port);
    fflush(stdout);
    for (;;) {
        ENetEvent e;
        const int r = enet_host_service(s.host, &e, 100);
        if (r < 0) return fatal("the network failed while waiting for the other player");
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        if (e.type != ENET_EVENT_TYPE_CONNECT) continue;
        s.peer = e.peer;
        NetPacket hello;
        std::string why;
        if (!receiveOne(&hello, &why) || hello.type != NetType::Hello) {
            // why is empty when a valid packet came that was not a Hello.
            fprintf(stderr, "vexhollow: a player came and went (%s); waiting on\n",
                    why.empty() ? "no greeting" : why.c_str());
            enet_peer_reset(s.peer);
            s.peer = nullptr;
            continue;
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
            enet_peer_disconnect_later(s.peer, 0);
            // The peer is forgotten but not reset: the disconnection queued above still has to be
            // carried out by later enet_host_service calls, after the refusal has been delivered.
            s.peer = nullptr;
            continue;
        }
        s.theirRecording = hello.recordPath;
        break;
    }
    // A few round trips decide the input delay.
    double worst = 0;
    // The slowest of the round trips is used, not the average, because an input that arrives later
    // than the delay allows stalls both games.
    for (int i = 0; i < kPings; ++i) {
        NetPacket ping;
        ping.type = NetType::Ping;
        ping.stamp = static_cast<uint32_t>(i);
        const auto sent = Clock::now();
        send(ping);
        NetPacket pong;
        std::string why;
        if (!receiveOne(&pong, &why)) return fatal("the other player was lost while joining: " + why);
        if (pong.type != NetType::Pong || pong.stamp != ping.stamp)
            return fatal("the other player answered the wrong thing while joining");
        const double rtt = msSince(sent);
        if (rtt > worst) worst = rtt;
    }
    s.delay = netInputDelay(worst, kFrameMs);
    s.stats.roundTripMs = worst;
    // The host's keys are the match's. SDL does not run yet, so a missing
    // keys.ini is left for start-up to write; the built-in keys are in force.
    if (access("keys.ini", F_OK) == 0) conf_keys_load("keys.ini");
    NetPacket welcome;
    welcome.type = NetType::Welcome;
    welcome.gameVersion = VX_VERSION;
    // Both sides take their random seed from this one value through netSeed; different seeds would
    // send the games apart from the start.
    welcome.seed = s.seed = static_cast<uint32_t>(time(nullptr));
    for (int i = 0; i < kKeyCount; ++i) welcome.keys[i] = s.sessionKeys[i] = keybind[i];
    s.haveSessionKeys = true;
    welcome.delay = static_cast<uint8_t>(s.delay);
    welcome.recordPath = s.myRecording;
    send(welcome);
    enet_host_flush(s.host);
    printf("vexhollow: the other player joined; round trip %.0f ms, input delay %d frames\n", worst, s.delay);
    fflush(stdout);
    return true;
}

// Takes the first IPv4 address found and leaves the port to the caller. All families are asked
// for, so that the message can tell a host with only IPv6 addresses from one with no address.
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
            // Copied without conversion, since ENet keeps the host in network byte order just as
            // sin_addr does; its port is in host order.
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
    s.host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!s.host) return fatal("cannot open a UDP socket for network play");
    s.host->maximumPacketSize = kNetMaxPacket;
    const std::string where = options.joinHost + " port " + std::to_string(options.port);
    printf("vexhollow: joining the match on %s\n", where.c_str());
    fflush(stdout);
    s.peer = enet_host_connect(s.host, &address, 1, 0);
    if (!s.peer) return fatal("cannot connect to " + where);
    ENetEvent e;
    const auto start = Clock::now();
    bool connected = false;
    // enet_host_connect only starts the connection. It exists once the CONNECT event arrives, and
    // sending the greeting waits for that.
    while (!connected && msSince(start) < kSilenceMs) {
        const int r = enet_host_service(s.host, &e, 50);
        if (r < 0) return fatal("the network failed while joining " + where);
        if (r > 0 && e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        if (r > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    if (!connected) return fatal("no Vexhollow host answers on " + where + " (waited 5 seconds)");
    NetPacket hello;
    hello.type = NetType::Hello;
    hello.gameVersion = VX_VERSION;
    hello.recordPath = s.myRecording;
    send(hello);
    // Answers pings for as long as the host sends them, so the number of round trips is the host's
    // choice alone. A Welcome ends the loop; a goodbye or any other packet is fatal.
    for (;;) {
        NetPacket p;
        if (!receiveOne(&p, &why)) return fatal("the host was lost while joining: " + why);
        if (p.type == NetType::Ping) {
            NetPacket pong;
            pong.type = NetType::Pong;
            pong.stamp = p.stamp;
            send(pong);
            enet_host_flush(s.host);
        } else if (p.type == NetType::Bye) {
            return fatal("the host turned us away: " + (p.text.empty() ? std::string("no reason given") : p.text));
        } else if (p.type == NetType::Welcome) {
            if (p.gameVersion != VX_VERSION)
                return fatal("the host runs Vexhollow " + p.gameVersion + ", this is " + VX_VERSION);
            s.seed = p.seed;
            for (int i = 0; i < kKeyCount; ++i) s.sessionKeys[i] = p.keys[i];
            s.haveSessionKeys = true;
            // Both sides must use the same delay. It fixes how many opening frames are empty and
            // so which frame the first real input is for.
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

}  // namespace

// ---- the session ----------------------------------------------------------------------

bool netStart(const Options& options) {
    s = Session{};
    notice.clear();
    if (!options.host && options.joinHost.empty()) return true;
    if (enet_initialize() != 0) return fatal("cannot start the network library");
    atexit(enet_deinitialize);
    s.isHost = options.host;
    // Comes before the handshake because the Hello and Welcome packets carry the path of this
    // side's recording.
    startRecording(options);
    if (!(s.isHost ? hostHandshake(options) : joinHandshake(options))) {
        if (s.scratchRecording) {
            replayReset();
            remove(s.myRecording.c_str());
        }
        return false;
    }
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
    s.frame = 1;
    s.frameClock = 0;
    s.lastHeard = Clock::now();
    s.stats.delay = s.delay;
    s.active = true;
    // These two functions fall back to plain SDL when no match is active, so they can stay in
    // place after the match has ended.
    replayLiveInput(netPollEvent, netKeyState);
    return true;
}

bool netActive() { return s.active; }

unsigned netSeed(unsigned live) { return s.active ? s.seed : live; }

Uint32 netClock(Uint32 live) { return s.active ? s.frameClock : live; }

int netPollEvent(SDL_Event* event) {
    if (!s.active) return SDL_PollEvent(event);
    while (s.nextEvent < s.events.size()) {
        // The mode is looked at for each event, not once per frame, so an event that opens a menu
        // also silences the joiner's later events in the same frame. Both machines go through the
        // same list and drop the same ones.
        const size_t i = s.nextEvent++;
        // The joiner plays; the host's menus run the match.
        if (i >= s.joinerFrom && s.app &&
            (s.app->mode != kModePlaying || s.app->creditsPage != 0))
            continue;
        *event = replayEventToSdl(s.events[i]);
        return 1;
    }
    return 0;
}

const Uint8* netKeyState(int* count) {
    if (!s.active) return SDL_GetKeyState(count);
    // Rebuilt from the merged action bits on each call. The game looks keys up through keybind, so
    // setting those positions makes both players' held keys look local; unbound actions are
    // skipped.
    std::memset(s.keys, 0, sizeof s.keys);
    for (int i = 0; i < kKeyCount; ++i)
        if (((s.held >> i) & 1) && keybind[i] >= 0 && keybind[i] < SDLK_LAST) s.keys[keybind[i]] = 1;
    if (count) *count = SDLK_LAST;
    return s.keys;
}

// Call it once the local bindings are in keybind, and only once per load: a second call would
// store the host's keys as this player's own.
void netApplyBindings() {
    if (!s.active) return;
    for (int i = 0; i < kKeyCount; ++i) s.localKeys[i] = keybind[i];
    if (s.haveSessionKeys)
        for (int i = 0; i < kKeyCount; ++i) keybind[i] = s.sessionKeys[i];
}

void netAfterStartUp() {
    // Both games need the same two pads, whatever is plugged in, because translateLocal gives each
    // machine's pads the number 0 or 1.
    if (s.active) setGamepadCount(2);
}

// Returns true when the frame may run, also when no match is active, and false when the match
// ended in this call. The order matters: this side's input goes out before the wait, otherwise
// both machines could wait for each other.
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
        // Set before endMatch so that the game quits and does not return to the main menu.
        app->mode = kModeQuit;
        s.peerGone = false;
        endMatch("you left the match");
        return false;
    }
    // Only the host's clock counts. Its reading travels with the input and is used by both games
    // delay frames later, so timing is the same on both machines.
    if (s.isHost) mine.frame.ticks.assign(1, liveTicks());
    mine.in = true;
    sendInput(ahead, mine.frame);
    enet_host_flush(s.host);
    if (!waitForOtherInput(app)) return false;
    // The frame's input: the host's, then the joiner's.
    InputSlot& here = s.local[s.frame % kRing];
    InputSlot& there = s.remote[s.frame % kRing];
    const ReplayFrame& hostFrame = s.isHost ? here.frame : there.frame;
    const ReplayFrame& joinFrame = s.isHost ? there.frame : here.frame;
    s.frameClock = hostFrame.ticks.empty() ? s.frameClock : hostFrame.ticks[0];
    // The fixed order, host first, is what makes both games handle the same events in the same
    // sequence.
    s.events = hostFrame.events;
    s.joinerFrom = s.events.size();
    s.events.insert(s.events.end(), joinFrame.events.begin(), joinFrame.events.end());
    s.nextEvent = 0;
    s.held = hostFrame.held | joinFrame.held;
    // Marks the slots as used. Without this, frame 21 would find the flag of frame 5 still set in
    // slot 5 and run on old input without waiting.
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
        static const char kJunk[] = "VX\x01\x05 this is not an input";
        enet_peer_send(s.peer, 0, enet_packet_create(kJunk, sizeof kJunk, ENET_PACKET_FLAG_RELIABLE));
    }
    if (s.frame % kDigestEvery == 0) {
        const uint64_t digest = gameDigest(app);
        // Stored before the comparison, since the other side's digest for this frame may already
        // be in. A mismatch ends the match inside compareDigests.
        s.mine[(s.frame / kDigestEvery) % 4] = DigestSlot{s.frame, digest};
        NetPacket p;
        p.type = NetType::Digest;
        p.frame = s.frame;
        p.digest = digest;
        send(p);
        compareDigests();
    }
    // Comes last, because everything above refers to the frame that has just run.
    ++s.frame;
}

void netDrawNotice(App* app) {
    // The notice stays on the menus after the match is over and is cleared only when a game is
    // being played again.
    if (notice.empty() || !app->screen) return;
    if (app->mode == kModePlaying && app->creditsPage == 0) {
        notice.clear();  // a new game has started
        return;
    }
    SDL_Rect box{0, 728, 1024, 40};
    SDL_FillRect(app->screen, &box, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 12, 736, notice.c_str(), white, 20);
}

void netFinish() {
    // Does nothing for a match that endMatch has already closed. Otherwise the goodbye is queued
    // first, and the polite close gives it time to leave.
    if (s.active) {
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
    // ENet's own counters vanish with its host, so the wire figures are filled in only while the
    // connection is open; the rest of the statistics remain afterwards.
    if (s.host) {
        stats.wireSent = s.host->totalSentData;
        stats.wireReceived = s.host->totalReceivedData;
        stats.datagramsSent = s.host->totalSentPackets;
    }
    return stats;
}
