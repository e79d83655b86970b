// What network play costs: the latency it adds (the input delay, in frames)
// and the bandwidth of a match at wave 3, each side's in bytes per second of
// play.
//
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build-release/tools/bench_net [SECONDS [RELAY DROP DELAY]]
//   (make bench runs it for 30 seconds, directly and through net_relay; --help
//   says the same as kUsage below)
//
// Two real games in lockstep on this machine: the program forks, the parent
// hosts and the child joins over loopback. Both clocks are pinned and
// advanced 33 ms a frame, so the match reaches wave 3 at once (both sides move
// to it at the same frame, which keeps them in step); it is then played for
// `seconds` (30), paced at 30 frames a second as a player sees it (ENet's own
// traffic, acknowledgements and pings, runs in real time), with both players busy:
// a new direction every 10 frames and a whip every 15. What crosses the
// network is only input, so the figures depend on how busy the players are,
// not on the zombies. With a relay (tools/net_relay) the joiner reaches the
// host through it, as over a bad line: it drops DROP % of the datagrams each
// way and holds each of the others back a random 0 to DELAY ms, each way on
// its own (a round trip gains DELAY ms on average, at most twice that), and
// the figures show how much the frames were held up. The relay runs as long
// as the match does, however slowly the machine plays it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "config.h"
#include "session/digest.h"
#include "gameplay.h"
#include "session/net.h"
#include "platform/options.h"
#include "tool_support.h"
#include "vexhollow.h"

namespace {

constexpr int kWaveFrame = 20;  // both games move to wave 3 after this frame

constexpr const char* kUsage =
    "usage: bench_net [SECONDS [RELAY DROP DELAY]]\n"
    "Two games in lockstep on this machine (the program forks: the parent hosts, the\n"
    "child joins), moved to wave 3 together, then SECONDS (30) of play at 30 frames a\n"
    "second with both players busy. Prints, for each side, the input delay and what\n"
    "crossed the network per second of play: the game's inputs and ENet's traffic.\n"
    "\n"
    "With RELAY (the path to tools/net_relay), the joiner reaches the host through it:\n"
    "the relay drops DROP percent of the datagrams in each direction and holds each of\n"
    "the others back by a random time from 0 to DELAY ms, drawn on its own for every\n"
    "datagram (so they may arrive out of order, and a round trip gains DELAY ms on\n"
    "average and at most twice DELAY). It runs as long as the match does.\n"
    "Set SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy to run without a display.\n";

int freeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The keys one side presses on its own keyboard at a frame: a direction
// (its player's keys) changed every 10 frames, the attack key every 15.
void busyPlayer(int frame, bool host) {
    const int left = host ? keybindDefaults[3] : keybindDefaults[9];
    const int right = host ? keybindDefaults[4] : keybindDefaults[10];
    const int up = host ? keybindDefaults[1] : keybindDefaults[7];
    const int down = host ? keybindDefaults[2] : keybindDefaults[8];
    const int attack = host ? keybindDefaults[5] : keybindDefaults[11];
    const int directions[4] = {left, up, right, down};
    if (frame % 10 == 0) {
        const int before = directions[(frame / 10 + 3) % 4];
        const int now = directions[(frame / 10) % 4];
        holdKey(before, false);
        pushKeyEvent(before, false);
        holdKey(now, true);
        pushKeyEvent(now, true);
    }
    if (frame % 15 == 0) {
        const bool press = (frame / 15) % 2 == 0;
        holdKey(attack, press);
        pushKeyEvent(attack, press);
    }
}

int play(bool host, int port, int seconds) {
    char dir[] = "/tmp/vexhollow-bench-net-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    Options options;
    options.screen = ScreenMode::Windowed;
    options.mute = true;
    options.host = host;
    options.port = static_cast<uint16_t>(port);
    if (!host) {
        usleep(300 * 1000);  // the host listens first
        options.joinHost = "127.0.0.1";
    }
    if (!netStart(options)) return 1;
    static App app;
    if (startUp(&app, nullptr, &options) != 0) return 1;
    clockPin(1000);
    const int playFrames = seconds * 1000 / kFrameMs;
    NetStats atWave{};
    // How long each frame of play waited for the other side's input.
    int heldUp = 0;
    double longestWaitMs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 1; netActive() && frame <= kWaveFrame + playFrames; ++frame) {
        const auto frameStart = std::chrono::steady_clock::now();
        if (host && frame == 5) pushKeyEvent(SDLK_RETURN, true);  // "new game"
        if (host && frame == 6) pushKeyEvent(SDLK_RETURN, false);
        if (frame > kWaveFrame) busyPlayer(frame, host);
        const auto waitStart = std::chrono::steady_clock::now();
        if (!netBeginFrame(&app)) break;
        const double waitedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - waitStart).count();
        if (frame > kWaveFrame) {
            longestWaitMs = std::max(longestWaitMs, waitedMs);
            if (waitedMs > kFrameMs) ++heldUp;
        }
        runFrame(&app);
        netEndFrame(&app);
        if (frame == kWaveFrame) {
            setWave(&app, 2);
            atWave = netStats();
        }
        clockAdvance(kFrameMs);
        if (frame > kWaveFrame)
            std::this_thread::sleep_until(frameStart + std::chrono::milliseconds(kFrameMs));
    }
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const NetStats end = netStats();
    const bool stillInStep = netActive();
    // A match that ended early is measured over the play it had, if any.
    const uint32_t played = end.frames > atWave.frames ? end.frames - atWave.frames : 0;
    const double playS = played * kFrameMs / 1000.0;
    const std::string how = stillInStep      ? "in step"
                            : end.outOfStep ? "NOT IN STEP (the digests differed)"
                                            : "ENDED EARLY (" + end.endedWhy + ")";
    if (host) printf("round trip at the start %.2f ms, so the input delay is %d frames\n", end.roundTripMs, end.delay);
    const char* side = host ? "host" : "joiner";
    if (playS > 0)
        printf("%-7s  wave %d  %5u frames  delay %d frames (%3d ms)  "
               "inputs %6.0f B/s  on the wire %6.0f B/s sent, %6.0f B/s received, %4.1f datagrams/s  "
               "%s  (%.1f s wall)\n",
               side, app.currentWave + 1, end.frames, end.delay, end.delay * kFrameMs,
               (end.bytesSent - atWave.bytesSent) / playS, (end.wireSent - atWave.wireSent) / playS,
               (end.wireReceived - atWave.wireReceived) / playS, (end.datagramsSent - atWave.datagramsSent) / playS,
               how.c_str(), wallS);
    else
        printf("%-7s  %u frames, none of them at wave 3: nothing to measure  %s  (%.1f s wall)\n", side,
               end.frames, how.c_str(), wallS);
    printf("%-7s  frames held up longer than a frame: %d of %u (%.1f %%), longest wait %.0f ms\n", side, heldUp,
           played, 100.0 * heldUp / std::max(1u, played), longestWaitMs);
    fflush(stdout);
    netFinish();
    return stillInStep ? 0 : 1;
}

}  // namespace

// Starts net_relay in front of the host's port, with no time limit of its
// own: it lasts as long as the match, ended by stopRelay (or by this
// program's end). Returns the port the joiner should use, or 0; *said is
// where the relay's last line comes.
int startRelay(const char* relay, int hostPort, const char* drop, const char* delay, pid_t* pid, FILE** said) {
    int out[2];
    if (pipe(out) != 0) return 0;
    *pid = fork();
    if (*pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        const std::string portText = std::to_string(hostPort);
        execl(relay, relay, portText.c_str(), drop, delay, "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    *said = fdopen(out[0], "r");
    char line[128] = {};
    int port = 0;
    if (*said && fgets(line, sizeof line, *said)) sscanf(line, "relay on UDP port %d", &port);
    return port;
}

// Stops the relay once both sides are done and passes on what it says it did.
void stopRelay(pid_t pid, FILE* said) {
    kill(pid, SIGTERM);
    char line[128];
    while (said && fgets(line, sizeof line, said)) printf("%s", line);
    if (said) fclose(said);
    waitpid(pid, nullptr, 0);
}

int main(int argc, char** argv) {
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(kUsage, stdout);
        return 0;
    }
    const int seconds = argc > 1 ? atoi(argv[1]) : 30;
    if (seconds <= 0 || (argc != 1 && argc != 2 && argc != 5)) {
        fputs(kUsage, stderr);
        return 2;
    }
    const int port = freeUdpPort();
    int joinPort = port;
    pid_t relay = 0;
    FILE* relaySaid = nullptr;
    if (argc == 5) {
        joinPort = startRelay(argv[2], port, argv[3], argv[4], &relay, &relaySaid);
        if (joinPort == 0) {
            fprintf(stderr, "bench_net: %s did not start\n", argv[2]);
            return 1;
        }
        printf("Network play, two games through a relay that drops %s %% of the datagrams each way and holds each "
               "of the others back 0 to %s ms, %d s of wave 3 (figures per second of play)\n",
               argv[3], argv[4], seconds);
    } else {
        printf("Network play, two games on loopback, %d s of wave 3 (figures per second of play)\n", seconds);
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(play(false, joinPort, seconds));
    const int hostStatus = play(true, port, seconds);
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
    if (relay > 0) stopRelay(relay, relaySaid);
    return hostStatus == 0 && WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0 ? 0 : 1;
}
