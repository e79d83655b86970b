// Finding a host on the local network, with sockets: a waiting host answers
// queries on kFindPort; a joiner broadcasts queries on every network it is
// on (and asks this machine too) and collects the replies. The bytes and
// rules are net_discovery's; the clock is the caller's, so a test runs a
// whole search on loopback without waiting.
#pragma once

#include "platform/sockets.h"

#include <string>
#include <vector>

#include "session/net_discovery.h"

// A host's side: a socket that answers queries while the host waits for a player.
struct FindResponder {
    int fd = -1;
    std::string name;
    uint16_t gamePort = 0;
    uint32_t token = 0;  // drawn when it opens
    ReplyLimiter limiter;
};
// Opens the responder on address:port (INADDR_ANY and kFindPort in the game).
// False with *why when the port cannot be had.
bool openResponder(FindResponder* r, uint32_t address, uint16_t port, std::string* why);
// Reads the queries that arrived and, while the host waits for a player,
// answers them within the limits.
void answerQueries(FindResponder* r, double nowMs, bool waiting);
void closeResponder(FindResponder* r);
// The port a responder listens on.
uint16_t responderPort(const FindResponder& r);

// A joiner's side: a socket and where its queries go.
struct Searcher {
    int fd = -1;
    std::vector<sockaddr_in> targets;
    Search search;
};
// Opens the searcher; its queries go to targets (the game: every broadcast
// address of this machine's networks and 127.0.0.1, on kFindPort).
bool openSearcher(Searcher* s, const std::vector<sockaddr_in>& targets, std::string* why);
std::vector<sockaddr_in> localNetworkTargets(uint16_t port);
// Sends a query when one is due and takes in what arrived; true while the
// search goes on.
bool searchTurn(Searcher* s, double nowMs);
void closeSearcher(Searcher* s);
// Waits for a packet on the searcher's socket for up to ms.
void searcherWait(const Searcher& s, int ms);
