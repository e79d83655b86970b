// A simulated line for testing and measuring network play: listens on a UDP
// port of 127.0.0.1 and forwards every datagram between the first address
// that writes to it (the joiner) and the host's port, and on the way delays,
// jitters and drops them as a real line would. ENet must make the match come
// out the same. kUsage below says how to call it (also --help).
//
// Every draw comes from a fixed seed, one generator for each direction, so the
// Nth datagram each way always meets the same fate and a run can be repeated.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <random>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: net_relay HOST_PORT [DROP_PERCENT [MAX_DELAY_MS [SECONDS]]] [OPTION...]\n"
    "Listens on a UDP port of 127.0.0.1 and passes datagrams between the first address\n"
    "that writes to it (the joiner) and 127.0.0.1:HOST_PORT (the host), as a line\n"
    "with this delay, jitter and loss would. Prints \"relay on UDP port N\" once\n"
    "listening; at the end, how many datagrams it passed and dropped and how long\n"
    "it held them.\n"
    "\n"
    "The line (each direction on its own):\n"
    "  --delay MS       fixed one-way delay, both directions (0)\n"
    "  --to-host MS     the one-way delay from the joiner to the host only\n"
    "  --to-joiner MS   the one-way delay from the host to the joiner only\n"
    "  --jitter MS      each datagram's delay is the fixed one plus a random amount\n"
    "                   from -MS to +MS, drawn evenly for every datagram (0; the\n"
    "                   delay never goes below 0)\n"
    "  --loss PERCENT   each datagram is dropped with this chance (0; may be a\n"
    "                   fraction, 0.5)\n"
    "  --reorder        a datagram whose jitter is smaller may overtake the one sent\n"
    "                   before it; without it each datagram waits until the one\n"
    "                   before it in its direction has gone, as on a line that keeps\n"
    "                   order (so a late one holds up those behind it)\n"
    "  --seed N         the seed of the draws (17)\n"
    "  --seconds N      ends after N seconds (60; 0: until stopped)\n"
    "\n"
    "DROP_PERCENT and MAX_DELAY_MS are the shorter way to say a bad line: each\n"
    "datagram is dropped with DROP_PERCENT % chance and the others are held back a\n"
    "random 0 to MAX_DELAY_MS ms, overtaking allowed (the same as --loss DROP\n"
    "--delay MAX/2 --jitter MAX/2 --reorder). With neither these nor an option of\n"
    "the line, the line is that of `10 40`. SECONDS is --seconds.\n"
    "It ends after its time, or on SIGTERM or SIGINT.\n";

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

volatile sig_atomic_t stopAsked = 0;
void askStop(int) { stopAsked = 1; }

struct Line {
    double toHostMs = 0;
    double toJoinerMs = 0;
    double jitterMs = 0;
    double lossPercent = 0;
    bool reorder = false;
    unsigned seed = 17;
    int seconds = 60;
};

struct Held {
    Clock::time_point arrived, due;
    std::string bytes;
};

// One direction of the line: its draws, the datagrams on their way, and what
// it did.
struct Direction {
    std::mt19937 random;
    std::deque<Held> held;
    Clock::time_point lastDue;  // when the newest datagram on its way is due
    unsigned long passed = 0, dropped = 0;
    double heldMsTotal = 0, heldMsMost = 0;
};

bool readNumber(const char* text, double* out) {
    char* end = nullptr;
    const double v = strtod(text, &end);
    if (end == text || *end != '\0' || v < 0) return false;
    *out = v;
    return true;
}

// The shorter way: dropped with DROP %, held back 0 to MAX ms, in any order.
void badLine(Line* line, double dropPercent, double maxDelayMs) {
    line->lossPercent = dropPercent;
    line->toHostMs = line->toJoinerMs = line->jitterMs = maxDelayMs / 2;
    line->reorder = true;
}

// Reads the command line into *line and *hostPort; false (having said why) when
// it does not make sense. The positional line comes first and the options
// refine it, whatever their order.
bool parseArguments(int argc, char** argv, Line* line, int* hostPort) {
    std::string positional[4];
    int positionals = 0;
    // Each option of the line as given, or -1.
    double delay = -1, toHost = -1, toJoiner = -1, jitter = -1, loss = -1, seconds = -1;
    bool reorder = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            if (positionals == 4) {
                fprintf(stderr, "net_relay: one argument too many: %s\n", a.c_str());
                return false;
            }
            positional[positionals++] = a;
            continue;
        }
        if (a == "--reorder") {
            reorder = true;
            continue;
        }
        double* into = a == "--delay"       ? &delay
                       : a == "--to-host"   ? &toHost
                       : a == "--to-joiner" ? &toJoiner
                       : a == "--jitter"    ? &jitter
                       : a == "--loss"      ? &loss
                       : a == "--seconds"   ? &seconds
                                            : nullptr;
        double seed = 0;
        if (a == "--seed") into = &seed;
        if (!into) {
            fprintf(stderr, "net_relay: no option %s (--help lists them)\n", a.c_str());
            return false;
        }
        if (i + 1 >= argc || !readNumber(argv[i + 1], into)) {
            fprintf(stderr, "net_relay: %s needs a number of 0 or more after it\n", a.c_str());
            return false;
        }
        if (into == &seed) line->seed = static_cast<unsigned>(seed);
        ++i;
    }
    if (positionals == 0) {
        fputs(kUsage, stderr);
        return false;
    }
    *hostPort = atoi(positional[0].c_str());
    double drop = 10, maxDelay = 40;
    if ((positionals > 1 && !readNumber(positional[1].c_str(), &drop)) ||
        (positionals > 2 && !readNumber(positional[2].c_str(), &maxDelay))) {
        fprintf(stderr, "net_relay: DROP_PERCENT and MAX_DELAY_MS are numbers of 0 or more\n");
        return false;
    }
    if (positionals > 3) line->seconds = atoi(positional[3].c_str());
    const bool lineOption = reorder || delay >= 0 || toHost >= 0 || toJoiner >= 0 || jitter >= 0 || loss >= 0;
    if (positionals > 1 || !lineOption) badLine(line, drop, maxDelay);
    if (delay >= 0) line->toHostMs = line->toJoinerMs = delay;
    if (toHost >= 0) line->toHostMs = toHost;
    if (toJoiner >= 0) line->toJoinerMs = toJoiner;
    if (jitter >= 0) line->jitterMs = jitter;
    if (loss >= 0) line->lossPercent = loss;
    if (reorder) line->reorder = true;
    if (seconds >= 0) line->seconds = static_cast<int>(seconds);
    if (*hostPort <= 0 || *hostPort > 65535 || line->lossPercent > 100 || line->seconds < 0) {
        fprintf(stderr, "net_relay: HOST_PORT is 1 to 65535, the loss at most 100 %%, the seconds 0 or more\n");
        return false;
    }
    return true;
}

int openSocket(sockaddr_in* bound) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        perror("net_relay: socket");
        exit(1);
    }
    socklen_t len = sizeof *bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(bound), &len);
    return fd;
}

// A datagram enters the line: dropped, or put on its way with its delay.
void enter(Direction* d, const Line& line, double baseMs, const char* bytes, size_t size) {
    // Both draws are made for every datagram, so each one's fate depends only
    // on its place in its direction.
    const double loss = std::uniform_real_distribution<double>(0, 100)(d->random);
    const double jitter = std::uniform_real_distribution<double>(-line.jitterMs, line.jitterMs)(d->random);
    if (loss < line.lossPercent) {
        ++d->dropped;
        return;
    }
    const auto now = Clock::now();
    auto due = now + std::chrono::duration_cast<Clock::duration>(Ms(std::max(0.0, baseMs + jitter)));
    if (!line.reorder) due = std::max(due, d->lastDue);
    d->lastDue = std::max(d->lastDue, due);
    d->held.push_back(Held{now, due, std::string(bytes, size)});
}

// Sends what is due; returns when the next datagram is due (or `latest`).
Clock::time_point deliver(Direction* d, int fd, const sockaddr_in* to, Clock::time_point latest) {
    const auto now = Clock::now();
    Clock::time_point next = latest;
    for (auto it = d->held.begin(); it != d->held.end();) {
        if (it->due > now) {
            next = std::min(next, it->due);
            ++it;
            continue;
        }
        if (to) sendto(fd, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(to), sizeof *to);
        const double heldMs = Ms(now - it->arrived).count();
        d->heldMsTotal += heldMs;
        d->heldMsMost = std::max(d->heldMsMost, heldMs);
        ++d->passed;
        it = d->held.erase(it);
    }
    return next;
}

void report(const char* name, const Direction& d) {
    const unsigned long all = d.passed + d.dropped;
    printf("relay: %s passed %lu, dropped %lu (%.1f %%), held %.1f ms on average, at most %.1f ms\n", name, d.passed,
           d.dropped, all ? 100.0 * d.dropped / all : 0.0, d.passed ? d.heldMsTotal / d.passed : 0.0, d.heldMsMost);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
    Line line;
    int hostPort = 0;
    if (!parseArguments(argc, argv, &line, &hostPort)) return 2;

    sockaddr_in front{}, back{};
    const int joinerSide = openSocket(&front);  // the joiner writes here
    const int hostSide = openSocket(&back);     // and the host sees this one address
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    host.sin_port = htons(static_cast<uint16_t>(hostPort));
    sockaddr_in joiner{};
    bool haveJoiner = false;

    printf("relay on UDP port %u\n", ntohs(front.sin_port));
    fflush(stdout);

    Direction toHost, toJoiner;
    toHost.random.seed(line.seed);
    toJoiner.random.seed(line.seed + 1);
    const auto end = Clock::now() + std::chrono::seconds(line.seconds);
    signal(SIGTERM, askStop);
    signal(SIGINT, askStop);
    char buffer[65536];
    Clock::time_point nextDue = Clock::now();
    while (!stopAsked && (line.seconds == 0 || Clock::now() < end)) {
        // Sleeps until a datagram comes or the next one held is due, to the
        // microsecond (poll's milliseconds would add up to one to every delay).
        const auto wait = std::min(std::chrono::duration_cast<std::chrono::microseconds>(nextDue - Clock::now()),
                                   std::chrono::microseconds(50000));
        const long waitUs = std::max<long>(0, wait.count());
        timespec timeout{waitUs / 1000000, (waitUs % 1000000) * 1000};
        pollfd fds[2] = {{joinerSide, POLLIN, 0}, {hostSide, POLLIN, 0}};
        ppoll(fds, 2, &timeout, nullptr);
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            if (i == 0) {
                if (!haveJoiner) {
                    joiner = from;
                    haveJoiner = true;
                }
                enter(&toHost, line, line.toHostMs, buffer, static_cast<size_t>(n));
            } else {
                enter(&toJoiner, line, line.toJoinerMs, buffer, static_cast<size_t>(n));
            }
        }
        const auto latest = Clock::now() + std::chrono::milliseconds(50);
        nextDue = std::min(deliver(&toHost, hostSide, &host, latest),
                           deliver(&toJoiner, joinerSide, haveJoiner ? &joiner : nullptr, latest));
    }
    const unsigned long passed = toHost.passed + toJoiner.passed, dropped = toHost.dropped + toJoiner.dropped;
    printf("relay: passed %lu datagrams, dropped %lu (%.1f %%)\n", passed, dropped,
           passed + dropped ? 100.0 * dropped / (passed + dropped) : 0.0);
    report("to the host:  ", toHost);
    report("to the joiner:", toJoiner);
    return 0;
}
