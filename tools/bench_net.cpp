// What network play costs and what it feels like: the latency it adds (the
// input delay, in frames), the bandwidth of a match at wave 3, each side's in
// bytes per second of play, and, through a relay that simulates a line, the
// frame rate, the frames that came late and the felt latency.
//
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build-release/tools/bench_net [SECONDS [RELAY [RELAY OPTION...]]]
//   ... build-release/tools/bench_net --lines SECONDS RELAY
//   (make bench runs the lossy relay for 20 seconds, then the table of lines
//   for 30 seconds each; --help says the same as kUsage below)
//
// Two real games on this machine: the program forks, the parent hosts and the
// child joins over loopback. Both move to wave 3 at the same frame (which
// keeps them in step), and the match is then played for `seconds` (30), paced
// as the game paces a network frame (33 ms from before its wait, plus what
// time sync asks, spent listening to the line), with both players busy: a new
// direction every 10 frames and a whip every 15. Each side runs its own input
// at once (after the input delay), guesses the other's and corrects the guess
// when the real input arrives: the corrections, the deepest and their cost are
// counted, and every late frame is put down to its cause, beside the
// machine's own hitches (a process that only wakes every 33 ms, late or not).
// What crosses the network is only input, so the figures depend on how busy
// the players are, not on the zombies. With a relay (tools/net_relay) the
// joiner reaches the host through it, as over a real line; the relay runs as
// long as the match does, however slowly the machine plays it.
//
// The felt latency is measured on the pressing side, for every new direction:
// from the frame that read the key to the flip of the first frame whose key
// state (what the game reads through its input door) holds it.
//
// The table of lines puts beside each line what network play felt like before
// rollback (each side waited for the other's input, 2 to 4 frames of delay),
// measured the same way through the same relay, and says which goals are met.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "config.h"
#include "session/digest.h"
#include "gameplay.h"
#include "session/net.h"
#include "session/net_peer.h"
#include "platform/options.h"
#include "tool_support.h"
#include "vexhollow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaveFrame = 20;  // both games move to wave 3 after this frame
// A frame is late when it is flipped more than this after the one before: the
// 33 ms of a frame and 3 more, above what the pacing sleep oversleeps on a
// busy machine (up to 2 ms), below any hitch a player could see.
constexpr double kLateMs = kFrameMs + 3.0;
// A frame's work (in every felt latency) varies by a millisecond or so from
// one match to the next: a press shown a frame later than on loopback may
// measure 35.4 ms against loopback's 2.1 + 33.
constexpr double kFeltSlackMs = 1.0;
// The first second of play is the two sides settling into step after the
// unpaced frames before wave 3: its longest gap is told apart from the rest,
// and its presses are not in the felt latency.
constexpr int kSettlingGaps = 30;

constexpr const char* kUsage =
    "usage: bench_net [SECONDS [RELAY [RELAY OPTION...]]]\n"
    "       bench_net --lines SECONDS RELAY\n"
    "Two networked games on this machine (the program forks: the parent hosts, the\n"
    "child joins), moved to wave 3 together, then SECONDS (30) of play paced as the\n"
    "game paces it, with both players busy. Prints, for each side, the input delay\n"
    "and the round trip, what crossed the network per second of play (the game's\n"
    "inputs and ENet's traffic); after the first second of play (the two settling\n"
    "into step), the frame rate (frames per second of wall time), the frames flipped\n"
    "more than 36 ms after the one before, their causes and the longest gap (and the\n"
    "longest in that first second); the corrections of guessed input (how many a\n"
    "second, the deepest, their cost as a share of the 33 ms frame); and the felt\n"
    "latency: for every new direction (one every 10 frames), from the frame that\n"
    "read the key to the flip of the first frame whose key state holds it. Beside\n"
    "the late frames, the machine's own hitches: how often a third process, doing\n"
    "nothing but waking every 33 ms through the same play, woke more than 3 ms late.\n"
    "\n"
    "With RELAY (the path to tools/net_relay), the joiner reaches the host through it,\n"
    "and every argument after RELAY goes to the relay: `15 40` drops 15 % of the\n"
    "datagrams each way and holds the others back a random 0 to 40 ms in any order;\n"
    "`--delay 100 --jitter 10 --loss 2` is a line of 100 ms one way, +-10 ms, 2 % lost\n"
    "(net_relay --help lists the options). It runs as long as the match does.\n"
    "\n"
    "--lines plays one match at each line of the table (loopback, then through RELAY\n"
    "at 50 ms; 100 ms and 150 ms with 2 % loss and +-10 ms; 200 ms; 300 ms one way),\n"
    "SECONDS each, and ends with a table of these figures for both sides, beside\n"
    "what each line felt like before rollback, and which goals are met. The\n"
    "late-frame goal counts the frames network play made late (a wait for input,\n"
    "a correction, time sync's slowing); the rest are shown beside the machine's.\n"
    "Set SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy to run without a display.\n";

// Why a frame came late: what happened between the flip before and its own.
enum LateCause { kLateWaited, kLateCorrected, kLateSlowed, kLateOther, kLateCauses };
constexpr const char* kLateCauseNames[kLateCauses] = {"waited for input", "corrected", "slowed for time sync",
                                                      "the machine"};

// What one side measured, sent to the process that prints the table.
struct SideFigures {
    bool host = false;
    bool inStep = false;
    int delay = 0;
    double roundTripMs = 0, roundTripP95Ms = 0;  // over the match, from the games' own stamps
    double settlingMs = 0;  // the longest gap between flips in the first second of play
    int intervals = 0;      // the flips after it, each timed from the one before
    double wallMs = 0;      // their sum
    int late = 0;
    int lateBy[kLateCauses] = {};
    double longestMs = 0;
    int felt = 0;  // presses measured
    double feltMedianMs = 0, feltLeastMs = 0, feltMostMs = 0;
    double workMedianMs = 0;  // a frame's own work: its rules, drawing and flip
    double playSeconds = 0;
    uint32_t corrections = 0, framesCorrected = 0;
    int deepestCorrection = 0;
    double correctingMs = 0, correctingWorstMs = 0;
    uint32_t waits = 0;
    double waitedMs = 0, slowedMs = 0;
    // The metronome's, through the same play (the host's figures only).
    int ticks = 0, lateTicks = 0;
    double latestTickMs = 0;
};

double frameRate(const SideFigures& f) { return f.wallMs > 0 ? 1000.0 * f.intervals / f.wallMs : 0; }
double latePercent(const SideFigures& f) { return 100.0 * f.late / std::max(1, f.intervals); }
// The frames network play made late: waiting for input, correcting a guess, slowing for time sync.
double networkLatePercent(const SideFigures& f) {
    const int late = f.lateBy[kLateWaited] + f.lateBy[kLateCorrected] + f.lateBy[kLateSlowed];
    return 100.0 * late / std::max(1, f.intervals);
}
double lateTickPercent(const SideFigures& f) { return 100.0 * f.lateTicks / std::max(1, f.ticks); }

// ---- the machine's own lateness -----------------------------------------------------

// A process that does nothing but wake every 33 ms: how often this machine
// wakes it late is the floor under the games' late frames (two games and the
// relay share it; a hitch of the machine stalls a sleeping game as much as a
// busy one). It counts into memory shared with the process that started it.
struct MetronomeCounts {
    int ticks;
    int late;  // more than kLateMs - kFrameMs after its time
    double latestMs;
};

struct Metronome {
    pid_t pid = 0;
    MetronomeCounts* counts = nullptr;
};

// The metronome's child only sleeps, reads the clock and stores: nothing it
// calls takes a lock the forking process might have held.
[[noreturn]] void tick(MetronomeCounts* counts) {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    constexpr long kTickNs = 1000000000L / 30;
    for (;;) {
        next.tv_nsec += kTickNs;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double lateMs = (now.tv_sec - next.tv_sec) * 1e3 + (now.tv_nsec - next.tv_nsec) / 1e6;
        ++counts->ticks;
        if (lateMs > kLateMs - kFrameMs) ++counts->late;
        counts->latestMs = std::max(counts->latestMs, lateMs);
    }
}

Metronome startMetronome() {
    Metronome m;
    void* shared = mmap(nullptr, sizeof(MetronomeCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return m;
    m.counts = new (shared) MetronomeCounts{};
    m.pid = fork();
    if (m.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        tick(m.counts);
    }
    return m;
}

// Stops it and keeps what it counted in f.
void stopMetronome(Metronome* m, SideFigures* f) {
    if (m->pid > 0) {
        kill(m->pid, SIGKILL);
        waitpid(m->pid, nullptr, 0);
        f->ticks = m->counts->ticks;
        f->lateTicks = m->counts->late;
        f->latestTickMs = m->counts->latestMs;
    }
    if (m->counts) munmap(m->counts, sizeof(MetronomeCounts));
    *m = Metronome{};
}

// A free port for the host, below the range the system hands out to sockets
// bound to port 0: the relay's own sockets, opened after this one closes,
// could otherwise be given the same port before the host takes it.
int freeUdpPort() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = 20000 + static_cast<int>((getpid() * 7919u + attempt * 104729u) % 12000);
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) return port;
    }
    return 0;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The keys one side presses on its own keyboard at a frame: a direction
// (its player's keys) changed every 10 frames, the attack key every 15.
// Returns the direction key pressed now, or -1.
int busyPlayer(int frame, bool host) {
    const int left = host ? keybindDefaults[3] : keybindDefaults[9];
    const int right = host ? keybindDefaults[4] : keybindDefaults[10];
    const int up = host ? keybindDefaults[1] : keybindDefaults[7];
    const int down = host ? keybindDefaults[2] : keybindDefaults[8];
    const int attack = host ? keybindDefaults[5] : keybindDefaults[11];
    const int directions[4] = {left, up, right, down};
    int pressed = -1;
    if (frame % 10 == 0) {
        const int before = directions[(frame / 10 + 3) % 4];
        const int now = directions[(frame / 10) % 4];
        holdKey(before, false);
        pushKeyEvent(before, false);
        holdKey(now, true);
        pushKeyEvent(now, true);
        pressed = now;
    }
    if (frame % 15 == 0) {
        const bool press = (frame / 15) % 2 == 0;
        holdKey(attack, press);
        pushKeyEvent(attack, press);
    }
    return pressed;
}

// What network play added to a gap between two flips, from the network
// figures at each (a correction may run in the spare time between frames)
// and the slowing asked after the first; and the longest of the three.
struct NetShare {
    double addedMs;
    LateCause largest;
};

NetShare netShareOf(const NetStats& before, const NetStats& after, double slowedBeforeMs) {
    const double waited = after.waitedMs - before.waitedMs;
    const double corrected = after.correctingMs - before.correctingMs;
    const LateCause largest = waited >= corrected && waited >= slowedBeforeMs ? kLateWaited
                              : corrected >= slowedBeforeMs                  ? kLateCorrected
                                                                             : kLateSlowed;
    return NetShare{waited + corrected + slowedBeforeMs, largest};
}

// A late gap is network play's doing when what it added is what made it
// late; the machine's when it would have been late without any of it.
LateCause causeOfLate(double gapMs, const NetShare& share) {
    return gapMs - share.addedMs > kLateMs ? kLateOther : share.largest;
}

// The felt latency of every press, the gaps between flips and what network
// play added to each, over the play.
struct Timings {
    std::vector<double> feltMs;
    std::vector<double> gapsMs;
    std::vector<NetShare> shares;  // of each gap
    std::vector<double> workMs;
    int pendingKey = -1;  // a direction read, not yet in a frame's key state
    bool pendingWhileSettling = false;  // read in the first second, not counted
    Clock::time_point readAt;
    Clock::time_point lastFlip;
    bool haveFlip = false;

    void keyRead(int key, Clock::time_point at) {
        if (key < 0) return;
        pendingKey = key;
        pendingWhileSettling = static_cast<int>(gapsMs.size()) < kSettlingGaps;
        readAt = at;
    }
    // After the frame's input is in: whether its key state holds the key.
    bool frameUsesKey() const {
        if (pendingKey < 0) return false;
        int count = 0;
        const Uint8* keys = netKeyState(&count);
        return pendingKey < count && keys[pendingKey];
    }
    void flipped(Clock::time_point at, bool usedKey, const NetShare& share) {
        if (usedKey) {
            if (!pendingWhileSettling) feltMs.push_back(msBetween(readAt, at));
            pendingKey = -1;
        }
        if (haveFlip) {
            gapsMs.push_back(msBetween(lastFlip, at));
            shares.push_back(share);
        }
        lastFlip = at;
        haveFlip = true;
    }
};

void summarize(const Timings& t, SideFigures* f) {
    for (size_t i = 0; i < t.gapsMs.size(); ++i) {
        const double gap = t.gapsMs[i];
        if (i < kSettlingGaps) {
            f->settlingMs = std::max(f->settlingMs, gap);
            continue;
        }
        ++f->intervals;
        f->wallMs += gap;
        f->longestMs = std::max(f->longestMs, gap);
        if (gap > kLateMs) {
            ++f->late;
            ++f->lateBy[causeOfLate(gap, t.shares[i])];
        }
    }
    std::vector<double> felt = t.feltMs;
    std::sort(felt.begin(), felt.end());
    f->felt = static_cast<int>(felt.size());
    if (!felt.empty()) {
        f->feltMedianMs = felt[felt.size() / 2];
        f->feltLeastMs = felt.front();
        f->feltMostMs = felt.back();
    }
    f->workMedianMs = percentile(t.workMs, 0.5);
}


// Plays one side of the match; its figures go to figuresFd too when that is
// not -1.
int play(bool host, int port, int seconds, int figuresFd) {
    char dir[] = "/tmp/vexhollow-bench-net-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    Options options;
    options.screen = ScreenMode::Windowed;
    options.mute = true;
    options.host = host;
    options.noUpnp = true;  // nothing leaves this machine
    options.port = static_cast<uint16_t>(port);
    if (!host) {
        usleep(300 * 1000);  // the host listens first
        options.join = true;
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
    double slowedMs = 0;  // asked after the frame before
    NetStats sinceFlip{};  // as they stood at the flip before
    Timings timings;
    Metronome metronome;  // the host's, over the play after its first second
    const auto start = Clock::now();
    int frame = 1;
    for (; netActive() && frame <= kWaveFrame + playFrames; ++frame) {
        // As the game paces a network frame: from before the wait for the other side.
        const auto frameStart = Clock::now();
        if (host && frame == 5) pushKeyEvent(SDLK_RETURN, true);  // "new game"
        if (host && frame == 6) pushKeyEvent(SDLK_RETURN, false);
        const bool playing = frame > kWaveFrame;
        if (host && frame == kWaveFrame + kSettlingGaps + 1) metronome = startMetronome();
        if (playing) timings.keyRead(busyPlayer(frame, host), frameStart);  // netBeginFrame reads it first thing
        if (!netBeginFrame(&app)) break;
        const auto ranAt = Clock::now();
        const double waitedMs = msBetween(frameStart, ranAt);
        if (playing) {
            longestWaitMs = std::max(longestWaitMs, waitedMs);
            if (waitedMs > kFrameMs) ++heldUp;
        }
        const bool usesKey = playing && timings.frameUsesKey();
        runFrame(&app);
        const auto flippedAt = Clock::now();
        const NetStats atFlip = netStats();
        if (playing) {
            timings.workMs.push_back(msBetween(ranAt, flippedAt));
            timings.flipped(flippedAt, usesKey, netShareOf(sinceFlip, atFlip, slowedMs));
        }
        sinceFlip = atFlip;
        netEndFrame(&app);
        if (frame == kWaveFrame) {
            setWave(&app, 2);
            atWave = netStats();
        }
        clockAdvance(kFrameMs);
        slowedMs = netSlowdownMs();
        // (The game's clock is pinned here, so the pacing reads the wall clock.)
        if (playing) netIdle(std::max(0.0, kFrameMs - msBetween(frameStart, Clock::now())) + slowedMs);
    }
    const double wallS = std::chrono::duration<double>(Clock::now() - start).count();
    SideFigures f;
    stopMetronome(&metronome, &f);
    const NetStats end = netStats();
    // The side that finishes first leaves; the other may see it go in its
    // last few frames, which is no early end.
    const bool stillInStep =
        netActive() || (!end.outOfStep && frame > kWaveFrame + playFrames - kMaxGuessedFrames - kNetMaxDelay);
    // A match that ended early is measured over the play it had, if any.
    const uint32_t played = end.frames > atWave.frames ? end.frames - atWave.frames : 0;
    const double playS = played * kFrameMs / 1000.0;
    const std::string how = stillInStep      ? "in step"
                            : end.outOfStep ? "NOT IN STEP (the digests differed)"
                                            : "ENDED EARLY (" + end.endedWhy + ")";
    if (host)
        printf("round trip %.0f ms (median of the match; 95 %% within %.0f ms), input delay %d frame%s\n",
               end.roundTripMs, end.roundTripP95Ms, end.delay, end.delay == 1 ? "" : "s");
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
    f.host = host;
    f.inStep = stillInStep;
    f.delay = end.delay;
    f.roundTripMs = end.roundTripMs;
    f.roundTripP95Ms = end.roundTripP95Ms;
    f.playSeconds = playS;
    f.corrections = end.corrections - atWave.corrections;
    f.framesCorrected = end.framesCorrected - atWave.framesCorrected;
    f.deepestCorrection = end.deepestCorrection;
    f.correctingMs = end.correctingMs - atWave.correctingMs;
    f.correctingWorstMs = end.correctingWorstMs;
    f.waits = end.waits - atWave.waits;
    f.waitedMs = end.waitedMs - atWave.waitedMs;
    f.slowedMs = end.slowedMs - atWave.slowedMs;
    summarize(timings, &f);
    printf("%-7s  after the first second: frame rate %.1f a second of wall time, flipped more than %.0f ms after the "
           "one before: %d of %d (%.1f %%), longest gap %.0f ms (in the first second %.0f ms); felt latency (key read to "
           "the flip that shows it) median %.0f ms, %.0f to %.0f ms over %d presses\n",
           side, frameRate(f), kLateMs, f.late, f.intervals, latePercent(f), f.longestMs, f.settlingMs, f.feltMedianMs, f.feltLeastMs, f.feltMostMs,
           f.felt);
    std::string causes;
    for (int c = 0; c < kLateCauses; ++c)
        if (f.lateBy[c]) causes += std::string(causes.empty() ? "" : ", ") + kLateCauseNames[c] + " " + std::to_string(f.lateBy[c]);
    if (!causes.empty()) printf("%-7s  late frames by cause: %s\n", side, causes.c_str());
    if (f.ticks > 0)
        printf("the machine: a process doing nothing but waking every 33 ms woke more than %.0f ms late on %d of %d "
               "ticks (%.1f %%), at worst %.0f ms late\n",
               kLateMs - kFrameMs, f.lateTicks, f.ticks, lateTickPercent(f), f.latestTickMs);
    printf("%-7s  corrections of the guessed input: %u (%.1f a second), %u frames run again, the deepest %d; "
           "each cost %.2f ms on average, %.2f ms at worst (%.0f %% of the frame); waited %u times, %.0f ms in all; "
           "slowed %.0f ms in all for time sync; a frame's own work %.1f ms (median)\n",
           side, f.corrections, playS > 0 ? f.corrections / playS : 0.0, f.framesCorrected, f.deepestCorrection,
           f.corrections ? f.correctingMs / f.corrections : 0.0, f.correctingWorstMs,
           100.0 * f.correctingWorstMs / kFrameMs, f.waits, f.waitedMs, f.slowedMs, f.workMedianMs);
    fflush(stdout);
    if (figuresFd >= 0 && write(figuresFd, &f, sizeof f) != static_cast<ssize_t>(sizeof f)) perror("bench_net");
    netFinish();
    std::filesystem::current_path("/");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return stillInStep ? 0 : 1;
}

// Starts net_relay in front of the host's port with `relayArgs`, and no time
// limit of its own: it lasts as long as the match, ended by stopRelay (or by
// this program's end). Returns the port the joiner should use, or 0; *said
// is where the relay's last lines come.
int startRelay(const char* relay, int hostPort, const std::vector<std::string>& relayArgs, pid_t* pid, FILE** said) {
    int out[2];
    if (pipe(out) != 0) return 0;
    fflush(stdout);
    *pid = fork();
    if (*pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        std::vector<std::string> args = {relay, std::to_string(hostPort)};
        args.insert(args.end(), relayArgs.begin(), relayArgs.end());
        args.push_back("--seconds");
        args.push_back("0");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(relay, argv.data());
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
    char line[256];
    while (said && fgets(line, sizeof line, said)) printf("%s", line);
    if (said) fclose(said);
    waitpid(pid, nullptr, 0);
}

std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

// One match, directly or through the relay (when `relay` is not null); both
// sides' figures go to figuresFd too when it is not -1. Returns the exit status.
int runMatch(int seconds, const char* relay, const std::vector<std::string>& relayArgs, int figuresFd) {
    const int port = freeUdpPort();
    if (port == 0) {
        fprintf(stderr, "bench_net: no free UDP port for the host\n");
        return 1;
    }
    int joinPort = port;
    pid_t relayPid = 0;
    FILE* relaySaid = nullptr;
    if (relay) {
        joinPort = startRelay(relay, port, relayArgs, &relayPid, &relaySaid);
        if (joinPort == 0) {
            fprintf(stderr, "bench_net: %s did not start\n", relay);
            return 1;
        }
        printf("Network play, two games through net_relay %s, %d s of wave 3 (figures per second of play)\n",
               joined(relayArgs).c_str(), seconds);
    } else {
        printf("Network play, two games on loopback, %d s of wave 3 (figures per second of play)\n", seconds);
    }
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(play(false, joinPort, seconds, figuresFd));
    const int hostStatus = play(true, port, seconds, figuresFd);
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
    if (relayPid > 0) stopRelay(relayPid, relaySaid);
    fflush(stdout);
    return hostStatus == 0 && WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0 ? 0 : 1;
}

// ---- the table of lines ----------------------------------------------------------------

struct LineRow {
    const char* name;
    std::vector<std::string> relayArgs;  // none: loopback, no relay
    // Before rollback (each side waited for the other's input, 2 to 4 frames
    // of delay), measured the same way through the same relay.
    const char* feltBefore;
    const char* rateBefore;
    // The goals: felt latency at most a frame above loopback's (loopback's
    // own: a frame and the frame's work); at most 0.5 % of frames late;
    // at least this frame rate (0: no such goal).
    bool feltGoal;
    bool lateGoal;
    double leastRate;
};

const std::vector<LineRow>& tableLines() {
    static const std::vector<LineRow> lines = {
        {"loopback", {}, "68 ms", "30", true, true, 0},
        {"50 ms", {"--delay", "50"}, "101–117 ms", "30", true, true, 0},
        {"100 ms, 2 % loss, ±10 ms",
         {"--delay", "100", "--loss", "2", "--jitter", "10"},
         "134–149 ms, a 40–55 ms hitch every few seconds",
         "30",
         true,
         true,
         0},
        {"150 ms, 2 % loss, ±10 ms",
         {"--delay", "150", "--loss", "2", "--jitter", "10"},
         "153–155 ms, 4–5 % of frames late",
         "29.4–29.6",
         true,
         true,
         0},
        {"200 ms, 2 % loss", {"--delay", "200", "--loss", "2"}, "203 ms (no loss), a 95 ms freeze every 10 frames", "24.5", false,
         true, 0},
        {"300 ms", {"--delay", "300"}, "304 ms", "16.5", false, false, 28},
    };
    return lines;
}

// "host / joiner", each side's figure as `cell` writes it.
template <typename Cell>
std::string bothSides(const SideFigures sides[2], Cell cell) {
    std::string s;
    for (int i = 0; i < 2; ++i) {
        char text[96];
        if (sides[i].intervals == 0)
            snprintf(text, sizeof text, "—");
        else
            cell(sides[i], text, sizeof text);
        s += (i ? " / " : "") + std::string(text) + (sides[i].inStep ? "" : " (ended early)");
    }
    return s;
}

struct Row {
    const LineRow* line;
    SideFigures sides[2];  // the host's, the joiner's
    int status;
};

// Each goal of the table, met or missed, on both sides; returns how many were missed.
int sayGoals(const std::vector<Row>& rows) {
    int missed = 0;
    auto say = [&missed](bool met, const std::string& what) {
        printf("  %s  %s\n", met ? "met   " : "MISSED", what.c_str());
        if (!met) ++missed;
    };
    const SideFigures* loop = rows.empty() ? nullptr : rows[0].sides;
    printf("\nGoals:\n");
    for (const Row& row : rows) {
        const SideFigures* s = row.sides;
        const bool measured = s[0].intervals > 0 && s[1].intervals > 0 && s[0].inStep && s[1].inStep;
        char text[256];
        if (!measured) {
            say(false, std::string(row.line->name) + ": the match did not play through");
            continue;
        }
        if (row.line->feltGoal && loop) {
            const bool isLoopback = &row == &rows[0];
            for (int i = 0; i < 2; ++i) {
                const double most =
                    kFrameMs + kFeltSlackMs + (isLoopback ? s[i].workMedianMs : loop[i].feltMedianMs);
                snprintf(text, sizeof text, "%s, %s: felt %.0f ms, at most %s (%.0f ms)", row.line->name,
                         i ? "joiner" : "host", s[i].feltMedianMs,
                         isLoopback ? "a frame and the frame's work" : "a frame above loopback's", most);
                say(s[i].feltMedianMs <= most, text);
            }
        }
        if (row.line->lateGoal) {
            snprintf(text, sizeof text,
                     "%s: frames network play made late %.1f %% / %.1f %%, at most 0.5 %% (late in all %.1f %% / "
                     "%.1f %%; the machine woke a process late on %.1f %% of its ticks)",
                     row.line->name, networkLatePercent(s[0]), networkLatePercent(s[1]), latePercent(s[0]),
                     latePercent(s[1]), lateTickPercent(s[0]));
            say(networkLatePercent(s[0]) <= 0.5 && networkLatePercent(s[1]) <= 0.5, text);
        }
        if (row.line->leastRate > 0) {
            snprintf(text, sizeof text, "%s: %.1f / %.1f frames a second, at least %.0f", row.line->name,
                     frameRate(s[0]), frameRate(s[1]), row.line->leastRate);
            say(std::min(frameRate(s[0]), frameRate(s[1])) >= row.line->leastRate, text);
        }
    }
    return missed;
}

int runLines(int seconds, const char* relay) {
    std::vector<Row> rows;
    for (const LineRow& line : tableLines()) {
        int figures[2];
        if (pipe2(figures, O_CLOEXEC) != 0) return 1;  // not the relay's to keep open
        fflush(stdout);
        const pid_t match = fork();
        if (match == 0) {
            close(figures[0]);
            _exit(runMatch(seconds, line.relayArgs.empty() ? nullptr : relay, line.relayArgs, figures[1]));
        }
        close(figures[1]);
        Row row{&line, {}, 1};
        SideFigures f;
        while (read(figures[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f)) row.sides[f.host ? 0 : 1] = f;
        close(figures[0]);
        int status = 0;
        waitpid(match, &status, 0);
        row.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        rows.push_back(row);
        printf("\n");
    }
    printf("Network play, one match per line (loopback, then through net_relay), %d s of busy play at wave 3 each,\n"
           "beside what the same line felt like before rollback. Each cell of today's figures is the host's / the\n"
           "joiner's. Frame rate and late frames (flipped more than %.0f ms after the frame before) leave out the\n"
           "first second of play, when the two settle into step; beside them, the machine: how often a process\n"
           "doing nothing but waking every 33 ms woke more than 3 ms late through the same play.\n"
           "Felt: from the frame that read a new direction key to the flip of the first frame that holds it, on the\n"
           "pressing side: the median, and the least to the most. Corrections: a guess of the other player's input\n"
           "put right, a second; the deepest, in frames; the costliest, as a share of the 33 ms frame.\n\n",
           seconds, kLateMs);
    printf("| one way | felt before | frame rate before | input delay (round trip, median) | felt now | frame rate now "
           "| late frames (longest gap) | the machine | corrections a second, deepest, costliest |\n"
           "|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    for (const Row& row : rows) {
        const SideFigures& host = row.sides[0];
        char delay[64];
        snprintf(delay, sizeof delay, "%d frame%s, %d ms (%.0f ms)", host.delay, host.delay == 1 ? "" : "s",
                 host.delay * kFrameMs, host.roundTripMs);
        const std::string rate = bothSides(row.sides, [](const SideFigures& f, char* t, size_t n) {
            snprintf(t, n, "%.1f", frameRate(f));
        });
        const std::string late = bothSides(row.sides, [](const SideFigures& f, char* t, size_t n) {
            snprintf(t, n, "%.1f %% (%.0f ms)", latePercent(f), f.longestMs);
        });
        const std::string felt = bothSides(row.sides, [](const SideFigures& f, char* t, size_t n) {
            snprintf(t, n, "%.0f (%.0f–%.0f) ms", f.feltMedianMs, f.feltLeastMs, f.feltMostMs);
        });
        const std::string corrections = bothSides(row.sides, [](const SideFigures& f, char* t, size_t n) {
            snprintf(t, n, "%.1f, %d, %.0f %%", f.playSeconds > 0 ? f.corrections / f.playSeconds : 0.0,
                     f.deepestCorrection, 100.0 * f.correctingWorstMs / kFrameMs);
        });
        char machine[32] = "—";
        if (host.ticks > 0) snprintf(machine, sizeof machine, "%.1f %%", lateTickPercent(host));
        printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.line->name, row.line->feltBefore,
               row.line->rateBefore, host.intervals ? delay : "—", felt.c_str(), rate.c_str(), late.c_str(), machine,
               corrections.c_str());
        if (row.status != 0) ++failures;
    }
    const int missed = sayGoals(rows);
    printf("%d goal%s missed\n", missed, missed == 1 ? "" : "s");
    fflush(stdout);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1 && strcmp(argv[1], "--lines") == 0) {
        const int seconds = argc > 2 ? atoi(argv[2]) : 0;
        if (argc != 4 || seconds <= 0) {
            fputs(kUsage, stderr);
            return 2;
        }
        return runLines(seconds, argv[3]);
    }
    const int seconds = argc > 1 ? atoi(argv[1]) : 30;
    if (seconds <= 0) {
        fputs(kUsage, stderr);
        return 2;
    }
    const char* relay = argc > 2 ? argv[2] : nullptr;
    const std::vector<std::string> relayArgs(argv + std::min(argc, 3), argv + argc);
    return runMatch(seconds, relay, relayArgs, -1);
}
