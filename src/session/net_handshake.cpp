// The handshake: the host listens and waits for a player, the joiner
// connects; the two agree on the version, the input delay (from a few round
// trips), the seed and the host's keys before the lockstep begins.
#include <enet/enet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "config.h"
#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "session/net.h"
#include "session/net_protocol.h"
#include "session/net_session.h"
#include "session/replay.h"
#include "vexhollow.h"

#ifndef VX_VERSION
#define VX_VERSION "unknown"
#endif

namespace net {
namespace {

// Says why the start failed and lets the network go; false, for returning.
bool fatal(const std::string& why) {
    fprintf(stderr, "vexhollow: %s\n", why.c_str());
    closeTransport(false);
    return false;
}

std::string scratchPath() {
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vexhollow-" + (s.isHost ? "host" : "join") + "-" +
           std::to_string(getpid()) + ".vxr";
}

void startRecording(const Options& options) {
    if (replayRecording()) {
        // Named in full: the other player reads the name far from here.
        char* full = realpath(options.recordPath.c_str(), nullptr);
        s.myRecording = full ? full : options.recordPath;
        free(full);
        return;
    }
    s.myRecording = scratchPath();
    s.scratchRecording = replayRecordStart(s.myRecording.c_str());
    if (!s.scratchRecording) s.myRecording.clear();
}

// Listens for the other player; the game then starts up while nobody has
// joined yet (netAfterStartUp waits for them, with the window open).
bool hostListen(const Options& options) {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = options.port;
    s.host = enet_host_create(&address, 1, kChannels, 0, 0);
    if (!s.host)
        return fatal("cannot listen on UDP port " + std::to_string(options.port) +
                     " (is another program using it?)");
    s.host->maximumPacketSize = kNetMaxPacket;
    enet_socket_get_address(s.host->socket, &address);
    s.port = address.port;
    s.seed = static_cast<uint32_t>(time(nullptr));
    return true;
}

// Agrees on the match with a player who just connected: their greeting and
// version, the round trip, then the welcome and the host's keys. False, with
// the reason on standard error, when it came to nothing (the player is let
// go); the host waits on.
bool greetPlayer() {
    NetPacket hello;
    std::string why;
    if (!receiveOne(&hello, &why) || hello.type != NetType::Hello) {
        fprintf(stderr, "vexhollow: a player came and went (%s); waiting on\n",
                why.empty() ? "no greeting" : why.c_str());
        return false;
    }
    if (hello.gameVersion != VX_VERSION) {
        NetPacket bye;
        bye.type = NetType::Bye;
        bye.reason = NetByeReason::Refused;
        bye.text = std::string("the host runs Vexhollow ") + VX_VERSION + ", you run " + hello.gameVersion;
        send(bye);
        enet_host_flush(s.host);
        fprintf(stderr, "vexhollow: a player with Vexhollow %s was turned away; waiting on\n",
                hello.gameVersion.c_str());
        // Let go politely, so the goodbye reaches them.
        enet_peer_disconnect_later(s.peer, 0);
        s.peer = nullptr;
        return false;
    }
    s.theirRecording = hello.recordPath;
    tuneConnection();
    // A few round trips give ENet samples of the line. Its smoothed round
    // trip plus the usual spread decides the input delay: a ping that had to
    // be sent again timed the resend, not the line.
    for (int i = 0; i < kPings; ++i) {
        NetPacket ping;
        ping.type = NetType::Ping;
        ping.stamp = static_cast<uint32_t>(i);
        send(ping);
        NetPacket pong;
        if (!receiveOne(&pong, &why) || pong.type != NetType::Pong || pong.stamp != ping.stamp) {
            fprintf(stderr, "vexhollow: a player was lost while joining (%s); waiting on\n",
                    why.empty() ? "a wrong answer" : why.c_str());
            return false;
        }
    }
    const double roundTrip = s.peer->roundTripTime + s.peer->roundTripTimeVariance;
    s.delay = netInputDelay(roundTrip, kFrameMs);
    s.stats.roundTripMs = roundTrip;
    NetPacket welcome;
    welcome.type = NetType::Welcome;
    welcome.gameVersion = VX_VERSION;
    welcome.seed = s.seed;
    welcome.delay = static_cast<uint8_t>(s.delay);
    welcome.recordPath = s.myRecording;
    send(welcome);
    NetPacket keys;
    keys.type = NetType::Keys;
    for (int i = 0; i < kKeyCount; ++i) keys.keys[i] = s.sessionKeys[i];
    send(keys);
    enet_host_flush(s.host);
    printf("vexhollow: the other player joined; round trip %.0f ms, input delay %d frames\n", roundTrip, s.delay);
    fflush(stdout);
    return true;
}

// Waits, with the window open, until a player joins and the match is agreed.
// False when this player gave up (Escape or closing the window) or the
// network failed.
bool acceptPlayer(App* app) {
    // Said once the window is up, so whoever reads it can also close that window.
    printf("vexhollow: hosting on UDP port %u; waiting for the other player to join\n", s.port);
    fflush(stdout);
    auto lastDrawn = Clock::now() - std::chrono::seconds(1);
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return false;
            if (event.type != SDL_KEYDOWN) continue;
            if (event.key.keysym.sym == SDLK_ESCAPE) return false;
            if (isScreenToggleKey(event.key.keysym.sym)) {
                toggleScreenMode(app);
                lastDrawn = Clock::now() - std::chrono::seconds(1);
            }
        }
        // Drawn again now and then: the window may have been covered.
        if (msSince(lastDrawn) > 250) {
            drawWaitingForJoiner(app);
            lastDrawn = Clock::now();
        }
        ENetEvent e;
        const int r = enet_host_service(s.host, &e, 20);
        if (r < 0) {
            fprintf(stderr, "vexhollow: the network failed while waiting for the other player\n");
            return false;
        }
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        if (e.type != ENET_EVENT_TYPE_CONNECT) continue;
        s.peer = e.peer;
        if (greetPlayer()) return true;
        if (s.peer) enet_peer_reset(s.peer);
        s.peer = nullptr;
    }
}

bool joinHandshake(const Options& options) {
    ENetAddress address{};
    std::string why;
    if (!resolveIPv4(options.joinHost, &address, &why)) return fatal(why);
    address.port = options.port;
    s.host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!s.host) return fatal("cannot open a UDP socket for network play");
    s.host->maximumPacketSize = kNetMaxPacket;
    const std::string where = options.joinHost + " port " + std::to_string(options.port);
    printf("vexhollow: joining the match on %s\n", where.c_str());
    fflush(stdout);
    s.peer = enet_host_connect(s.host, &address, kChannels, 0);
    if (!s.peer) return fatal("cannot connect to " + where);
    ENetEvent e;
    const auto start = Clock::now();
    bool connected = false;
    while (!connected && msSince(start) < kSilenceMs) {
        const int r = enet_host_service(s.host, &e, 50);
        if (r < 0) return fatal("the network failed while joining " + where);
        if (r > 0 && e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        if (r > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    if (!connected) return fatal("no Vexhollow host answers on " + where + " (waited 5 seconds)");
    tuneConnection();
    NetPacket hello;
    hello.type = NetType::Hello;
    hello.gameVersion = VX_VERSION;
    hello.recordPath = s.myRecording;
    send(hello);
    for (;;) {
        NetPacket p;
        if (!receiveOne(&p, &why)) return fatal("the host was lost while joining: " + why);
        if (p.type == NetType::Ping) {
            NetPacket pong;
            pong.type = NetType::Pong;
            pong.stamp = p.stamp;
            send(pong);
            enet_host_flush(s.host);
        } else if (p.type == NetType::Input) {
            // The host may start sending before its welcome (sent again
            // after a loss) is in; it repeats those inputs until confirmed.
        } else if (p.type == NetType::Bye) {
            return fatal("the host turned us away: " + (p.text.empty() ? std::string("no reason given") : p.text));
        } else if (p.type == NetType::Welcome) {
            if (p.gameVersion != VX_VERSION)
                return fatal("the host runs Vexhollow " + p.gameVersion + ", this is " + VX_VERSION);
            s.seed = p.seed;
            s.delay = p.delay;
            s.theirRecording = p.recordPath;
            break;
        } else {
            return fatal("the host sent something unexpected while we were joining");
        }
    }
    printf("vexhollow: joined; input delay %d frames\n", s.delay);
    fflush(stdout);
    return true;
}

}  // namespace
}  // namespace net

using namespace net;

bool netStart(const Options& options) {
    s = Session{};
    notice.clear();
    if (!options.host && options.joinHost.empty()) return true;
    if (enet_initialize() != 0) return fatal("cannot start the network library");
    atexit(enet_deinitialize);
    s.isHost = options.host;
    startRecording(options);
    if (!(s.isHost ? hostListen(options) : joinHandshake(options))) {
        if (s.scratchRecording) {
            replayReset();
            remove(s.myRecording.c_str());
        }
        return false;
    }
    // Start-up already sees the match's seed and clock, on both sides.
    s.active = true;
    replayLiveInput(netPollEvent, netKeyState);
    if (!s.isHost) beginLockstep();
    return true;
}

void netApplyBindings() {
    if (!s.active) return;
    for (int i = 0; i < kKeyCount; ++i) s.localKeys[i] = keybind[i];
    if (s.isHost) {
        // The host's keys, just read from its keys.ini, are the match's; the
        // joiner gets them with the welcome.
        for (int i = 0; i < kKeyCount; ++i) s.sessionKeys[i] = keybind[i];
        s.haveSessionKeys = true;
        return;
    }
    const auto start = Clock::now();
    while (s.active && !s.haveSessionKeys) {
        if (msSince(start) > kSilenceMs) {
            endMatch(overBecause("did not send its keys (5 seconds)"), false, true);
            return;
        }
        service(10);
    }
    if (s.haveSessionKeys)
        for (int i = 0; i < kKeyCount; ++i) keybind[i] = s.sessionKeys[i];
}

void netAfterStartUp(App* app) {
    if (!s.active) return;
    setGamepadCount(2);
    if (!s.isHost || s.peer) return;
    if (acceptPlayer(app)) {
        beginLockstep();
        return;
    }
    // Nobody to play with: the game ends here, as from its menu.
    fprintf(stderr, "vexhollow: nobody joined; leaving\n");
    s.active = false;
    closeTransport(false);
    app->mode = kModeQuit;
}
