// The replay file format, as bytes in memory: encoding and checked decoding of
// the header and of the per-frame records. Reading and writing files, and
// feeding the game, live in replay.cpp; this unit knows nothing of either, so
// the recorder, the player (and later a network link) share one encoding.
//
// A replay is everything a session's outcome depends on. The game is
// deterministic apart from three inputs: the random seed, the readings of the
// game clock, and the input it handles. So a file holds
//
//   header   magic "VXREPLAY", format version, the game's version, the seed,
//            the twelve bound key codes in force, and (from version 2) the
//            gamepads: how many were open and each one's Start button, since
//            which player a pad drives and which button pauses depend on them;
//            (from version 3) the seats the computer held, whose input is
//            stored as the events of pads of their own (platform/gamepad.h)
//   frames   one record per frame, in order: the frame's input (every reading
//            of the game clock its rules made, the events it handled, and the
//            held state of the twelve bound keys when it polled them)
//   end      the number of frames and the digest of the final game state
//            (missing when the recording was cut off)
//
// Numbers are LEB128 varints (signed ones zigzagged), so a quiet frame of
// play takes about half a dozen bytes.
#pragma once

#include <SDL/SDL_events.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config.h"
#include "state/frame_input.h"

constexpr char kReplayMagic[8] = {'V', 'X', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint32_t kReplayFormatVersion = 3;
// Version 1 files hold no gamepad setup: they play as recorded with no pads.
constexpr uint32_t kReplayFirstPadsVersion = 2;
// Before version 3 a frame's readings went on past its rules' with those the
// drawing made (the heads-up display's); the rules take the leading ones and
// the rest are not used. From version 3 a frame holds its rules' readings only.
constexpr uint32_t kReplayRulesReadingsVersion = 3;
// Older files had no computer seats.
constexpr uint32_t kReplayFirstComputerVersion = 3;

// Bounds a decoder enforces, so no claim in a file can make it allocate much.
constexpr size_t kReplayMaxVersionLength = 32;
constexpr uint32_t kReplayMaxReadings = 4096;  // clock readings in one frame
constexpr uint32_t kReplayMaxEvents = 4096;    // events in one frame
constexpr int kReplayMaxPads = 2;              // the game reads two gamepads
constexpr int kReplayComputerPad = 6;          // and the computer's pads 6 and 7 (platform/gamepad.h)
// A Start button is one a joystick event can name, never a face button (0 to 3).
constexpr int kReplayMinStartButton = 4;
constexpr int kReplayMaxStartButton = 255;
// The largest record the limits allow, for readers that work in chunks.
constexpr size_t kReplayMaxRecordBytes = 16 + kReplayMaxReadings * 10 + kReplayMaxEvents * 13;

struct ReplayHeader {
    uint32_t formatVersion = kReplayFormatVersion;
    std::string gameVersion;
    uint32_t seed = 0;
    std::array<int, kKeyCount> keys{};
    int padCount = 0;                                 // 0 to kReplayMaxPads
    std::array<int, kReplayMaxPads> startButtons{};  // of the first padCount pads
    int computerSeats = 0;                            // bit 0 seat 1, bit 1 seat 2
};

// A frame's record is the frame's input: the events it handled and what it read.
using ReplayEvent = FrameEvent;
using ReplayFrame = FrameInput;

// Whether an SDL event is one the game acts on, and so one a replay keeps;
// *out receives it. Events from a third or later gamepad are not kept.
bool replayEventFromSdl(const SDL_Event& event, ReplayEvent* out);
SDL_Event replayEventToSdl(const ReplayEvent& event);
// The held state of the twelve bound keys as bits (bit i: keybind[i] is down)
// from a key array of `count` entries, and a key array of SDLK_LAST entries
// from such bits.
uint16_t heldBitsOfKeys(const Uint8* keys, int count);
void keysOfHeldBits(uint16_t bits, Uint8* keys);
// Whether a key code is one SDL 1.2 can report (0 for an unknown key included).
bool replayKeyCodeExists(int code);

// ---- numbers, as every record writes them (the network packets use them too) ----

// Appends v as a LEB128 varint.
void putReplayVarint(uint32_t v, std::string* out);
enum class VarintRead { Ok, Short, TooLarge };
// Reads a varint at *p (not past end), moving *p past it; Short when the
// bytes end inside it, TooLarge when it does not fit 32 bits.
VarintRead readReplayVarint(const uint8_t** p, const uint8_t* end, uint32_t* v);

// ---- encoding (appends to *out) ----

void encodeReplayHeader(const ReplayHeader& header, std::string* out);
// Clock readings are stored as differences, so the encoder carries the last
// reading from frame to frame; start it at 0.
void encodeReplayFrame(const ReplayFrame& frame, uint32_t* lastTick, std::string* out);
void encodeReplayEnd(uint32_t frameCount, uint64_t finalDigest, std::string* out);

// ---- decoding ----

enum class ReplayDecode {
    Ok,        // a whole item was decoded; *used bytes were consumed
    NeedMore,  // valid so far, but the bytes end inside the item
    Invalid,   // not a replay: *error says why, in one line
};

ReplayDecode decodeReplayHeader(const uint8_t* data, size_t size, size_t* used, ReplayHeader* header,
                                std::string* error);

// Decodes the records after the header, one at a time.
class ReplayRecordDecoder {
public:
    enum class Kind { Frame, End };
    ReplayDecode next(const uint8_t* data, size_t size, size_t* used, Kind* kind, ReplayFrame* frame,
                      std::string* error);
    uint32_t framesDecoded() const { return frames_; }
    uint64_t finalDigest() const { return finalDigest_; }  // once the end record is read

private:
    uint64_t finalDigest_ = 0;
    uint32_t lastTick_ = 0;
    uint32_t frames_ = 0;
};
