// The transport: ENet underneath both sides, one reliable channel for the
// match's order of business and one unreliable channel for the inputs, and
// the one place where what arrives is handed to the match.
#include <enet/enet.h>

#include <string>

#include "platform/sockets.h"
#include "session/net_protocol.h"
#include "session/net_session.h"
#include "session/net_upnp.h"

namespace net {

void send(const NetPacket& p) {
    if (!side.peer) return;
    const std::string bytes = encodeNetPacket(p);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(side.peer, kReliableChannel, packet) != 0) enet_packet_destroy(packet);
}

void turnAway(ENetPeer* peer, const std::string& why) {
    NetPacket bye;
    bye.type = NetType::Bye;
    bye.reason = NetByeReason::Refused;
    bye.text = why;
    const std::string bytes = encodeNetPacket(bye);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, kReliableChannel, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(side.host);
    enet_peer_disconnect_later(peer, 0);
}

void dropPeer(bool politely) {
    // Only a connection that is up can be closed politely.
    if (side.peer && politely && side.peer->state == ENET_PEER_STATE_CONNECTED) {
        enet_peer_disconnect_later(side.peer, 0);
        // Let what is queued (the last inputs, the goodbye) go out, briefly.
        ENetEvent e;
        const auto start = Clock::now();
        while (msSince(start) < 1000 && enet_host_service(side.host, &e, 20) >= 0) {
            if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == side.peer) break;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    }
    if (side.peer) enet_peer_reset(side.peer);
    side.peer = nullptr;
}

void closeTransport(bool politely) {
    dropPeer(politely);
    closeResponder(&side.responder);
    // Hosting ends: the router's forwarding goes with it.
    if (side.isHost) upnpStop(kUpnpStopMs);
    if (!side.host) return;
    side.stats.wireSent = side.host->totalSentData;
    side.stats.wireReceived = side.host->totalReceivedData;
    side.stats.datagramsSent = side.host->totalSentPackets;
    enet_host_destroy(side.host);
    side.host = nullptr;
}

void EnetLine::send(const std::string& bytes, bool reliable) {
    if (!side.peer) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(side.peer, reliable ? kReliableChannel : kInputChannel, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(side.host);
}

bool EnetLine::receive(std::string* bytes, double* arrivedMs) {
    if (next >= arrived.size()) {
        arrived.clear();
        next = 0;
        if (!pump(0) || arrived.empty()) return false;
    }
    *bytes = std::move(arrived[next].bytes);
    *arrivedMs = arrived[next++].atMs;
    return true;
}

bool EnetLine::pump(Uint32 timeoutMs) {
    if (!side.host) return false;
    ENetEvent e;
    int r;
    while ((r = enet_host_service(side.host, &e, timeoutMs)) != 0) {
        timeoutMs = 0;
        if (r < 0) return false;
        switch (e.type) {
        case ENET_EVENT_TYPE_RECEIVE:
            if (e.peer == side.peer)
                arrived.push_back(Arrival{std::string(reinterpret_cast<const char*>(e.packet->data), e.packet->dataLength),
                                          msSince(origin)});
            enet_packet_destroy(e.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (e.peer == side.peer) closed = true;
            break;
        case ENET_EVENT_TYPE_CONNECT:
            // A third player: not now.
            if (e.peer != side.peer) turnAway(e.peer, kBusy);
            break;
        default: break;
        }
    }
    return true;
}

// ENet's defaults suit a stream that may slow down; a match of frames may not.
// Unreliable packets (the inputs) are never held back by its throttle, and it
// gives up on the other side only well after the game's own 5 seconds, so
// the game says why a match ended.
void tuneConnection() {
    enet_peer_throttle_configure(side.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    enet_peer_timeout(side.peer, 0, 2 * kSilenceMs, 2 * kSilenceMs);
}

bool receiveOne(NetPacket* p, std::string* why, WaitScreen* screen) {
    const auto start = Clock::now();
    ENetEvent e;
    while (msSince(start) < kSilenceMs) {
        if (screen && !screen->turn()) {
            *why = "this player gave up";
            return false;
        }
        const int r = enet_host_service(side.host, &e, screen ? 20 : 50);
        if (r < 0) {
            *why = "the network failed";
            return false;
        }
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == side.peer) {
            *why = "the connection was closed";
            return false;
        }
        // One player at a time is greeted.
        if (e.type == ENET_EVENT_TYPE_CONNECT && e.peer != side.peer) turnAway(e.peer, kBusy);
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        if (e.peer != side.peer) {
            enet_packet_destroy(e.packet);
            continue;
        }
        const bool ok = decodeNetPacket(e.packet->data, e.packet->dataLength, !side.isHost, p, why);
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
