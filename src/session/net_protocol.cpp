/*
 * Turns NetPacket values into bytes and back, picks an input delay from a round trip, and parses
 * port and host address text. A packet is two magic bytes, a version byte and a type byte, then
 * the fields of that type. The encoder and decoder each spell out those fields in their own
 * switch, so a field added, moved or resized in one must change in the other. Encoding checks
 * nothing, while decoding treats the bytes as foreign: it checks lengths, ranges, and for most
 * types which side may send them. No state is kept between calls.
 */
#include "session/net_protocol.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint8_t kMagic0 = 'V';
constexpr uint8_t kMagic1 = 'X';
// In bytes, and enforced only when decoding: a longer version string still encodes, but the
// receiver refuses the packet.
constexpr size_t kMaxVersionLength = 32;

void putVarint(uint32_t v, std::string* out) { putReplayVarint(v, out); }

void putString(const std::string& s, std::string* out) {
    putVarint(static_cast<uint32_t>(s.size()), out);
    out->append(s);
}

// Writes the lowest byte first whatever the machine's own byte order: 0x1234 in 2 bytes goes out
// as 34 12. Bits above the given byte count are dropped.
void putFixed(uint64_t v, int bytes, std::string* out) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A cursor over one packet; every read fails on the packet's end.
class Cursor {
public:
    // Keeps pointers into the caller's buffer and copies nothing, so the buffer must outlive the
    // cursor.
    Cursor(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool varint(uint32_t* v) { return readReplayVarint(&p_, end_, v) == VarintRead::Ok; }
    bool byte(uint8_t* v) {
        if (p_ == end_) return false;
        *v = *p_++;
        return true;
    }
    // Leaves both the cursor and *v alone when too few bytes remain.
    bool fixed(uint64_t* v, int bytes) {
        if (static_cast<int>(end_ - p_) < bytes) return false;
        uint64_t r = 0;
        // Runs from the last byte down because the lowest byte comes first: for 34 12, r becomes
        // 0x12 and then 0x1234.
        for (int i = bytes - 1; i >= 0; --i) r = r << 8 | p_[i];
        p_ += bytes;
        *v = r;
        return true;
    }
    bool string(std::string* s, size_t maxLength) {
        uint32_t n = 0;
        // The length comes from the sender, so it is held against both the field's limit and the
        // bytes really left before anything is copied.
        if (!varint(&n) || n > maxLength || n > left()) return false;
        s->assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }
    const uint8_t* at() const { return p_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    // Does no bounds check: n must not exceed left(). The caller here passes the size the replay
    // decoder says it used.
    void skip(size_t n) { p_ += n; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Returns false so that a caller can set the message and give up in one statement.
bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// below 0x20. With it they pass, so UTF-8 text is accepted.
bool printable(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// One frame of a sender's input: a replay frame record that the game could
// have read from that side's keyboard and pads.
bool decodeInputFrame(Cursor* c, bool fromHost, ReplayFrame* input, std::string* error) {
    // A fresh decoder for each frame matches the encoder, which starts lastTick at 0 for each one,
    // so no record depends on the one before it.
    ReplayRecordDecoder decoder;
    ReplayRecordDecoder::Kind kind{};
    size_t used = 0;
    std::string why;
    const ReplayDecode d = decoder.next(c->at(), c->left(), &used, &kind, input, &why);
    // The whole packet is already here, so a record that wants more bytes is an error and not a
    // reason to wait.
    if (d == ReplayDecode::NeedMore) return fail(error, "a truncated input");
    if (d == ReplayDecode::Invalid) return fail(error, "an input that is not one: " + why);
    if (kind != ReplayRecordDecoder::Kind::Frame) return fail(error, "an input without a frame");
    c->skip(used);
    // Both sides work out the same clock from the match's clockStart, so a sender's input has no
    // readings of its own to bring.
    if (!input->ticks.empty())
        return fail(error, "an input with " + std::to_string(input->ticks.size()) + " clock readings");
    if (input->events.size() > kNetMaxEventsPerFrame)
        return fail(error, "an input with " + std::to_string(input->events.size()) + " events");
    for (const ReplayEvent& e : input->events)
        if (e.type == SDL_QUIT) return fail(error, "an input that quits the other game");
    if (!input->heldRead) return fail(error, "an input without held keys");
    // Index 1 is the host's mask and 2 the joiner's. Any held bit outside the sender's mask
    // refuses the input: with a mask of 0x0F, held keys of 0x11 would leave 0x10.
    if (input->held & ~kNetPlayerHeldBits[fromHost ? 1 : 2]) return fail(error, "an input holding the other player's keys");
    return true;
}

}  // namespace

std::string encodeNetPacket(const NetPacket& p) {
    std::string out;
    out.push_back(static_cast<char>(kMagic0));
    out.push_back(static_cast<char>(kMagic1));
    // The version stays the third byte, ahead of anything that may change with it, so a side
    // speaking another version can still read it and name the mismatch.
    out.push_back(static_cast<char>(kNetProtocolVersion));
    out.push_back(static_cast<char>(p.type));
    switch (p.type) {
    case NetType::Hello:
        putString(p.gameVersion, &out);
        putString(p.recordPath, &out);
        break;
    case NetType::Ping:
    case NetType::Pong: putFixed(p.stamp, 4, &out); break;
    case NetType::Welcome:
        putString(p.gameVersion, &out);
        putFixed(p.seed, 4, &out);
        out.push_back(static_cast<char>(p.delay));
        putFixed(p.clockStart, 4, &out);
        putString(p.recordPath, &out);
        break;
    case NetType::Keys:
        // No count is sent: the length of the keys array is part of the format, and the decoder
        // reads exactly as many.
        for (int key : p.keys) putVarint(static_cast<uint32_t>(key), &out);
        break;
    case NetType::Input:
        putVarint(p.frame, &out);
        putVarint(p.ack, &out);
        putVarint(p.runFrame, &out);
        putFixed(p.stamp, 4, &out);
        putFixed(p.echo, 4, &out);
        putVarint(p.echoHeldMs, &out);
        putVarint(static_cast<uint32_t>(p.inputs.size()), &out);
        for (const ReplayFrame& input : p.inputs) {
            uint32_t lastTick = 0;  // readings are sent whole, not as differences
            encodeReplayFrame(input, &lastTick, &out);
        }
        break;
    case NetType::Digest:
        putVarint(p.frame, &out);
        putFixed(p.digest, 8, &out);
        break;
    case NetType::Bye:
        out.push_back(static_cast<char>(p.reason));
        putVarint(p.frame, &out);
        putString(p.recordPath, &out);
        putString(p.text, &out);
        break;
    }
    return out;
}

// Checks the size, the header, the fields, then that nothing is left over, and last the text. On
// false, *error says why and *p may be partly filled, so it must not be used.
bool decodeNetPacket(const uint8_t* data, size_t size, bool fromHost, NetPacket* p, std::string* error) {
    *p = NetPacket{};
    if (size > kNetMaxPacket) return fail(error, "a packet of " + std::to_string(size) + " bytes (too large)");
    Cursor c(data, size);
    // These start at 0 so that a packet ending early still gives a defined message: one that stops
    // after the magic bytes is reported as version 0.
    uint8_t m0 = 0, m1 = 0, version = 0, type = 0;
    if (!c.byte(&m0) || !c.byte(&m1) || m0 != kMagic0 || m1 != kMagic1)
        return fail(error, "a packet that is not Vexhollow's");
    if (!c.byte(&version) || version != kNetProtocolVersion)
        return fail(error, "a packet of protocol version " + std::to_string(version) + " (this game speaks " +
                               std::to_string(kNetProtocolVersion) + ")");
    if (!c.byte(&type)) return fail(error, "a packet without a type");
    const std::string truncated = "a truncated packet of type " + std::to_string(type);
    // Any byte value may land in the enum here; the switch's default refuses those that name no
    // type.
    p->type = static_cast<NetType>(type);
    switch (p->type) {
    case NetType::Hello:
        if (fromHost) return fail(error, "a joiner's greeting from the host");
        if (!c.string(&p->gameVersion, kMaxVersionLength) || !c.string(&p->recordPath, kNetMaxPathLength))
            return fail(error, truncated);
        break;
    case NetType::Ping:
    case NetType::Pong: {
        // Pings come only from the host and pongs only from the joiner. A ping from the joiner
        // compares true with false and is refused, as is a pong from the host.
        if ((p->type == NetType::Ping) != fromHost) return fail(error, "a ping from the wrong side");
        uint64_t v = 0;
        if (!c.fixed(&v, 4)) return fail(error, truncated);
        p->stamp = static_cast<uint32_t>(v);
        break;
    }
    case NetType::Welcome: {
        if (!fromHost) return fail(error, "a host's welcome from the joiner");
        uint64_t seed = 0;
        if (!c.string(&p->gameVersion, kMaxVersionLength) || !c.fixed(&seed, 4)) return fail(error, truncated);
        p->seed = static_cast<uint32_t>(seed);
        uint64_t clockStart = 0;
        if (!c.byte(&p->delay) || !c.fixed(&clockStart, 4) || !c.string(&p->recordPath, kNetMaxPathLength))
            return fail(error, truncated);
        p->clockStart = static_cast<uint32_t>(clockStart);
        if (p->delay < kNetMinDelay || p->delay > kNetMaxDelay)
            return fail(error, "an input delay of " + std::to_string(p->delay) + " frames");
        break;
    }
    case NetType::Keys:
        if (!fromHost) return fail(error, "the host's keys from the joiner");
        for (int& key : p->keys) {
            uint32_t k = 0;
            if (!c.varint(&k)) return fail(error, truncated);
            // The range is checked while k is still unsigned, so a huge value can't turn negative
            // in the cast, and replayKeyCodeExists sees only codes below kKeyNameCount.
            if (k >= static_cast<uint32_t>(kKeyNameCount) || !replayKeyCodeExists(static_cast<int>(k)))
                return fail(error, "a binding to key code " + std::to_string(k) + ", which no key has");
            key = static_cast<int>(k);
        }
        break;
    case NetType::Input: {
        uint32_t count = 0;
        uint64_t stamp = 0, echo = 0;
        if (!c.varint(&p->frame) || !c.varint(&p->ack) || !c.varint(&p->runFrame) || !c.fixed(&stamp, 4) || !c.fixed(&echo, 4) || !c.varint(&p->echoHeldMs) || !c.varint(&count))
            return fail(error, truncated);
        p->stamp = static_cast<uint32_t>(stamp);
        p->echo = static_cast<uint32_t>(echo);
        // Must come before the resize below, since count is the sender's word and would otherwise
        // set how much is allocated.
        if (count == 0 || count > kNetMaxInputFrames)
            return fail(error, "an input for " + std::to_string(count) + " frames");
        // Keeps frame + count from wrapping round to small frame numbers: with a count of 1, frame
        // 4294967295 is refused and 4294967294 still passes.
        if (p->frame > UINT32_MAX - count) return fail(error, "an input for frames past the last one");
        p->inputs.resize(count);
        for (ReplayFrame& input : p->inputs)
            if (!decodeInputFrame(&c, fromHost, &input, error)) return false;
        break;
    }
    case NetType::Digest:
        if (!c.varint(&p->frame) || !c.fixed(&p->digest, 8)) return fail(error, truncated);
        break;
    case NetType::Bye: {
        uint8_t reason = 0;
        if (!c.byte(&reason) || !c.varint(&p->frame) || !c.string(&p->recordPath, kNetMaxPathLength) || !c.string(&p->text, 200))
            return fail(error, truncated);
        // Compares against the first and last reasons, so a new reason has to be numbered between
        // them or this check has to move with it.
        if (reason < static_cast<uint8_t>(NetByeReason::Left) || reason > static_cast<uint8_t>(NetByeReason::Refused))
            return fail(error, "a goodbye for reason " + std::to_string(reason));
        p->reason = static_cast<NetByeReason>(reason);
        break;
    }
    default: return fail(error, "a packet of unknown type " + std::to_string(type));
    }
    if (c.left() != 0) return fail(error, "a packet with " + std::to_string(c.left()) + " bytes too many");
    // Can test all three strings for every type, because *p was reset at the start and those the
    // type doesn't carry are still empty.
    if (!printable(p->gameVersion) || !printable(p->recordPath) || !printable(p->text))
        return fail(error, "a packet with control characters in its text");
    return true;
}

int netInputDelay(double roundTripMs) {
    if (!(roundTripMs >= 40)) return 0;  // also a round trip that is not a number
    // So 39.9 ms gives 0 frames, 40 gives 1, and 350 gives 2.
    return roundTripMs < 350 ? 1 : 2;
}

bool parseNetPort(const std::string& text, uint16_t* port) {
    // Five digits reach at most 99999, so the sum below can't overflow before the range check.
    // Leading zeros count towards the five.
    if (text.empty() || text.size() > 5) return false;
    uint32_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + static_cast<uint32_t>(ch - '0');
    }
    if (v > 65535) return false;
    *port = static_cast<uint16_t>(v);
    return true;
}

// Accepts "host", "host:port", "[address]" and "[address]:port", and a bare address with several
// colons. "[::1]:7000" gives host "::1" and port 7000. On false, *host and *port may already have
// been overwritten.
bool parseJoinTarget(const std::string& text, std::string* host, uint16_t* port, std::string* error) {
    *port = kNetDefaultPort;
    std::string portText;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return fail(error, "'" + text + "' opens [ without closing it");
        *host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return fail(error, "'" + text + "': only :PORT may follow the ]");
            portText = rest.substr(1);
            if (portText.empty()) return fail(error, "'" + text + "' ends in : without a port");
        }
    } else {
        // One colon splits off a port; two or more mean the colons belong to the address, which
        // then needs brackets to carry a port.
        const size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            *host = text;  // a bare IPv6 address: the port is the default one
        } else if (colon != std::string::npos) {
            *host = text.substr(0, colon);
            portText = text.substr(colon + 1);
            if (portText.empty()) return fail(error, "'" + text + "' ends in : without a port");
        } else {
            *host = text;
        }
    }
    if (host->empty()) return fail(error, "'" + text + "' names no host");
    // Without port text the default set at the top stands. Port 0 gets through parseNetPort, so it
    // is refused here.
    if (!portText.empty() && (!parseNetPort(portText, port) || *port == 0))
        return fail(error, "'" + portText + "' is not a port (1 to 65535)");
    return true;
}
