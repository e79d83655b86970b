// The computer players' league: seeded matches for each pairing that matters,
// played headless by the game itself (`vexhollow --computer ... --headless`),
// two at a time (one per core), and one row of results per pairing.
//
//   tools/league PATH-TO-VEXHOLLOW [MATCHES] [FRAMES]
//
// MATCHES per pairing (default: LEAGUE_MATCHES, else 20), each at most FRAMES
// frames (default 9000, five minutes). Match i of every pairing uses seed
// 1000 + i; in a head-to-head pairing the two sides change seats from one
// match to the next, so neither keeps the nearer home. A partner's win counts
// for its pair; a draw is the idol destroyed; undecided is neither by the end.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Side {
    const char* role;   // "rival", "partner", or nullptr for an idle seat
    const char* skill;
};

struct Pairing {
    const char* name;
    Side a;
    Side b;
    bool team;  // a and b play together: a's win and b's win are the pair's
};

const Pairing kPairings[] = {
    {"hard rival vs idle", {"rival", "hard"}, {nullptr, nullptr}, false},
    {"normal rival vs idle", {"rival", "normal"}, {nullptr, nullptr}, false},
    {"hard vs easy", {"rival", "hard"}, {"rival", "easy"}, false},
    {"hard vs normal", {"rival", "hard"}, {"rival", "normal"}, false},
    {"normal vs easy", {"rival", "normal"}, {"rival", "easy"}, false},
    {"hard vs hard", {"rival", "hard"}, {"rival", "hard"}, false},
    {"easy rival + easy partner", {"rival", "easy"}, {"partner", "easy"}, true},
    {"normal rival + normal partner", {"rival", "normal"}, {"partner", "normal"}, true},
    {"hard rival + hard partner", {"rival", "hard"}, {"partner", "hard"}, true},
};

struct Job {
    int pairing;
    int match;
    bool swapped;  // side a sits in seat 2
    std::string command;
};

struct Result {
    bool ok = false;
    int frames = 0;
    int winner = 0;  // seat
    bool idolAlive = true;
    int kills[2] = {0, 0};
    int downs[2] = {0, 0};
};

std::string commandFor(const std::string& game, const Pairing& p, bool swapped, int seed, int frames) {
    const Side seat1 = swapped ? p.b : p.a;
    const Side seat2 = swapped ? p.a : p.b;
    std::string cmd = game + " --headless --seed " + std::to_string(seed) + " --frames " + std::to_string(frames);
    if (seat1.role && seat2.role) {
        cmd += std::string(" --computer both --role ") + seat1.role + "," + seat2.role + " --skill " + seat1.skill +
               "," + seat2.skill;
    } else {
        const Side& s = seat1.role ? seat1 : seat2;
        cmd += std::string(" --computer ") + (seat1.role ? "1" : "2") + " --role " + s.role + " --skill " + s.skill;
    }
    return cmd + " 2>/dev/null";
}

Result run(const std::string& command) {
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char line[512] = {};
    char digest[32] = {}, idol[16] = {};
    while (fgets(line, sizeof line, pipe)) {
        if (sscanf(line, "frames %d digest %31s winner %d idol %15s kills %d %d downs %d %d", &r.frames, digest,
                   &r.winner, idol, &r.kills[0], &r.kills[1], &r.downs[0], &r.downs[1]) == 8) {
            r.ok = true;
            r.idolAlive = strcmp(idol, "alive") == 0;
        }
    }
    if (pclose(pipe) != 0) r.ok = false;
    return r;
}

int median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PATH-TO-VEXHOLLOW [MATCHES] [FRAMES]\n", argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    const char* env = getenv("LEAGUE_MATCHES");
    int matches = argc > 2 ? atoi(argv[2]) : env ? atoi(env) : 20;
    if (matches <= 0) matches = 20;
    const int frames = argc > 3 ? atoi(argv[3]) : 9000;
    const char* only = getenv("LEAGUE_ONLY");  // a pairing's name holds this text: play only those

    std::vector<Job> jobs;
    const int pairingCount = static_cast<int>(sizeof kPairings / sizeof kPairings[0]);
    for (int p = 0; p < pairingCount; ++p) {
        if (only && *only && !strstr(kPairings[p].name, only)) continue;
        for (int m = 0; m < matches; ++m) {
            // Head to head, the sides change seats every match; a pair keeps its seats.
            const bool swapped = !kPairings[p].team && kPairings[p].b.role && (m % 2 == 1);
            jobs.push_back({p, m, swapped, commandFor(game, kPairings[p], swapped, 1000 + m, frames)});
        }
    }
    std::vector<Result> results(jobs.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) results[i] = run(jobs[i].command);
    };
    std::thread one(worker), two(worker);
    one.join();
    two.join();

    printf("%-30s %6s %6s %6s %6s %6s %11s %11s %8s\n", "pairing (a vs b)", "a wins", "b wins", "draws", "undec",
           "failed", "kills a/b", "downs a/b", "median");
    for (int p = 0; p < pairingCount; ++p) {
        int wins[2] = {0, 0}, draws = 0, undecided = 0, failed = 0, played = 0;
        long kills[2] = {0, 0}, downs[2] = {0, 0};
        std::vector<int> lengths;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (jobs[i].pairing != p) continue;
            const Result& r = results[i];
            if (!r.ok) {
                ++failed;
                continue;
            }
            ++played;
            const int seatOfA = jobs[i].swapped ? 1 : 0;  // index of side a's seat
            for (int s = 0; s < 2; ++s) {
                kills[s] += r.kills[s == 0 ? seatOfA : 1 - seatOfA];
                downs[s] += r.downs[s == 0 ? seatOfA : 1 - seatOfA];
            }
            if (r.winner) {
                const int side = (r.winner - 1) == seatOfA ? 0 : 1;
                ++wins[kPairings[p].team ? 0 : side];
                lengths.push_back(r.frames);
            } else if (!r.idolAlive) {
                ++draws;
                lengths.push_back(r.frames);
            } else {
                ++undecided;
            }
        }
        if (played + failed == 0) continue;
        char k[32], d[32];
        snprintf(k, sizeof k, "%ld/%ld", kills[0], kills[1]);
        snprintf(d, sizeof d, "%ld/%ld", downs[0], downs[1]);
        printf("%-30s %6d %6d %6d %6d %6d %11s %11s %8d\n", kPairings[p].name, wins[0], wins[1], draws, undecided,
               failed, k, d, median(lengths));
    }
    printf("(%d matches per pairing, at most %d frames each; a team's wins are under a; median frames to the end of the "
           "decided matches)\n",
           matches, frames);
    return 0;
}
