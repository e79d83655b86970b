/*
 * Carries the search's datagrams over UDP sockets, leaving their content and limits to
 * net_discovery. A host opens a responder and calls answerQueries again and again; a joiner opens
 * a searcher and calls searchTurn, with searcherWait in between, until it returns false. Both read
 * loops stop when recvfrom gives a negative result, so they need sockets that do not block. An fd
 * of -1 marks a closed side, and the hosts found stay in the Searcher after it is closed.
 */
#include "session/net_find.h"

#include <random>

#include "platform/sockets.h"

namespace {

// The address comes in network byte order, the port in the machine's own. The caller owns the
// socket returned; on -1, *why is set and nothing is left open.
int openUdp(uint32_t address, uint16_t port, bool shared, std::string* why) {
    const int fd = openUdpSocket();
    if (fd < 0) {
        *why = "cannot open a UDP socket: " + socketError();
        return -1;
    }
    // Sharing must be set before bind, which is where a port already in use is refused.
    const int on = 1;
    // Several hosts on one machine all hear a broadcast query.
    if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        *why = "cannot use UDP port " + std::to_string(port) + ": " + socketError();
        // Closed after socketError was read, as closing may change the last error.
        closeSocket(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Renews the limiter and token but leaves name and gamePort as the caller set them.
bool openResponder(FindResponder* r, uint32_t address, uint16_t port, std::string* why) {
    r->limiter = ReplyLimiter{};
    r->token = std::random_device{}();
    r->fd = openUdp(address, port, true, why);
    return r->fd >= 0;
}

void answerQueries(FindResponder* r, double nowMs, bool waiting) {
    if (r->fd < 0) return;
    // One byte more than a query, so an oversized datagram cannot be cut down to the valid size.
    uint8_t buffer[kFindQuerySize + 1];
    for (int i = 0; i < 64; ++i) {  // a bounded amount of work a frame
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const int n = static_cast<int>(recvfrom(r->fd, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                                reinterpret_cast<sockaddr*>(&from), &len));
        if (n < 0) return;
        FindReply reply;
        // Queries are read and dropped even when not waiting, or old ones would lie in the socket
        // and be answered later. Decoding puts the nonce straight into the reply, which echoes it.
        if (!waiting || !decodeFindQuery(buffer, static_cast<size_t>(n), &reply.nonce)) continue;
        if (!replyAllowed(&r->limiter, from.sin_addr.s_addr, from.sin_port, nowMs)) continue;
        reply.port = r->gamePort;
        reply.name = r->name;
        reply.token = r->token;
        const std::string bytes = encodeFindReply(reply);
        sendto(r->fd, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

void closeResponder(FindResponder* r) {
    if (r->fd >= 0) closeSocket(r->fd);
    r->fd = -1;
}

// Asks the system, so the answer is right even if the responder was opened on port 0; 0 means
// closed or unknown.
uint16_t responderPort(const FindResponder& r) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (r.fd < 0 || getsockname(r.fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

std::vector<sockaddr_in> localNetworkTargets(uint16_t port) {
    std::vector<sockaddr_in> targets;
    // Skips an address already listed, so no target gets the same query twice.
    auto add = [&](uint32_t address) {
        for (const sockaddr_in& t : targets)
            if (t.sin_addr.s_addr == address) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = address;
        a.sin_port = htons(port);
        targets.push_back(a);
    };
    add(htonl(INADDR_LOOPBACK));  // a host on this very machine
    for (uint32_t broadcast : broadcastAddresses()) add(broadcast);
    return targets;
}

bool openSearcher(Searcher* s, const std::vector<sockaddr_in>& targets, std::string* why) {
    // Port 0 lets the system pick a free one; replies come back to it.
    s->fd = openUdp(htonl(INADDR_ANY), 0, false, why);
    if (s->fd < 0) return false;
    const int on = 1;
    // Without this option the system refuses sends to broadcast addresses.
    setsockopt(s->fd, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    s->targets = targets;
    s->search = Search{};
    // A fresh random start keeps late replies to an earlier search from matching this one.
    s->search.nonce = std::random_device{}();
    return true;
}

bool searchTurn(Searcher* s, double nowMs) {
    uint32_t nonce = 0;
    if (searchQueryDue(&s->search, nowMs, &nonce)) {
        const std::string query = encodeFindQuery(nonce);
        // Every target gets the same nonce, so a reply counts for this query whichever way it
        // came.
        for (const sockaddr_in& t : s->targets)
            sendto(s->fd, query.data(), static_cast<int>(query.size()), 0, reinterpret_cast<const sockaddr*>(&t), sizeof t);
    }
    uint8_t buffer[kFindQuerySize + 1];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const int n = static_cast<int>(recvfrom(s->fd, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                                reinterpret_cast<sockaddr*>(&from), &len));
        if (n < 0) break;
        searchTakeReply(&s->search, buffer, static_cast<size_t>(n), from.sin_addr.s_addr, nowMs);
    }
    // Decided after reading, so replies already in the socket still count on the last turn.
    return !searchOver(s->search, nowMs);
}

void closeSearcher(Searcher* s) {
    if (s->fd >= 0) closeSocket(s->fd);
    s->fd = -1;
}

// The wait bounds how late the next query goes out; netFind passes 10 ms.
void searcherWait(const Searcher& s, int ms) {
    waitReadable(s.fd, ms);
}
