/*
 * Turns search queries and replies into bytes and back, and holds the rules that decide when to
 * send, answer and stop. On the joiner, searchQueryDue hands out a nonce for encodeFindQuery, and
 * searchTakeReply later uses the echoed nonce to tell which query was answered. On the host, a
 * query passes decodeFindQuery and then replyAllowed before encodeFindReply builds the answer. The
 * functions keep nothing between calls: progress lives in the caller's Search and ReplyLimiter,
 * and each of these needs all its times from one clock.
 */
#include "session/net_discovery.h"

#include "platform/portable.h"
#include "platform/sockets.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

constexpr char kQueryMagic[] = "VXQ";
constexpr char kReplyMagic[] = "VXR";
constexpr size_t kHeader = 3 + 1 + 4;  // magic, version, nonce
// 8 + 2 + 4 + 1 = 15 bytes, so a reply with the longest name takes 15 + 24 = 39, within the 64 of
// a query.
constexpr size_t kReplyFixed = kHeader + 2 + 4 + 1;  // and port, token, name length

// Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void putU32(uint32_t v, std::string* out) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void putHeader(const char* magic, uint32_t nonce, std::string* out) {
    out->append(magic, 3);
    out->push_back(static_cast<char>(kNetProtocolVersion));
    putU32(nonce, out);
}

// The size test comes first because the reads after it rely on it; *nonce is written only on
// success.
bool readHeader(const char* magic, const uint8_t* data, size_t size, uint32_t* nonce) {
    if (size < kHeader || data[0] != magic[0] || data[1] != magic[1] || data[2] != magic[2]) return false;
    if (data[3] != kNetProtocolVersion) return false;
    *nonce = readU32(data + 4);
    return true;
}

// Bytes from 0x80 up fail whether char is signed (negative) or not (above 0x7E).
bool printableAscii(char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string encodeFindQuery(uint32_t nonce) {
    std::string out;
    putHeader(kQueryMagic, nonce, &out);
    // Padded, so that no reply is larger than what asked for it.
    out.resize(kFindQuerySize, '\0');
    return out;
}

bool decodeFindQuery(const uint8_t* data, size_t size, uint32_t* nonce) {
    return size == kFindQuerySize && readHeader(kQueryMagic, data, size, nonce);
}

std::string encodeFindReply(const FindReply& reply) {
    std::string out;
    putHeader(kReplyMagic, reply.nonce, &out);
    out.push_back(static_cast<char>(reply.port & 0xFF));
    out.push_back(static_cast<char>(reply.port >> 8));
    putU32(reply.token, &out);
    // The cut also keeps the length within the single byte that carries it.
    const std::string name = reply.name.substr(0, kHostNameMax);
    out.push_back(static_cast<char>(name.size()));
    out.append(name);
    return out;
}

// Fields are filled in as the checks proceed, so *reply may be half written when this returns
// false.
bool decodeFindReply(const uint8_t* data, size_t size, FindReply* reply, std::string* error) {
    if (size > kFindQuerySize) {
        *error = "a reply larger than a query";
        return false;
    }
    if (!readHeader(kReplyMagic, data, size, &reply->nonce)) {
        *error = "not a reply of this version";
        return false;
    }
    // readHeader vouched for 8 bytes only; port, token and name length need 15.
    if (size < kReplyFixed) {
        *error = "a truncated reply";
        return false;
    }
    reply->port = static_cast<uint16_t>(data[kHeader] | data[kHeader + 1] << 8);
    reply->token = readU32(data + kHeader + 2);
    const size_t length = data[kReplyFixed - 1];
    // The name must end exactly where the data does: a length of 5 requires 20 bytes in all. This
    // also keeps the copy below inside the data.
    if (size != kReplyFixed + length) {
        *error = "a reply whose name does not fill it";
        return false;
    }
    reply->name.assign(reinterpret_cast<const char*>(data + kReplyFixed), length);
    if (!validHostName(reply->name)) {
        *error = "a reply with a name that is not one";
        return false;
    }
    if (reply->port == 0) {
        *error = "a reply without a port";
        return false;
    }
    return true;
}

bool validHostName(const std::string& name) {
    return !name.empty() && name.size() <= kHostNameMax && std::all_of(name.begin(), name.end(), printableAscii);
}

std::string defaultHostName() {
    std::string name = computerName();
    if (name.empty()) return "vexhollow";
    name = name.substr(0, kHostNameMax);
    // Works byte by byte, so a two-byte UTF-8 letter becomes two question marks.
    for (char& c : name)
        if (!printableAscii(c)) c = '?';
    return name;
}

bool replyAllowed(ReplyLimiter* limiter, uint32_t address, uint16_t port, double nowMs) {
    if (!limiter->started) {
        limiter->started = true;
        limiter->lastMs = nowMs;
    }
    // Tokens come back with time, one per 50 ms, up to a full bucket of 20.
    limiter->tokens = std::min<double>(kRepliesPerSecond,
                                       limiter->tokens + (nowMs - limiter->lastMs) * kRepliesPerSecond / 1000.0);
    // Stamped even when the query is then refused, or the same stretch of time would be credited
    // twice.
    limiter->lastMs = nowMs;
    ReplyLimiter::Source* slot = nullptr;
    ReplyLimiter::Source* oldest = &limiter->sources[0];
    // One pass finds both the slot this source already has and the one to reuse if it has none.
    for (ReplyLimiter::Source& s : limiter->sources) {
        if (s.address == address && s.port == port) slot = &s;
        if (s.lastMs < oldest->lastMs) oldest = &s;
    }
    // A refusal leaves the source's time alone, so asking early does not lengthen the gap: of
    // queries at 0, 150 and 250 ms, the first and third can be answered.
    if (slot && nowMs - slot->lastMs < kReplyGapMs) return false;
    if (limiter->tokens < 1) return false;
    // A slot is taken over only once the reply is granted, so refused queries push no source out
    // of the table.
    if (!slot) {
        slot = oldest;
        slot->address = address;
        slot->port = port;
    }
    slot->lastMs = nowMs;
    limiter->tokens -= 1;
    return true;
}

bool searchQueryDue(Search* search, double nowMs, uint32_t* nonce) {
    constexpr int kQueries = static_cast<int>(sizeof kQueryTimesMs / sizeof kQueryTimesMs[0]);
    // The count is checked before it indexes the times. One query is handed out per call: a caller
    // that first asks at 800 ms gets the first three on three successive calls.
    if (search->queriesSent >= kQueries || nowMs < kQueryTimesMs[search->queriesSent]) return false;
    if (searchOver(*search, nowMs)) return false;
    // The actual time, not the planned one, since the round trip is measured from it.
    search->sentMs[search->queriesSent] = nowMs;
    *nonce = search->nonce + static_cast<uint32_t>(search->queriesSent++);
    return true;
}

void searchTakeReply(Search* search, const uint8_t* data, size_t size, uint32_t address, double nowMs) {
    FindReply reply;
    std::string error;
    if (!decodeFindReply(data, size, &reply, &error)) return;
    // Unsigned subtraction survives wrapping: if the search began at 0xFFFFFFFF, its second query
    // carries 0, and 0 - 0xFFFFFFFF is 1. A nonce below ours gives a huge number, which the next
    // test refuses.
    const uint32_t query = reply.nonce - search->nonce;
    if (query >= static_cast<uint32_t>(search->queriesSent)) return;
    // The same host heard again, or at another of its addresses.
    for (const FoundHost& h : search->found)
        if ((h.address == address && h.port == reply.port) || h.token == reply.token) return;
    if (search->found.size() >= 16) return;  // a screenful
    FoundHost host;
    host.name = reply.name;
    host.token = reply.token;
    host.address = address;
    host.port = reply.port;
    host.roundTripMs = nowMs - search->sentMs[query];
    search->found.push_back(host);
    // Set once, so later hosts do not put off the end of the search.
    if (search->firstReplyMs < 0) search->firstReplyMs = nowMs;
}

// With a first reply at 30 ms the search ends at 530; with one at 1800 the limit of 2000 comes
// first.
bool searchOver(const Search& search, double nowMs) {
    if (nowMs >= kSearchMs) return true;
    return search.firstReplyMs >= 0 && nowMs >= search.firstReplyMs + kSearchSettleMs;
}

std::string ipv4Text(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    // Already in network byte order, so it is stored without conversion.
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string describeFoundHost(const FoundHost& host) {
    char trip[32];
    snprintf(trip, sizeof trip, "%.0f ms", host.roundTripMs);
    return host.name + "  " + ipv4Text(host.address) + ":" + std::to_string(host.port) + "  round trip " + trip;
}
