// The handshake: the host listens and waits for a player, the joiner
// connects; the two agree on the version, the input delay (from a few round
// trips), the seed, the clock's start and the host's keys before the match
// begins.
#include <enet/enet.h>
#include <unistd.h>  // getpid

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "config.h"
#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "platform/portable.h"
#include "session/net.h"
#include "session/net_protocol.h"
#include "session/net_session.h"
#include "session/net_upnp.h"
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

// Joining failed: the reason on standard error as before, and on the
// joiner's screen with what to check (netAfterStartUp shows it).
bool joinFailed(JoinTrouble trouble, const std::string& why) {
    side.joinFailure = joinTroubleLines(trouble, why, side.joinAddress.port);
    return fatal(why);
}

// Where match number n (from 1) is recorded: the file --record named for the
// first, then the same name with -2, -3... before its extension. Without
// --record, a file in the temporary directory, kept only if the match goes
// out of step.
std::string recordingPath(int n) {
    std::string path = side.recordPath;
    if (path.empty()) {
        path = temporaryFolder() + "/vexhollow-" + (side.isHost ? "host" : "join") + "-" +
               std::to_string(getpid()) + ".vxr";
    }
    if (n <= 1) return path;
    const size_t slash = path.find_last_of(kPathSeparators);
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
    m.myRecording = fullPath(path);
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
    // Searches are answered where the port is free; hosting goes on without.
    std::string why;
    side.responder.name = options.hostName.empty() ? defaultHostName() : options.hostName;
    side.responder.gamePort = side.port;
    if (!openResponder(&side.responder, findAddress, findPort ? findPort : kFindPort, &why))
        fprintf(stderr, "vexhollow: a search of the local network will not find this host: %s\n", why.c_str());
    // A friend on the internet needs the router to forward the port: asked
    // on a thread of its own, so the game goes on meanwhile.
    if (!options.noUpnp) {
        side.askedRouter = true;
        upnpStart(side.port);
    }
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
        answerFinders(app);
        reportRouter();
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
    side.searching = options.joinHost.empty();
    if (!side.searching) {
        if (!resolveIPv4(options.joinHost, &side.joinAddress, &why)) return fatal(why);
        side.joinAddress.port = options.port;
        const bool v6 = options.joinHost.find(':') != std::string::npos;
        side.joinName = (v6 ? "[" + options.joinHost + "]" : options.joinHost) + ":" + std::to_string(options.port);
    }
    side.host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!side.host) return fatal("cannot open a UDP socket for network play");
    side.host->maximumPacketSize = kNetMaxPacket;
    return true;
}

double searchClockMs(Clock::time_point start) { return msSince(start); }

// Searches the local network with the window open ("searching..."); the
// hosts found, or none when this player gave up (*gaveUp).
std::vector<FoundHost> searchWithScreen(App* app, bool* gaveUp) {
    WaitScreen screen;
    screen.app = app;
    screen.draw = drawSearching;
    screen.turn();
    printf("vexhollow: searching the local network for a host (at most %.0f s)\n", kSearchMs / 1000);
    fflush(stdout);
    Searcher searcher;
    std::string why;
    *gaveUp = false;
    if (!openSearcher(&searcher, searchTargets.empty() ? localNetworkTargets(kFindPort) : searchTargets, &why)) {
        fprintf(stderr, "vexhollow: %s\n", why.c_str());
        return {};
    }
    const auto start = Clock::now();
    while (searchTurn(&searcher, searchClockMs(start))) {
        if (!screen.turn()) {
            *gaveUp = true;
            break;
        }
        searcherWait(searcher, 10);
    }
    closeSearcher(&searcher);
    return searcher.search.found;
}

// Lets the player choose among the hosts found with the menu's keys; -1
// when they gave up.
int chooseHost(App* app, const std::vector<FoundHost>& hosts) {
    int selected = 0;
    auto lastDrawn = Clock::now() - std::chrono::seconds(1);
    for (;;) {
        SDL_Event event;
        bool changed = false;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return -1;
            if (event.type != SDL_KEYDOWN) continue;
            if (isScreenToggleKey(event.key.keysym.sym)) {
                toggleScreenMode(app);
                changed = true;
                continue;
            }
            bool chosen = false, gaveUp = false;
            selected = moveHostChoice(selected, static_cast<int>(hosts.size()), event.key.keysym.sym, &chosen, &gaveUp);
            if (gaveUp) return -1;
            if (chosen) return selected;
            changed = true;
        }
        if (changed || msSince(lastDrawn) > 250) {
            drawHostChoice(app, hosts, selected);
            lastDrawn = Clock::now();
        }
        SDL_Delay(10);
    }
}

// The joiner without an address: finds the host to join, the only one
// found or the one the player chooses. False when there is none or the
// player gave up.
bool findHostToJoin(App* app) {
    bool gaveUp = false;
    const std::vector<FoundHost> hosts = searchWithScreen(app, &gaveUp);
    if (gaveUp) return false;
    if (hosts.empty())
        return joinFailed(JoinTrouble::NoHostFound, "no Vexhollow host answered on the local network (searched 2 seconds)");
    for (const FoundHost& h : hosts) printf("vexhollow: found %s\n", describeFoundHost(h).c_str());
    fflush(stdout);
    int chosen = 0;
    if (hosts.size() > 1 && (chosen = chooseHost(app, hosts)) < 0) return false;
    side.joinAddress.host = hosts[chosen].address;
    side.joinAddress.port = hosts[chosen].port;
    side.joinName = ipv4Text(hosts[chosen].address) + ":" + std::to_string(hosts[chosen].port);
    return true;
}

// The joiner, with its window open: connects, greets the host and takes the
// match it offers. False when there is no match: this player gave up
// (Escape, closing the window) or joining failed (side.exitStatus 1).
bool joinMatch(App* app) {
    if (side.searching && !findHostToJoin(app)) return false;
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
            return joinFailed(JoinTrouble::NoAnswer,
                              "no Vexhollow host answers on " + side.joinName + " (waited 5 seconds)");
        ENetEvent e;
        const int r = enet_host_service(side.host, &e, 20);
        if (r < 0) return joinFailed(JoinTrouble::Network, "the network failed while joining " + side.joinName);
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
            return joinFailed(JoinTrouble::Lost, "the host was lost while joining: " + why);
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
            return joinFailed(refusalTrouble(p.text),
                              "the host turned us away: " + (p.text.empty() ? std::string("no reason given") : p.text));
        } else if (p.type == NetType::Welcome && !welcomed) {
            if (p.gameVersion != VX_VERSION)
                return joinFailed(JoinTrouble::Version,
                                  "the host runs Vexhollow " + p.gameVersion + ", this is " + VX_VERSION);
            m.seed = p.seed;
            m.delay = p.delay;
            m.clockStart = p.clockStart;
            m.theirRecording = p.recordPath;
            welcomed = true;
        } else if (p.type == NetType::Keys && !m.haveSessionKeys) {
            for (int i = 0; i < kKeyCount; ++i) m.sessionKeys[i] = p.keys[i];
            m.haveSessionKeys = true;
        } else {
            return joinFailed(JoinTrouble::Lost, "the host sent something unexpected while we were joining");
        }
    }
    printf("vexhollow: joined; input delay %d frame%s\n", m.delay, m.delay == 1 ? "" : "s");
    fflush(stdout);
    return true;
}

// Shows why joining failed until the player presses a key or closes the
// window, or failureHoldMs pass (the game then ends, with status 1).
void showJoinFailure(App* app) {
    const auto start = Clock::now();
    int shown = -1;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) return;
        const int left = static_cast<int>((failureHoldMs - msSince(start) + 999) / 1000);
        if (left != shown) {
            drawJoinFailure(app, left);
            shown = left;
        }
        if (msSince(start) >= failureHoldMs) return;
        SDL_Delay(20);
    }
}

}  // namespace

int failureHoldMs = 10000;
std::vector<sockaddr_in> searchTargets;
uint32_t findAddress = 0;  // INADDR_ANY
uint16_t findPort = 0;

JoinTrouble refusalTrouble(const std::string& text) {
    if (text == kBusy) return JoinTrouble::Busy;
    if (text == kInOwnGame) return JoinTrouble::HostInOwnGame;
    if (text.rfind("the host runs Vexhollow ", 0) == 0) return JoinTrouble::Version;
    return JoinTrouble::Lost;
}

std::vector<std::string> joinTroubleLines(JoinTrouble trouble, const std::string& why, uint16_t port) {
    const std::string p = std::to_string(port ? port : kNetDefaultPort);
    switch (trouble) {
    case JoinTrouble::NoAnswer:
        return {why, "check that the address and port are the ones the host's screen shows,",
                "that the host's game is running and waiting for a player,",
                "and that no firewall on the host's side blocks UDP port " + p + "."};
    case JoinTrouble::NoHostFound:
        return {why, "check that the host started vexhollow --host and waits at its main menu,",
                "that both computers are on the same local network, and that no firewall blocks",
                "UDP ports " + std::to_string(kFindPort) + " and " + std::to_string(kNetDefaultPort) +
                    "; or join by address: vexhollow --join ADDRESS[:PORT]."};
    case JoinTrouble::Busy:
        return {why, "the host is playing with someone else: join again once their match is over."};
    case JoinTrouble::HostInOwnGame:
        return {why, "ask the host to go back to the main menu, then join again."};
    case JoinTrouble::Version:
        return {why, "both players need the same version of Vexhollow: update the older one."};
    case JoinTrouble::Lost:
        return {why, "the connection broke while joining: check the network, then join again."};
    case JoinTrouble::Network:
        return {why, "this computer's network failed: check that it is connected, then join again."};
    }
    return {why};
}

void reportRouter() {
    if (!side.askedRouter) return;
    // Timed from the first turn with the window up (start-up is no frame).
    if (!side.routerAnswered) {
        if (side.turnsMeanwhile++ > 0) side.longestTurnMs = std::max(side.longestTurnMs, msSince(side.lastTurn));
        side.lastTurn = Clock::now();
    }
    std::string line;
    bool toStderr = false;
    while (upnpTakeNews(&line, &toStderr)) {
        if (!side.routerAnswered) {
            side.routerAnswered = true;
            printf("vexhollow: the router answered after %.0f ms; %d frames ran meanwhile, the longest %.0f ms\n",
                   upnpAnsweredAfterMs(), side.turnsMeanwhile, side.longestTurnMs);
        }
        fprintf(toStderr ? stderr : stdout, "vexhollow: %s\n", line.c_str());
    }
    fflush(stdout);
}

void answerFinders(App* app) {
    if (side.responder.fd < 0) return;
    const bool waiting = !m.active && side.host && app && app->mode == kModeMainMenu;
    answerQueries(&side.responder, msSince(Clock::time_point{}), waiting);
}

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
            turnAway(e.peer, kInOwnGame);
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
    if (!options.host && !options.join) return true;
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
    if (side.exitStatus != 0 && !side.joinFailure.empty()) showJoinFailure(app);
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

int netFind() {
    Searcher searcher;
    std::string why;
    if (!openSearcher(&searcher, searchTargets.empty() ? localNetworkTargets(kFindPort) : searchTargets, &why)) {
        fprintf(stderr, "vexhollow: %s\n", why.c_str());
        return 1;
    }
    const auto start = Clock::now();
    while (searchTurn(&searcher, msSince(start))) searcherWait(searcher, 10);
    closeSearcher(&searcher);
    if (searcher.search.found.empty()) {
        fprintf(stderr, "vexhollow: no Vexhollow host answered on the local network (searched %.0f s)\n",
                msSince(start) / 1000);
        return 1;
    }
    for (const FoundHost& h : searcher.search.found) printf("%s\n", describeFoundHost(h).c_str());
    return 0;
}
