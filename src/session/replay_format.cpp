/*
 * Turns replay headers, frame records, end records and SDL input events into bytes and back. The
 * encoders append to a string; the decoders work on a span of bytes that may stop anywhere, answer
 * NeedMore when it does, and expect to be called again from the same first byte with more behind
 * it. Clock readings are stored as differences, so records only make sense in order: the encoder's
 * caller and ReplayRecordDecoder each carry the last reading from one frame to the next. Decoded
 * numbers are checked against limits before they size a buffer or index an array.
 */
#include "session/replay_format.h"

#include <cstring>

namespace {

// Record tags. A frame's tag says which optional parts follow.
constexpr uint8_t kTagFrame = 0x01;
// The flags are added to the frame tag: a frame with both events and held keys is tagged 0x01 |
// 0x02 | 0x04 = 0x07, one with neither 0x01.
constexpr uint8_t kFlagEvents = 0x02;
constexpr uint8_t kFlagHeld = 0x04;
constexpr uint8_t kTagEnd = 0x80;

// Bounds on the generic event fields (generous for any pad SDL 1.2 reports).
constexpr int kMaxAxes = 64;
constexpr int kMaxHats = 16;
constexpr int kMaxBalls = 16;
constexpr int kHatBits = 0x0F;

void putVarint(uint32_t v, std::string* out) { putReplayVarint(v, out); }

// Folds the sign into the lowest bit so that small negative numbers also make short varints: 0,
// -1, 1, -2 become 0, 1, 2, 3. A plain cast of -1 would take five bytes.
uint32_t zigzag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
// Undoes zigzag. For 3, the halves are 1 and an all-ones mask from the odd bit, and 1 ^ 0xFFFFFFFF
// is -2; an even number gets a zero mask and is just halved.
int32_t unzigzag(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1)); }

void putSigned(int32_t v, std::string* out) { putVarint(zigzag(v), out); }

// A cursor over bytes that may end early; every read says whether it got its
// value, and a malformed value is remembered as the reason the file is invalid.
class Reader {
public:
    // Only borrows the bytes, so they must outlive the reader. After a failed read the position
    // may be partway through a value; the one useful call left is failure().
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size), start_(data) {}
    bool varint(uint32_t* v) {
        switch (readReplayVarint(&p_, end_, v)) {
        case VarintRead::Ok: return true;
        case VarintRead::Short: return short_();
        case VarintRead::TooLarge: break;
        }
        return bad("a number too large for 32 bits");
    }
    bool signedVarint(int32_t* v) {
        uint32_t u;
        if (!varint(&u)) return false;
        *v = unzigzag(u);
        return true;
    }
    bool byte(uint8_t* v) {
        if (p_ == end_) return short_();
        *v = *p_++;
        return true;
    }
    bool bytes(void* out, size_t n) {
        // Takes all n bytes or none. Comparing with what is left, rather than computing p_ + n,
        // avoids forming a pointer beyond the buffer.
        if (static_cast<size_t>(end_ - p_) < n) return short_();
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }
    bool bad(const std::string& why) {
        // The first reason wins, so a later failure cannot hide where the trouble began.
        if (error_.empty()) error_ = why;
        return false;
    }
    size_t used() const { return static_cast<size_t>(p_ - start_); }
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    // The outcome of a failed read: invalid when a reason was given, else short.
    ReplayDecode failure(std::string* error) const {
        if (error_.empty()) return ReplayDecode::NeedMore;
        *error = error_;
        return ReplayDecode::Invalid;
    }

private:
    // Leaves error_ empty on purpose: that is how failure() tells bytes that ran out, which more
    // input can cure, from bytes that are wrong.
    bool short_() { return false; }
    const uint8_t* p_;
    const uint8_t* end_;
    const uint8_t* start_;
    std::string error_;
};

bool isJoystickEvent(uint8_t type) {
    return type == SDL_JOYAXISMOTION || type == SDL_JOYBALLMOTION || type == SDL_JOYHATMOTION ||
           type == SDL_JOYBUTTONDOWN || type == SDL_JOYBUTTONUP;
}

// Whether the fields of a decoded event are ones SDL could have reported;
// *why says what is wrong when not.
bool eventIsSound(const ReplayEvent& e, std::string* why) {
    // Applied to live events before they are recorded as well as to decoded ones, so both
    // directions share these limits.
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!replayKeyCodeExists(e.value)) {
            *why = "an event for key code " + std::to_string(e.value) + ", which no key has";
            return false;
        }
        return true;
    case SDL_QUIT:
        return true;
    case SDL_ACTIVEEVENT:
        // Here value is the gain, 0 or 1, and index the SDL focus bits 1, 2 and 4 combined, so at
        // most 7.
        if (e.value < 0 || e.value > 1 || e.index > (SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS | SDL_APPACTIVE)) {
            *why = "a focus event with impossible values";
            return false;
        }
        return true;
    default:
        break;
    }
    if (!isJoystickEvent(e.type)) {
        *why = "an event of unknown type " + std::to_string(e.type);
        return false;
    }
    if (e.which >= kReplayMaxPads && e.which != kReplayComputerPad && e.which != kReplayComputerPad + 1) {
        *why = "an event from gamepad " + std::to_string(e.which) + " (the game reads pads 0 and 1, and the computer's 6 and 7)";
        return false;
    }
    bool sound = true;
    switch (e.type) {
    // The value range is that of a signed 16-bit number, so replayEventToSdl can narrow it without
    // loss.
    case SDL_JOYAXISMOTION: sound = e.index < kMaxAxes && e.value >= -32768 && e.value <= 32767; break;
    case SDL_JOYBALLMOTION:
        sound = e.index < kMaxBalls && e.value >= -32768 && e.value <= 32767 && e.value2 >= -32768 &&
                e.value2 <= 32767;
        break;
    case SDL_JOYHATMOTION: sound = e.index < kMaxHats && e.value >= 0 && e.value <= kHatBits; break;
    default: break;  // buttons: any index a byte holds
    }
    if (!sound) *why = "a gamepad event with impossible values";
    return sound;
}

// The bytes carry no length or field names, so the order and kind of fields for each type must
// match decodeEvent exactly.
void encodeEvent(const ReplayEvent& e, std::string* out) {
    out->push_back(static_cast<char>(e.type));
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: putVarint(static_cast<uint32_t>(e.value), out); break;
    case SDL_QUIT: break;
    case SDL_ACTIVEEVENT:
        out->push_back(static_cast<char>(e.value));
        out->push_back(static_cast<char>(e.index));
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        out->push_back(static_cast<char>(e.which));
        out->push_back(static_cast<char>(e.index));
        break;
    case SDL_JOYBALLMOTION:
        out->push_back(static_cast<char>(e.which));
        out->push_back(static_cast<char>(e.index));
        putSigned(e.value, out);
        putSigned(e.value2, out);
        break;
    // Any type not named above is written this way, so a new event type needs its own case here
    // and in decodeEvent.
    default:  // axis and hat
        out->push_back(static_cast<char>(e.which));
        out->push_back(static_cast<char>(e.index));
        putSigned(e.value, out);
        break;
    }
}

bool decodeEvent(Reader& r, ReplayEvent* e) {
    *e = ReplayEvent{};
    if (!r.byte(&e->type)) return false;
    uint32_t u = 0;
    uint8_t b = 0;
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!r.varint(&u)) return false;
        // Tested while still unsigned: a code above the signed range would turn negative in the
        // cast below.
        if (u >= static_cast<uint32_t>(kKeyNameCount))
            return r.bad("an event for key code " + std::to_string(u) + ", which no key has");
        e->value = static_cast<int32_t>(u);
        return true;
    case SDL_QUIT: return true;
    case SDL_ACTIVEEVENT:
        if (!r.byte(&b) || !r.byte(&e->index)) return false;
        e->value = b;
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: return r.byte(&e->which) && r.byte(&e->index);
    case SDL_JOYBALLMOTION:
        return r.byte(&e->which) && r.byte(&e->index) && r.signedVarint(&e->value) && r.signedVarint(&e->value2);
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION: return r.byte(&e->which) && r.byte(&e->index) && r.signedVarint(&e->value);
    // Without knowing the type there is no telling how many bytes the event has, so the rest of
    // the record cannot be read either.
    default: return r.bad("an event of unknown type " + std::to_string(e->type));
    }
}

}  // namespace

void putReplayVarint(uint32_t v, std::string* out) {
    // Seven bits to a byte, lowest first, with the top bit set while more follow. 300 becomes 0xAC
    // 0x02: its low seven bits are 0x2C, plus 0x80, and then 300 >> 7 is 2. A 32-bit value takes
    // at most five bytes.
    while (v >= 0x80) {
        out->push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out->push_back(static_cast<char>(v));
}

// Moves *p past each byte it reads, even when it then fails, but sets *v only on Ok.
VarintRead readReplayVarint(const uint8_t** p, const uint8_t* end, uint32_t* v) {
    uint32_t result = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (*p == end) return VarintRead::Short;
        const uint8_t b = *(*p)++;
        // Four bytes have given 28 bits, so the fifth may add only four more; any of the bits in
        // 0x70 would fall beyond 32.
        if (shift == 28 && (b & 0x70)) return VarintRead::TooLarge;
        result |= static_cast<uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            *v = result;
            return VarintRead::Ok;
        }
    }
    // Reached when the fifth byte still has its top bit set and so announces a sixth.
    return VarintRead::TooLarge;
}

bool replayKeyCodeExists(int code) {
    if (code == 0) return true;                       // SDL's "unknown key"
    if (code >= SDLK_WORLD_0 && code <= SDLK_WORLD_95) return true;  // reported, though not bindable
    // The range tests come first so that the table is never indexed outside its bounds; an empty
    // name marks a number no key uses.
    return code > 0 && code < kKeyNameCount && keyNameTable[code][0] != '\0';
}

bool replayEventFromSdl(const SDL_Event& event, ReplayEvent* out) {
    ReplayEvent e;
    e.type = event.type;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: e.value = event.key.keysym.sym; break;
    case SDL_QUIT: break;
    case SDL_ACTIVEEVENT:
        e.value = event.active.gain ? 1 : 0;
        e.index = event.active.state;
        break;
    case SDL_JOYAXISMOTION:
        e.which = event.jaxis.which;
        e.index = event.jaxis.axis;
        e.value = event.jaxis.value;
        break;
    case SDL_JOYBALLMOTION:
        e.which = event.jball.which;
        e.index = event.jball.ball;
        e.value = event.jball.xrel;
        e.value2 = event.jball.yrel;
        break;
    case SDL_JOYHATMOTION:
        e.which = event.jhat.which;
        e.index = event.jhat.hat;
        e.value = event.jhat.value;
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        e.which = event.jbutton.which;
        e.index = event.jbutton.button;
        break;
    default: return false;  // mouse and window events decide nothing
    }
    std::string ignored;
    // On false, *out is left as it was.
    if (!eventIsSound(e, &ignored)) return false;
    *out = e;
    return true;
}

SDL_Event replayEventToSdl(const ReplayEvent& e) {
    SDL_Event event;
    // Fields a replay event does not carry, such as a key's modifiers, thus read as zero in
    // playback instead of leftover memory.
    std::memset(&event, 0, sizeof event);
    event.type = e.type;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The pressed state is not stored; it follows from the event type.
        event.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = static_cast<SDLKey>(e.value);
        break;
    case SDL_ACTIVEEVENT:
        event.active.gain = static_cast<Uint8>(e.value);
        event.active.state = e.index;
        break;
    case SDL_JOYAXISMOTION:
        event.jaxis.which = e.which;
        event.jaxis.axis = e.index;
        event.jaxis.value = static_cast<Sint16>(e.value);
        break;
    case SDL_JOYBALLMOTION:
        event.jball.which = e.which;
        event.jball.ball = e.index;
        event.jball.xrel = static_cast<Sint16>(e.value);
        event.jball.yrel = static_cast<Sint16>(e.value2);
        break;
    case SDL_JOYHATMOTION:
        event.jhat.which = e.which;
        event.jhat.hat = e.index;
        event.jhat.value = static_cast<Uint8>(e.value);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        event.jbutton.which = e.which;
        event.jbutton.button = e.index;
        event.jbutton.state = e.type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        break;
    default: break;
    }
    return event;
}

uint16_t heldBitsOfKeys(const Uint8* keys, int count) {
    // Bit i stands for binding i, not for a key code: with bindings 0 and 3 held the result is 1 +
    // 8 = 9. A binding outside the array counts as not held.
    uint16_t bits = 0;
    for (int i = 0; i < kKeyCount; ++i)
        if (keybind[i] >= 0 && keybind[i] < count && keys[keybind[i]]) bits |= static_cast<uint16_t>(1u << i);
    return bits;
}

void keysOfHeldBits(uint16_t bits, Uint8* keys) {
    // The array must have SDLK_LAST entries. Bits are mapped through the bindings in force now, so
    // these have to equal the ones used when the bits were taken.
    std::memset(keys, 0, SDLK_LAST);
    for (int i = 0; i < kKeyCount; ++i)
        if (((bits >> i) & 1) && keybind[i] >= 0 && keybind[i] < SDLK_LAST) keys[keybind[i]] = 1;
}

// ---- encoding -------------------------------------------------------------------

void encodeReplayHeader(const ReplayHeader& header, std::string* out) {
    out->append(kReplayMagic, sizeof kReplayMagic);
    putVarint(header.formatVersion, out);
    putVarint(static_cast<uint32_t>(header.gameVersion.size()), out);
    out->append(header.gameVersion);
    // Always four bytes, lowest first, whatever the machine's byte order: 0x01020304 is written as
    // 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>((header.seed >> shift) & 0xFF));
    for (int code : header.keys) putVarint(static_cast<uint32_t>(code), out);
    // Each later format only adds to the end of the header. These two early returns must match the
    // version tests in decodeReplayHeader, or the first record would be read from the wrong place.
    if (header.formatVersion < kReplayFirstPadsVersion) return;
    putVarint(static_cast<uint32_t>(header.padCount), out);
    for (int i = 0; i < header.padCount; ++i) putVarint(static_cast<uint32_t>(header.startButtons[i]), out);
    if (header.formatVersion < kReplayFirstComputerVersion) return;
    putVarint(static_cast<uint32_t>(header.computerSeats), out);
}

void encodeReplayFrame(const ReplayFrame& frame, uint32_t* lastTick, std::string* out) {
    uint8_t tag = kTagFrame;
    if (!frame.events.empty()) tag |= kFlagEvents;
    if (frame.heldRead) tag |= kFlagHeld;
    out->push_back(static_cast<char>(tag));
    // Readings come in runs of equal values: each run is (difference, length).
    std::string runs;
    // Example: with *lastTick at 1000, the readings 1005, 1005, 1010 become the runs (5, 2) and
    // (5, 1), and *lastTick ends at 1010. The runs are gathered apart because their count has to
    // be written ahead of them.
    uint32_t runCount = 0;
    for (size_t i = 0; i < frame.ticks.size();) {
        size_t j = i + 1;
        while (j < frame.ticks.size() && frame.ticks[j] == frame.ticks[i]) ++j;
        // The unsigned subtraction wraps, so a clock passing from 0xFFFFFFFF to 4 still gives the
        // small difference 5.
        putSigned(static_cast<int32_t>(frame.ticks[i] - *lastTick), &runs);
        putVarint(static_cast<uint32_t>(j - i), &runs);
        *lastTick = frame.ticks[i];
        ++runCount;
        i = j;
    }
    putVarint(runCount, out);
    out->append(runs);
    // Must follow the same test as the flag in the tag: the decoder refuses an event part with a
    // count of 0.
    if (!frame.events.empty()) {
        putVarint(static_cast<uint32_t>(frame.events.size()), out);
        for (const ReplayEvent& e : frame.events) encodeEvent(e, out);
    }
    if (frame.heldRead) putVarint(frame.held, out);
}

// The frame count lets the decoder notice missing or extra frames. The digest takes eight fixed
// bytes, lowest first.
void encodeReplayEnd(uint32_t frameCount, uint64_t finalDigest, std::string* out) {
    out->push_back(static_cast<char>(kTagEnd));
    putVarint(frameCount, out);
    for (int shift = 0; shift < 64; shift += 8) out->push_back(static_cast<char>((finalDigest >> shift) & 0xFF));
}

// ---- decoding -------------------------------------------------------------------

ReplayDecode decodeReplayHeader(const uint8_t* data, size_t size, size_t* used, ReplayHeader* header,
                                std::string* error) {
    Reader r(data, size);
    char magic[sizeof kReplayMagic];
    // With few bytes at hand, a wrong beginning is refused at once instead of asking for more.
    if (!r.bytes(magic, sizeof magic)) {
        // Too short to tell, unless what there is already differs.
        if (size > 0 && std::memcmp(data, kReplayMagic, size) != 0) {
            *error = "not a Vexhollow replay (it does not start with VXREPLAY)";
            return ReplayDecode::Invalid;
        }
        return ReplayDecode::NeedMore;
    }
    if (std::memcmp(magic, kReplayMagic, sizeof magic) != 0) {
        *error = "not a Vexhollow replay (it does not start with VXREPLAY)";
        return ReplayDecode::Invalid;
    }
    uint32_t version = 0;
    if (!r.varint(&version)) return r.failure(error);
    // Refused before anything else is read, since the layout of a later version is unknown here.
    if (version > kReplayFormatVersion) {
        *error = "replay format version " + std::to_string(version) + " is newer than this game reads (" +
                 std::to_string(kReplayFormatVersion) + "); a newer Vexhollow made it";
        return ReplayDecode::Invalid;
    }
    if (version == 0) {
        *error = "replay format version 0 does not exist";
        return ReplayDecode::Invalid;
    }
    uint32_t length = 0;
    if (!r.varint(&length)) return r.failure(error);
    // Checked before the string is made, so a damaged length cannot ask for a huge allocation.
    if (length > kReplayMaxVersionLength) {
        *error = "the header claims a game version of " + std::to_string(length) + " bytes (at most " +
                 std::to_string(kReplayMaxVersionLength) + ")";
        return ReplayDecode::Invalid;
    }
    std::string gameVersion(length, '\0');
    if (!r.bytes(gameVersion.data(), length)) return r.failure(error);
    for (char c : gameVersion) {
        // Bytes from 0x80 up are refused whether char is signed or not: they are then either
        // negative, and below 0x20, or above 0x7E. The text is printed to the terminal when
        // versions differ.
        if (c < 0x20 || c > 0x7E) {
            *error = "the header's game version is not printable text";
            return ReplayDecode::Invalid;
        }
    }
    uint8_t seedBytes[4];
    if (!r.bytes(seedBytes, sizeof seedBytes)) return r.failure(error);
    // Filled apart and copied out only at the end, so a header that breaks off leaves the caller's
    // untouched. Parts that an older version lacks keep their defaults.
    ReplayHeader h;
    h.formatVersion = version;
    h.gameVersion = gameVersion;
    // Only the top byte needs the cast: the others fit an int after shifting, while a byte of 0x80
    // or more shifted by 24 would not.
    h.seed = seedBytes[0] | seedBytes[1] << 8 | seedBytes[2] << 16 | static_cast<uint32_t>(seedBytes[3]) << 24;
    for (int i = 0; i < kKeyCount; ++i) {
        uint32_t code = 0;
        if (!r.varint(&code)) return r.failure(error);
        if (code >= static_cast<uint32_t>(kKeyNameCount) || !replayKeyCodeExists(static_cast<int>(code))) {
            *error = "the header binds key " + std::to_string(i) + " to code " + std::to_string(code) +
                     ", which no key has";
            return ReplayDecode::Invalid;
        }
        h.keys[i] = static_cast<int>(code);
    }
    if (version >= kReplayFirstPadsVersion) {
        uint32_t pads = 0;
        if (!r.varint(&pads)) return r.failure(error);
        // Also keeps the loop below inside startButtons.
        if (pads > static_cast<uint32_t>(kReplayMaxPads)) {
            *error = "the header claims " + std::to_string(pads) + " gamepads (the game reads at most " +
                     std::to_string(kReplayMaxPads) + ")";
            return ReplayDecode::Invalid;
        }
        h.padCount = static_cast<int>(pads);
        for (uint32_t i = 0; i < pads; ++i) {
            uint32_t start = 0;
            if (!r.varint(&start)) return r.failure(error);
            if (start < static_cast<uint32_t>(kReplayMinStartButton) ||
                start > static_cast<uint32_t>(kReplayMaxStartButton)) {
                *error = "the header gives gamepad " + std::to_string(i) + " Start button " + std::to_string(start) +
                         " (a pad's Start is button " + std::to_string(kReplayMinStartButton) + " to " +
                         std::to_string(kReplayMaxStartButton) + ")";
                return ReplayDecode::Invalid;
            }
            h.startButtons[i] = static_cast<int>(start);
        }
    }
    if (version >= kReplayFirstComputerVersion) {
        uint32_t seats = 0;
        if (!r.varint(&seats)) return r.failure(error);
        if (seats > 3) {
            *error = "the header gives computer seats " + std::to_string(seats) + " (at most both seats, 3)";
            return ReplayDecode::Invalid;
        }
        h.computerSeats = static_cast<int>(seats);
    }
    *header = h;
    *used = r.used();
    return ReplayDecode::Ok;
}

// Decodes one record from the start of data. lastTick_ and frames_ change only once a frame is
// complete, so after NeedMore the same record can be decoded again from its first byte without
// counting anything twice. *used is set only on Ok.
ReplayDecode ReplayRecordDecoder::next(const uint8_t* data, size_t size, size_t* used, Kind* kind,
                                       ReplayFrame* frame, std::string* error) {
    Reader r(data, size);
    const std::string where = "frame " + std::to_string(frames_ + 1) + ": ";
    // A bad number inside the record is reported with the frame it is in.
    auto fail = [&]() {
        // Bytes that merely ran out are no error, so only an invalid result gets the frame number
        // put in front.
        const ReplayDecode d = r.failure(error);
        if (d == ReplayDecode::Invalid) *error = where + *error;
        return d;
    };
    uint8_t tag = 0;
    if (!r.byte(&tag)) return ReplayDecode::NeedMore;
    if (tag == kTagEnd) {
        uint32_t count = 0;
        if (!r.varint(&count)) return fail();
        // frames_ counts the frames decoded so far, so a file that lost or gained whole records is
        // caught here.
        if (count != frames_) {
            *error = "the end record counts " + std::to_string(count) + " frames, but the file holds " +
                     std::to_string(frames_);
            return ReplayDecode::Invalid;
        }
        uint8_t digest[8];
        if (!r.bytes(digest, sizeof digest)) return fail();
        finalDigest_ = 0;
        // The lowest byte was written first, so going from digest[7] down to digest[0] puts each
        // back in its place.
        for (int i = 7; i >= 0; --i) finalDigest_ = finalDigest_ << 8 | digest[i];
        *kind = Kind::End;
        *used = r.used();
        return ReplayDecode::Ok;
    }
    // With the two flag bits masked out exactly the frame tag must remain: 0x07 leaves 0x01 and
    // passes, while 0x09 keeps its stray bit and 0x02 leaves 0.
    if ((tag & ~(kFlagEvents | kFlagHeld)) != kTagFrame) {
        *error = where + "unknown record tag " + std::to_string(tag);
        return ReplayDecode::Invalid;
    }
    // An earlier try that ran out of bytes may have left part of this same frame here.
    frame->clear();
    uint32_t runs = 0;
    if (!r.varint(&runs)) return fail();
    // No run may be empty, so there can never be more runs than readings.
    if (runs > kReplayMaxReadings) {
        *error = where + "claims " + std::to_string(runs) + " runs of clock readings (at most " +
                 std::to_string(kReplayMaxReadings) + ")";
        return ReplayDecode::Invalid;
    }
    uint32_t tick = lastTick_;
    for (uint32_t i = 0; i < runs; ++i) {
        int32_t delta = 0;
        uint32_t length = 0;
        if (!r.signedVarint(&delta) || !r.varint(&length)) return fail();
        // Compared with the room that is left, as adding length to the size could overflow. The
        // vector never exceeds the limit, so the subtraction cannot go below zero.
        if (length == 0 || length > kReplayMaxReadings - frame->ticks.size()) {
            *error = where + "claims " + (length == 0 ? std::string("an empty run of") : "more than " +
                     std::to_string(kReplayMaxReadings)) + " clock readings";
            return ReplayDecode::Invalid;
        }
        // Wraps like the encoder's subtraction: 0xFFFFFFFF plus a difference of 5 gives 4 again.
        tick += static_cast<uint32_t>(delta);
        frame->ticks.insert(frame->ticks.end(), length, tick);
    }
    if (tag & kFlagEvents) {
        uint32_t count = 0;
        if (!r.varint(&count)) return fail();
        if (count == 0 || count > kReplayMaxEvents) {
            *error = where + "claims " + std::to_string(count) + " events (1 to " +
                     std::to_string(kReplayMaxEvents) + ")";
            return ReplayDecode::Invalid;
        }
        // Every event takes at least one byte: a count the bytes cannot hold
        // is only believed as far as they go.
        frame->events.reserve(count < r.left() ? count : r.left());
        for (uint32_t i = 0; i < count; ++i) {
            ReplayEvent e;
            if (!decodeEvent(r, &e)) return fail();
            std::string why;
            if (!eventIsSound(e, &why)) {
                *error = where + why;
                return ReplayDecode::Invalid;
            }
            frame->events.push_back(e);
        }
    }
    if (tag & kFlagHeld) {
        uint32_t held = 0;
        if (!r.varint(&held)) return fail();
        // One bit for each binding; a higher bit would belong to none. The test also comes before
        // the cast to 16 bits, which could otherwise cut such a bit off unnoticed.
        if (held >= (1u << kKeyCount)) {
            *error = where + "held keys beyond the twelve bound ones";
            return ReplayDecode::Invalid;
        }
        frame->heldRead = true;
        frame->held = static_cast<uint16_t>(held);
    }
    // The whole frame is read, so its last reading becomes the base for the next one. A frame
    // without readings leaves the base unchanged.
    lastTick_ = tick;
    ++frames_;
    *kind = Kind::Frame;
    *used = r.used();
    return ReplayDecode::Ok;
}
