// The handshake: the host listens and waits for a player, the joiner
// connects; the two agree on the version, the input delay (from a few round
// trips), the seed, the clock's start and the host's keys before the match
// begins.
#include <enet/enet.h>
#include <unistd.h>

#include <algorithm>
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

// Says why joining or hosting cannot go on and lets the network go; the game
// ends with status 1. False, for returning.
bool fatal(const std::string& why) {
    fprintf(stderr, "vexhollow: %s\n", why.c_str());
    closeTransport(false);
    side.exitStatus = 1;
    return false;
}

// Where match number n (from 1) is recorded: the file --record named for the
// first, then the same name with -2, -3... before its extension. Without
// --record, a file in the temporary directory, kept only if the match goes
// out of step.
std::string recordingPath(int n) {
    std::string path = side.recordPath;
    if (path.empty()) {
        const char* dir = getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/vexhollow-" + (side.isHost ? "host" : "join") + "-" +
               std::to_string(getpid()) + ".vxr";
    }
    if (n <= 1) return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, at) + "-" + std::to_string(n) + path.substr(at);
}

// Starts recording the coming match, before the handshake names the file to
// the other side; the match's first frame is its first record.
void openMatchRecording() {
    const std::string path = recordingPath(side.matches + 1);
    m.scratchRecording = side.recordPath.empty();
    if (!replayRecordStart(path.c_str())) {
        m.scratchRecording = false;
        m.myRecording.clear();
        return;
    }
    // Named in full: the other player reads the name far from here.
    char* full = realpath(path.c_str(), nullptr);
    m.myRecording = full ? full : path;
    free(full);
}

// A handshake that came to nothing leaves no file behind.
void dropMatchRecording() {
    replayReset();
    if (!m.myRecording.empty()) remove(m.myRecording.c_str());
    m.myRecording.clear();
}

// Listens for the other player; the game then starts up while nobody has
// joined yet (netAfterStartUp waits for them, with the window open).
bool hostListen(const Options& options) {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = options.port;
    side.host = enet_host_create(&address, kHostSlots, kChannels, 0, 0);
    if (!side.host)
        return fatal("cannot listen on UDP port " + std::to_string(options.port) +
                     " (is another program using it?)");
    side.host->maximumPacketSize = kNetMaxPacket;
    enet_socket_get_address(side.host->socket, &address);
    side.port = address.port;
    return true;
}

// Agrees on a match with a player who just connected: their greeting and
// version, the round trip, then the welcome and the host's keys. False, with
// the reason on standard error, when it came to nothing (the player is let
// go) or this player gave up on the screen; the host waits on.
bool greetPlayer(WaitScreen* screen) {
    m = Match{};
    m.seed = static_cast<uint32_t>(time(nullptr));
    // The host's keys, from its keys.ini, are the match's.
    m.sessionKeys = side.localKeys;
    m.haveSessionKeys = true;
    NetPacket hello;
    std::string why;
    if (!receiveOne(&hello, &why, screen) || hello.type != NetType::Hello) {
        if (!screen || !screen->gaveUp)
            fprintf(stderr, "vexhollow: a player came and went (%s); waiting on\n",
                    why.empty() ? "no greeting" : why.c_str());
        return false;
    }
    if (hello.gameVersion != VX_VERSION) {
        turnAway(side.peer, std::string("the host runs Vexhollow ") + VX_VERSION + ", you run " + hello.gameVersion);
        side.peer = nullptr;
        fprintf(stderr, "vexhollow: a player with Vexhollow %s was turned away; waiting on\n",
                hello.gameVersion.c_str());
        return false;
    }
    m.theirRecording = hello.recordPath;
    tuneConnection();
    // A few round trips, timed with our own stamps: the middle one decides
    // the input delay (one late or lost ping does not).
    double trips[kPings] = {};
    const auto pinged = Clock::now();
    for (int i = 0; i < kPings; ++i) {
        NetPacket ping;
        ping.type = NetType::Ping;
        ping.stamp = static_cast<uint32_t>(msSince(pinged) * 1000);
        send(ping);
        NetPacket pong;
        if (!receiveOne(&pong, &why, screen) || pong.type != NetType::Pong || pong.stamp != ping.stamp) {
            if (!screen || !screen->gaveUp)
                fprintf(stderr, "vexhollow: a player was lost while joining (%s); waiting on\n",
                        why.empty() ? "a wrong answer" : why.c_str());
            return false;
        }
        trips[i] = msSince(pinged) - pong.stamp / 1000.0;
    }
    std::sort(trips, trips + kPings);
    const double roundTrip = trips[kPings / 2];
    m.delay = netInputDelay(roundTrip);
    m.clockStart = liveTicks();
    m.startHoldMs = roundTrip / 2;
    side.stats.roundTripMs = roundTrip;
    openMatchRecording();
    NetPacket welcome;
    welcome.type = NetType::Welcome;
    welcome.gameVersion = VX_VERSION;
    welcome.seed = m.seed;
    welcome.delay = static_cast<uint8_t>(m.delay);
    welcome.clockStart = m.clockStart;
    welcome.recordPath = m.myRecording;
    send(welcome);
    NetPacket keys;
    keys.type = NetType::Keys;
    for (int i = 0; i < kKeyCount; ++i) keys.keys[i] = m.sessionKeys[i];
    send(keys);
    enet_host_flush(side.host);
    printf("vexhollow: the other player joined; round trip %.0f ms, input delay %d frame%s\n", roundTrip, m.delay,
           m.delay == 1 ? "" : "s");
    fflush(stdout);
    return true;
}

// Waits, with the window open, until a player joins and the match is agreed.
// False when this player gave up (Escape or closing the window) or the
// network failed.
bool acceptPlayer(App* app) {
    WaitScreen screen;
    screen.app = app;
    screen.draw = drawWaitingForJoiner;
    screen.turn();
    // Said once the window is up, so whoever reads it can also close that window.
    printf("vexhollow: hosting on UDP port %u; waiting for the other player to join\n", side.port);
    fflush(stdout);
    while (screen.turn()) {
        ENetEvent e;
        const int r = enet_host_service(side.host, &e, 20);
        if (r < 0) {
            fprintf(stderr, "vexhollow: the network failed while waiting for the other player\n");
            return false;
        }
        if (r == 0) continue;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        if (e.type != ENET_EVENT_TYPE_CONNECT) continue;
        side.peer = e.peer;
        if (greetPlayer(&screen)) return true;
        dropPeer(false);
    }
    return false;
}

// The joiner's side before the window opens: where the host is, and a socket.
bool prepareJoin(const Options& options) {
    std::string why;
    if (!resolveIPv4(options.joinHost, &side.joinAddress, &why)) return fatal(why);
    side.joinAddress.port = options.port;
    const bool v6 = options.joinHost.find(':') != std::string::npos;
    side.joinName = (v6 ? "[" + options.joinHost + "]" : options.joinHost) + ":" + std::to_string(options.port);
    side.host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!side.host) return fatal("cannot open a UDP socket for network play");
    side.host->maximumPacketSize = kNetMaxPacket;
    return true;
}

// The joiner, with its window open: connects, greets the host and takes the
// match it offers. False when there is no match: this player gave up
// (Escape, closing the window) or joining failed (side.exitStatus 1).
bool joinMatch(App* app) {
    WaitScreen screen;
    screen.app = app;
    screen.draw = drawConnecting;
    screen.turn();
    printf("vexhollow: connecting to %s\u2026\n", side.joinName.c_str());
    fflush(stdout);
    side.peer = enet_host_connect(side.host, &side.joinAddress, kChannels, 0);
    if (!side.peer) return fatal("cannot connect to " + side.joinName);
    const auto start = Clock::now();
    bool connected = false;
    while (!connected) {
        if (!screen.turn()) return false;
        if (msSince(start) >= kSilenceMs)
            return fatal("no Vexhollow host answers on " + side.joinName + " (waited 5 seconds)");
        ENetEvent e;
        const int r = enet_host_service(side.host, &e, 20);
        if (r < 0) return fatal("the network failed while joining " + side.joinName);
        if (r > 0 && e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        if (r > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    tuneConnection();
    m = Match{};
    openMatchRecording();
    NetPacket hello;
    hello.type = NetType::Hello;
    hello.gameVersion = VX_VERSION;
    hello.recordPath = m.myRecording;
    send(hello);
    bool welcomed = false;
    while (!welcomed || !m.haveSessionKeys) {
        NetPacket p;
        std::string why;
        if (!receiveOne(&p, &why, &screen)) {
            if (screen.gaveUp) return false;
            return fatal("the host was lost while joining: " + why);
        }
        if (p.type == NetType::Ping) {
            NetPacket pong;
            pong.type = NetType::Pong;
            pong.stamp = p.stamp;
            send(pong);
            enet_host_flush(side.host);
        } else if (p.type == NetType::Input) {
            // The host may start sending before its welcome (sent again
            // after a loss) is in; it repeats those inputs until confirmed.
        } else if (p.type == NetType::Bye) {
            return fatal("the host turned us away: " + (p.text.empty() ? std::string("no reason given") : p.text));
        } else if (p.type == NetType::Welcome && !welcomed) {
            if (p.gameVersion != VX_VERSION)
                return fatal("the host runs Vexhollow " + p.gameVersion + ", this is " + VX_VERSION);
            m.seed = p.seed;
            m.delay = p.delay;
            m.clockStart = p.clockStart;
            m.theirRecording = p.recordPath;
            welcomed = true;
        } else if (p.type == NetType::Keys && !m.haveSessionKeys) {
            for (int i = 0; i < kKeyCount; ++i) m.sessionKeys[i] = p.keys[i];
            m.haveSessionKeys = true;
        } else {
            return fatal("the host sent something unexpected while we were joining");
        }
    }
    printf("vexhollow: joined; input delay %d frame%s\n", m.delay, m.delay == 1 ? "" : "s");
    fflush(stdout);
    return true;
}

}  // namespace

void lookForPlayer(App* app) {
    ENetEvent e;
    int r;
    while (!m.active && side.host && (r = enet_host_service(side.host, &e, 0)) != 0) {
        if (r < 0) {
            fprintf(stderr, "vexhollow: the network failed; no longer hosting\n");
            closeTransport(false);
            return;
        }
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        if (e.type != ENET_EVENT_TYPE_CONNECT) continue;
        // A match starts from the main menu, on both sides; a host in the
        // middle of a game of its own is not pulled out of it.
        if (app->mode != kModeMainMenu) {
            turnAway(e.peer, "the host is playing a game of its own; join again once it is back at its main menu");
            fprintf(stderr, "vexhollow: a player was turned away: this game is not at its main menu\n");
            continue;
        }
        side.peer = e.peer;
        if (greetPlayer(nullptr)) {
            beginMatch(app);
            return;
        }
        dropMatchRecording();
        dropPeer(false);
    }
}

}  // namespace net

using namespace net;

bool netStart(const Options& options) {
    side = Side{};
    m = Match{};
    notice.clear();
    if (!options.host && options.joinHost.empty()) return true;
    if (enet_initialize() != 0) return fatal("cannot start the network library");
    atexit(enet_deinitialize);
    side.networked = true;
    side.isHost = options.host;
    // Each match is recorded into a file of its own from its first frame
    // (see recordingPath); the one start-up opened waits for the first.
    if (replayRecording()) {
        side.recordPath = options.recordPath;
        replayReset();
        remove(options.recordPath.c_str());
    }
    if (!(side.isHost ? hostListen(options) : prepareJoin(options))) return false;
    replayLiveInput(netPollEvent, netKeyState);
    return true;
}

void netApplyBindings() {
    if (!side.networked) return;
    for (int i = 0; i < kKeyCount; ++i) side.localKeys[i] = keybind[i];
}

void netAfterStartUp(App* app) {
    if (!side.networked) return;
    side.app = app;
    side.localPadCount = gamepadCount();
    for (int i = 0; i < side.localPadCount && i < kMaxPads; ++i) side.localStartButtons[i] = gamepadStartButton(i);
    if (side.isHost ? acceptPlayer(app) : joinMatch(app)) {
        beginMatch(app);
        return;
    }
    dropMatchRecording();
    if (side.exitStatus == 0) {
        // Nobody to play with: the game ends here, as from its menu.
        if (side.isHost)
            fprintf(stderr, "vexhollow: nobody joined; leaving\n");
        else
            fprintf(stderr, "vexhollow: gave up joining the match on %s\n", side.joinName.c_str());
    }
    // A player met half-way hears that this one is gone.
    closeTransport(true);
    app->mode = kModeQuit;
}
