// Inside network play: the one session record the units of net share, and
// what each of them offers the others. The game sees only net.h.
//
//   net_transport  ENet: sending, receiving, closing, finding the host
//   net_handshake  listening, joining, agreeing on the match
//   net_lockstep   the frames in step, the digests, the end of a match
//   net_screens    the waiting screens and the notices over the menus
#pragma once

#include <enet/enet.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "app.h"
#include "config.h"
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

extern Session s;
extern std::string notice;  // why the last match ended, shown on the menus

// ---- net_transport ----

// Sends a packet on the reliable channel.
void send(const NetPacket& p);
// Lets the other side go (with a goodbye first when politely) and closes ENet.
void closeTransport(bool politely);
// Handles what the network has, waiting up to timeoutMs for the first of it.
void service(Uint32 timeoutMs);
void tuneConnection();
// Waits for one packet from the peer for up to kSilenceMs; false on silence,
// a disconnection or garbage (with *why).
bool receiveOne(NetPacket* p, std::string* why);
bool resolveIPv4(const std::string& name, ENetAddress* address, std::string* why);

// ---- net_lockstep ----

std::string overBecause(const std::string& what);
void endMatch(const std::string& why, bool desync = false, bool silent = false, const std::string& detail = "");
void handlePacket(const uint8_t* data, size_t size);
void beginLockstep();

// ---- net_screens ----

void drawWaiting(App* app);
void drawWaitingForJoiner(App* app);

}  // namespace net
