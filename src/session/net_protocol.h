// The packets two games exchange in network play, as bytes: encoding, and a
// decoder that checks everything (magic, protocol version, size, each field's
// range, event codes) before anything reaches the game. Sending and the
// match itself live in net_transport, net_match and net_peer; this unit only
// knows bytes, so the fuzzer and the tests reach it without a network.
//
// Every packet starts with "VX", the protocol version and its type:
//   Hello    joiner -> host   game version, the joiner's recording file
//   Ping     host -> joiner   a stamp the joiner sends back in a Pong
//   Welcome  host -> joiner   game version, seed, input delay in frames, the
//                             clock reading the match starts from, the host's
//                             recording file
//   Keys     host -> joiner   the twelve bound keys, once the host has read its
//                             keys.ini (which needs SDL running, for key names)
//   Input    both ways        the sender's input for a run of frames, and the
//                             last frame of the receiver's input it holds
//                             (everything before it too). A frame's input is
//                             its events and held keys (the per-frame record
//                             of the replay format, without clock readings:
//                             both sides know every frame's). Also what keeps
//                             the two in time: the frame the sender is about
//                             to run, and time stamps for the round trip
//   Digest   both ways        a frame number and the game digest after it
//   Bye      both ways        why the sender ends the match, the last frame it
//                             ran (or, out of step, the frame whose digests
//                             differ), and its recording
//
// Inputs travel unreliably and every input packet repeats all the frames the
// other side has not yet confirmed, so a lost datagram costs one frame's wait,
// not a retransmission timeout. The rest is reliable and in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config.h"
#include "session/replay_format.h"

constexpr uint8_t kNetProtocolVersion = 4;
// Where a host listens when no port is given.
constexpr uint16_t kNetDefaultPort = 24680;
// No packet of the game is larger; anything larger is not ours.
constexpr size_t kNetMaxPacket = 2048;
constexpr size_t kNetMaxEventsPerFrame = 64;
// Frames of input one packet may carry: all a side can have sent that the
// other has not yet confirmed. A side runs at most 8 frames on a guess and
// reads its input up to 2 frames ahead, and so does the other, whose newest
// confirmation may be a round trip old: 22 at most, however long the line.
constexpr size_t kNetMaxInputFrames = 24;
constexpr size_t kNetMaxPathLength = 512;
constexpr int kNetMinDelay = 0;
constexpr int kNetMaxDelay = 2;

enum class NetType : uint8_t { Hello = 1, Ping, Pong, Welcome, Input, Digest, Bye, Keys };
enum class NetByeReason : uint8_t { Left = 1, Desync, Refused };

struct NetPacket {
    NetType type = NetType::Hello;
    std::string gameVersion;   // Hello, Welcome
    std::string recordPath;    // Hello, Welcome, Bye: where the sender records ("" if nowhere)
    uint32_t seed = 0;         // Welcome
    int keys[kKeyCount] = {};  // Keys
    uint8_t delay = 0;         // Welcome
    uint32_t clockStart = 0;   // Welcome: the clock reads clockStart + 33 ms x frame in frame n
    uint32_t frame = 0;        // Input: the first frame carried; Digest; Bye (with Desync: the frame whose digests differ)
    uint32_t ack = 0;          // Input: the receiver's input is held up to this frame
    uint32_t runFrame = 0;     // Input: the frame the sender is about to run
    uint32_t stamp = 0;        // Ping, Pong, Input: the sender's clock in ms (a Pong echoes the Ping's)
    uint32_t echo = 0;         // Input: the last stamp the sender received from the receiver (0: none yet)
    uint32_t echoHeldMs = 0;   // Input: how long the sender held that stamp before sending this
    // Input: one to kNetMaxInputFrames frames from `frame` on, without clock readings.
    std::vector<ReplayFrame> inputs;
    uint64_t digest = 0;       // Digest
    NetByeReason reason = NetByeReason::Left;  // Bye
    std::string text;          // Bye with Refused: why
};

std::string encodeNetPacket(const NetPacket& packet);

// Checks and decodes one packet. fromHost says who sent it: the host's inputs
// hold only player 1's keys, the joiner's only player 2's. On a packet that is not a valid one of ours returns false
// with *error saying why in one line.
bool decodeNetPacket(const uint8_t* data, size_t size, bool fromHost, NetPacket* packet, std::string* error);

// The held bits (of keybind's twelve) that belong to player 1 or 2.
constexpr uint16_t kNetPlayerHeldBits[3] = {0, 0x003F, 0x0FC0};

// A port number, 0 to 65535, digits only (0 lets the system choose a free one).
bool parseNetPort(const std::string& text, uint16_t* port);

// The input delay in frames for a measured round trip. Each side runs its own
// input this many frames after reading it and corrects its guesses of the
// other's when they arrive, so a frame of delay spares the other player a
// frame of correction. None on a local network (round trip under 40 ms), one
// below a 350 ms round trip (175 ms each way), two beyond.
int netInputDelay(double roundTripMs);

// "--join" targets: "name", "name:port", "1.2.3.4:port", "[v6 address]:port"
// or a bare v6 address. False with *error when the text is not one.
bool parseJoinTarget(const std::string& text, std::string* host, uint16_t* port, std::string* error);
