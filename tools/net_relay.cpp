// A lossy relay for testing network play: listens on a UDP port of 127.0.0.1,
// forwards every datagram between the first address that writes to it (the
// joiner) and the host's port, and on the way drops some and holds others
// back, as a bad line would. ENet must make the match come out the same.
//
//   net_relay HOST_PORT [DROP_PERCENT [MAX_DELAY_MS [SECONDS]]]
//
// Each datagram, in either direction, is dropped with DROP_PERCENT (10) %
// chance; each one that passes is held back a random time from 0 to
// MAX_DELAY_MS (40) ms, drawn evenly and on its own, so datagrams may
// overtake one another and a round trip gains from 0 to twice MAX_DELAY_MS
// (MAX_DELAY_MS on average).
//
// Prints "relay on UDP port N" once listening, and ends after SECONDS (60;
// 0: until stopped), or on SIGTERM or SIGINT, saying how many datagrams it
// passed and dropped. The losses come from a fixed seed, so a run can be
// repeated.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stopAsked = 0;
void askStop(int) { stopAsked = 1; }

struct Held {
    Clock::time_point due;
    bool toHost;
    std::string bytes;
};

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: net_relay HOST_PORT [DROP_PERCENT [MAX_DELAY_MS [SECONDS]]]\n");
        return 2;
    }
    const int hostPort = atoi(argv[1]);
    const int dropPercent = argc > 2 ? atoi(argv[2]) : 10;
    const int maxDelayMs = argc > 3 ? atoi(argv[3]) : 40;
    const int seconds = argc > 4 ? atoi(argv[4]) : 60;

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

    std::mt19937 random(17);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> delay(0, maxDelayMs);
    std::deque<Held> held;
    unsigned long passed = 0, dropped = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    signal(SIGTERM, askStop);
    signal(SIGINT, askStop);
    char buffer[65536];
    while (!stopAsked && (seconds == 0 || Clock::now() < end)) {
        pollfd fds[2] = {{joinerSide, POLLIN, 0}, {hostSide, POLLIN, 0}};
        poll(fds, 2, 2);
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            const bool toHost = i == 0;
            if (toHost && !haveJoiner) {
                joiner = from;
                haveJoiner = true;
            }
            if (percent(random) < dropPercent) {
                ++dropped;
                continue;
            }
            // Held back by a random time; datagrams may overtake each other.
            held.push_back(Held{Clock::now() + std::chrono::milliseconds(delay(random)), toHost,
                                std::string(buffer, static_cast<size_t>(n))});
        }
        const auto now = Clock::now();
        for (auto it = held.begin(); it != held.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            if (it->toHost)
                sendto(hostSide, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<sockaddr*>(&host), sizeof host);
            else if (haveJoiner)
                sendto(joinerSide, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<sockaddr*>(&joiner),
                       sizeof joiner);
            ++passed;
            it = held.erase(it);
        }
    }
    printf("relay: passed %lu datagrams, dropped %lu (%.1f %%)\n", passed, dropped,
           passed + dropped ? 100.0 * dropped / (passed + dropped) : 0.0);
    return 0;
}
