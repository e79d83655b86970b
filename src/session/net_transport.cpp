// The transport: ENet underneath both sides, one reliable channel for the
// match's order of business and one unreliable channel for the inputs, and
// the one place where what arrives is handed to the lockstep.
#include <enet/enet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "session/net_protocol.h"
#include "session/net_session.h"

namespace net {

void send(const NetPacket& p) {
    if (!s.peer) return;
    const std::string bytes = encodeNetPacket(p);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(s.peer, kReliableChannel, packet) != 0) enet_packet_destroy(packet);
}

void closeTransport(bool politely) {
    if (s.peer && politely) {
        enet_peer_disconnect_later(s.peer, 0);
        // Let what is queued (the last inputs, the goodbye) go out, briefly.
        ENetEvent e;
        const auto start = Clock::now();
        while (msSince(start) < 1000 && enet_host_service(s.host, &e, 20) >= 0) {
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) break;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    }
    if (s.peer) enet_peer_reset(s.peer);
    s.peer = nullptr;
    if (s.host) enet_host_destroy(s.host);
    s.host = nullptr;
}

// Handles what the network has, waiting up to timeoutMs for the first of it.
void service(Uint32 timeoutMs) {
    ENetEvent e;
    int r;
    while (s.active && (r = enet_host_service(s.host, &e, timeoutMs)) != 0) {
        timeoutMs = 0;
        if (r < 0) {
            endMatch("the match is over: the network failed");
            return;
        }
        switch (e.type) {
        case ENET_EVENT_TYPE_RECEIVE:
            s.lastHeard = Clock::now();
            if (e.peer == s.peer) handlePacket(e.packet->data, e.packet->dataLength);
            enet_packet_destroy(e.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (e.peer == s.peer) {
                s.peerGone = true;
                if (s.goneWhy.empty()) s.goneWhy = overBecause("left");
            }
            break;
        case ENET_EVENT_TYPE_CONNECT:
            // A third player: not ours (the host has one slot, so ENet refuses it anyway).
            if (e.peer != s.peer) enet_peer_reset(e.peer);
            break;
        default: break;
        }
    }
}

// ENet's defaults suit a stream that may slow down; a lockstep match may not.
// Unreliable packets (the inputs) are never held back by its throttle, and it
// gives up on the other side only well after the game's own 5 seconds, so
// the game says why a match ended.
void tuneConnection() {
    enet_peer_throttle_configure(s.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    enet_peer_timeout(s.peer, 0, 2 * kSilenceMs, 2 * kSilenceMs);
}

bool receiveOne(NetPacket* p, std::string* why) {
    const auto start = Clock::now();
    ENetEvent e;
    while (msSince(start) < kSilenceMs) {
        const int r = enet_host_service(s.host, &e, 50);
        if (r < 0) {
            *why = "the network failed";
            return false;
        }
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == s.peer) {
            *why = "the connection was closed";
            return false;
        }
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        const bool ok = decodeNetPacket(e.packet->data, e.packet->dataLength, !s.isHost, p, why);
        enet_packet_destroy(e.packet);
        if (!ok) {
            *why = "received " + *why;
            return false;
        }
        return true;
    }
    *why = "no answer in 5 seconds";
    return false;
}

bool resolveIPv4(const std::string& name, ENetAddress* address, std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int r = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (r != 0) {
        *why = "cannot find " + name + ": " + gai_strerror(r);
        return false;
    }
    bool v6 = false, v4 = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && !v4) {
            address->host = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            v4 = true;
        }
        if (a->ai_family == AF_INET6) v6 = true;
    }
    freeaddrinfo(found);
    if (v4) return true;
    *why = v6 ? name + " has only IPv6 addresses, and the network transport (ENet 1.3) speaks IPv4 only"
              : "cannot find an address for " + name;
    return false;
}

}  // namespace net
