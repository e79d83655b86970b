// Finding a host on the local network, as bytes and rules: the query a
// joiner broadcasts, the reply a waiting host sends back, how often a host
// may reply, and when a search is over. No sockets and no clock here (the
// caller passes the time in ms), so the tests and the fuzzer reach it all.
//
// A query is "VXQ", the protocol version, a 32-bit nonce and zeros up to
// kFindQuerySize bytes. A reply is "VXR", the version, the nonce echoed,
// the host's game port, a token the host drew at random (a host heard at
// two addresses, loopback and its network's, is one host) and its name (at
// most kHostNameMax printable characters); it is never larger than the query it answers, and a host
// replies to one address at most once every kReplyGapMs and to everyone at
// most kRepliesPerSecond times a second, so the search cannot be turned on
// a third party to flood it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "session/net_protocol.h"

// The UDP port a host listens for queries on, one per protocol version, so
// games that could not play together never find each other.
constexpr uint16_t kFindPortBase = 24690;
constexpr uint16_t kFindPort = kFindPortBase + kNetProtocolVersion;
constexpr size_t kFindQuerySize = 64;
constexpr size_t kHostNameMax = 24;

// A search lasts at most this long...
constexpr double kSearchMs = 2000;
// ...and ends this long after the first reply: hosts on one local network
// answer within a few ms of each other.
constexpr double kSearchSettleMs = 500;
// A query goes out at each of these times (ms from the start), in case one is lost.
constexpr double kQueryTimesMs[] = {0, 250, 750, 1500};

constexpr double kReplyGapMs = 200;
constexpr int kRepliesPerSecond = 20;

struct FindReply {
    uint32_t nonce = 0;
    uint16_t port = 0;
    uint32_t token = 0;
    std::string name;
};

std::string encodeFindQuery(uint32_t nonce);
// True with *nonce for a query of this protocol version, of exactly the query's size.
bool decodeFindQuery(const uint8_t* data, size_t size, uint32_t* nonce);
std::string encodeFindReply(const FindReply& reply);
// False, with *error in one line, for anything that is not a reply of ours.
bool decodeFindReply(const uint8_t* data, size_t size, FindReply* reply, std::string* error);

// A host name a player may give (--name): 1 to kHostNameMax printable ASCII characters.
bool validHostName(const std::string& name);
// This computer's name (gethostname) made into one: unprintable characters
// become '?', cut at kHostNameMax; "vexhollow" when it has none.
std::string defaultHostName();

// Who the host replied to and when: each source's last reply and a bucket
// for all of them together. Fixed size; the oldest source is forgotten.
struct ReplyLimiter {
    struct Source {
        uint32_t address = 0;
        uint16_t port = 0;
        double lastMs = -1e9;
    };
    Source sources[32];
    double tokens = kRepliesPerSecond;
    double lastMs = 0;
    bool started = false;
};
// Whether a query from address:port at nowMs gets a reply; counts it if so.
bool replyAllowed(ReplyLimiter* limiter, uint32_t address, uint16_t port, double nowMs);

// One host found: its name, where its game listens, and the time from the
// query to its reply.
struct FoundHost {
    std::string name;
    uint32_t token = 0;
    uint32_t address = 0;  // network byte order
    uint16_t port = 0;
    double roundTripMs = 0;
};

// A search in progress, driven by the caller's clock.
struct Search {
    uint32_t nonce = 0;  // query i carries nonce + i, so a reply says which query it answers
    int queriesSent = 0;
    double sentMs[4] = {};
    double firstReplyMs = -1;
    std::vector<FoundHost> found;
};
// The nonce of the query to send when one is due at nowMs (ms since the
// search began), counting it; false when none is due.
bool searchQueryDue(Search* search, double nowMs, uint32_t* nonce);
// Takes in a reply from address; replies to another search, repeats and
// junk are left out. The round trip counts from the query it answers.
void searchTakeReply(Search* search, const uint8_t* data, size_t size, uint32_t address, double nowMs);
bool searchOver(const Search& search, double nowMs);
// "NAME  ADDRESS:PORT  round trip N ms"
std::string describeFoundHost(const FoundHost& host);
std::string ipv4Text(uint32_t address);
