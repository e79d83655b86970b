// Inside network play: the records the units of net share, and what each of
// them offers the others. The game sees only net.h.
//
//   net_transport  ENet: sending, receiving, letting go, finding the host
//   net_handshake  listening, joining, agreeing on a match
//   net_lockstep   the frames in step, the digests, the start and end of a match
//   net_screens    the waiting screens and the notices over the menus
#pragma once

#include <enet/enet.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "app.h"
#include "config.h"
#include "platform/gamepad.h"
#include "session/net.h"
#include "session/net_protocol.h"
#include "session/replay_format.h"

namespace net {

using Clock = std::chrono::steady_clock;

constexpr int kRing = 32;                 // frames of input kept (more than three times the largest delay)
constexpr uint32_t kDigestEvery = 30;     // frames between digest exchanges
constexpr uint32_t kDigestSlots = 4;      // digests kept for comparing, each side's
constexpr int kWaitShownMs = 500;         // a frame waits this long before saying so
constexpr int kSilenceMs = 5000;          // the other player is gone after this long unheard
constexpr int kPings = 5;
constexpr int kResendMs = 30;            // a waiting side repeats its unconfirmed input this often
constexpr int kLingerMs = 3000;          // the longest a leaving side waits for its last input to arrive
// The host's ENet slots: the other player's, and one more, so that a third
// player who tries meanwhile hears why not.
constexpr size_t kHostSlots = 2;
constexpr const char* kBusy = "the host is in a match with another player";
// ENet channels: the match's order of business, and the inputs.
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kInputChannel = 1;
constexpr size_t kChannels = 2;

inline double msSince(Clock::time_point t) {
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

// This side, for the whole run: a host listens from start-up until it quits
// and may play one match after another; a joiner plays one.
struct Side {
    bool networked = false;    // --host or --join was given
    bool isHost = false;
    ENetHost* host = nullptr;  // the host's listening socket, or the joiner's
    ENetPeer* peer = nullptr;  // the other player, while there is one
    uint16_t port = 0;         // where the host listens
    std::string joinName;      // where the joiner joins, as HOST:PORT
    ENetAddress joinAddress{};
    std::array<int, kKeyCount> localKeys{};  // this machine's keys.ini
    std::string recordPath;    // --record, if given
    int matches = 0;           // begun so far
    int exitStatus = 0;        // 1 when joining failed once the window was up
    bool leaving = false;      // this player closed the window: the game ends too
    // The pads as this machine has them, for playing alone between matches.
    int localPadCount = 0;
    std::array<int, kMaxPads> localStartButtons{};
    App* app = nullptr;
    NetStats stats;
};

// One match, from the handshake to its end; the next starts afresh.
struct Match {
    bool active = false;       // running in lockstep
    uint32_t seed = 0;
    int delay = kNetMinDelay;
    std::array<int, kKeyCount> sessionKeys{};
    bool haveSessionKeys = false;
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
};

extern Side side;
extern Match m;
extern std::string notice;  // why the last match ended, shown on the menus

// A screen shown while this side waits for the network (net_screens): the
// window stays alive (drawn again now and then, F11 switches it) and Escape
// or closing the window gives up.
struct WaitScreen {
    App* app = nullptr;
    void (*draw)(App*) = nullptr;
    Clock::time_point lastDrawn = Clock::now() - std::chrono::seconds(1);
    bool gaveUp = false;
    // Handles this machine's events and draws when due; false once the
    // player gave up.
    bool turn();
};

// ---- net_transport ----

// Sends a packet on the reliable channel.
void send(const NetPacket& p);
// Says no to a player who connected, with the reason, and lets them go
// politely so the goodbye reaches them.
void turnAway(ENetPeer* peer, const std::string& why);
// Lets the other player go (politely: what is queued, a goodbye included,
// goes out first, for up to a second). A host keeps listening.
void dropPeer(bool politely);
// Closes ENet altogether; the wire figures are kept for netStats.
void closeTransport(bool politely);
// Handles what the network has during a match, waiting up to timeoutMs for
// the first of it.
void service(Uint32 timeoutMs);
void tuneConnection();
// Waits for one packet from the peer for up to kSilenceMs; false on silence,
// a disconnection, garbage or, with a screen, this player giving up (*why
// says which).
bool receiveOne(NetPacket* p, std::string* why, WaitScreen* screen = nullptr);
bool resolveIPv4(const std::string& name, ENetAddress* address, std::string* why);

// ---- net_handshake ----

// The host, between matches: takes a player who connects while the game is
// at its main menu and begins the match; anyone else is turned away.
void lookForPlayer(App* app);

// ---- net_lockstep ----

std::string overBecause(const std::string& what);
// Begins the agreed match: the game starts afresh from the host's seed and
// keys, exactly as on the other side.
void beginMatch(App* app);
void endMatch(const std::string& why, bool desync = false, bool silent = false, const std::string& detail = "");
void handlePacket(const uint8_t* data, size_t size);

// ---- net_screens ----

void drawWaiting(App* app);
void drawWaitingForJoiner(App* app);
void drawConnecting(App* app);

}  // namespace net
