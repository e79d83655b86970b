// The computer players' league: seeded matches for each pairing that matters,
// played headless by the game itself (`vexhollow --computer ... --headless`),
// two at a time (one per core), and one row of results per pairing.
//
//   tools/league PATH-TO-VEXHOLLOW [MATCHES] [FRAMES]
//
// MATCHES per pairing (default: LEAGUE_MATCHES, else 20), each at most FRAMES
// frames (default 9000, five minutes). Match i of every pairing uses seed
// 1000 + i (LEAGUE_SEED moves the first); in a head-to-head pairing of two
// computers the two sides change seats from one match to the next, so neither
// keeps the nearer home, while a row with a person's stand-in (novice) or an
// idle seat keeps the seats a person playing alone has. A partner's win counts
// for its pair, whichever seat carried; a draw is the idol destroyed;
// undecided is neither by the end. Each row ends with its goal and whether
// the run met it.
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

// What a pairing should show; checked and printed beside its row.
enum class Goal {
    None,       // shown for comparison only
    AWins,      // side a wins at least `percent` of the matches (a pair: either seat)
    BWins,      // side b wins at least `percent`
    AOverB,     // side a wins more matches than side b
};

struct Pairing {
    const char* name;
    Side a;
    Side b;
    bool team;        // a and b play together: a's win and b's win are the pair's
    bool fixedSeats;  // a keeps seat 1 (the person's seat when one plays alone)
    Goal goal;
    int percent;
};

constexpr Side kIdle = {nullptr, nullptr};

// The rows "player 1 / player 2" are the seats as a person playing alone has
// them: the person (novice or idle) is player 1, the computer player 2.
const Pairing kPairings[] = {
    {"novice / hard partner", {"rival", "novice"}, {"partner", "hard"}, true, true, Goal::AWins, 60},
    {"idle / hard partner", kIdle, {"partner", "hard"}, true, true, Goal::AWins, 40},
    {"novice / normal partner", {"rival", "novice"}, {"partner", "normal"}, true, true, Goal::AWins, 35},
    {"idle / hard rival", kIdle, {"rival", "hard"}, false, true, Goal::None, 0},
    {"idle / normal rival", kIdle, {"rival", "normal"}, false, true, Goal::BWins, 40},
    {"idle / easy rival", kIdle, {"rival", "easy"}, false, true, Goal::BWins, 10},
    {"novice / easy rival", {"rival", "novice"}, {"rival", "easy"}, false, true, Goal::AWins, 30},
    {"hard vs easy", {"rival", "hard"}, {"rival", "easy"}, false, false, Goal::AOverB, 0},
    {"hard vs normal", {"rival", "hard"}, {"rival", "normal"}, false, false, Goal::AOverB, 0},
    {"normal vs easy", {"rival", "normal"}, {"rival", "easy"}, false, false, Goal::AOverB, 0},
    {"hard vs hard", {"rival", "hard"}, {"rival", "hard"}, false, false, Goal::None, 0},
    {"easy rival + easy partner", {"rival", "easy"}, {"partner", "easy"}, true, true, Goal::None, 0},
    {"normal rival + normal partner", {"rival", "normal"}, {"partner", "normal"}, true, true, Goal::None, 0},
    {"hard rival + hard partner", {"rival", "hard"}, {"partner", "hard"}, true, true, Goal::AWins, 85},
};

// No pairing may leave more than this share of its matches undecided.
constexpr int kUndecidedPercent = 10;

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

// Whether the pairing's name holds one of the texts in list, separated by '|'.
bool namedIn(const char* name, const char* list) {
    std::string rest = list;
    for (;;) {
        const size_t bar = rest.find('|');
        if (strstr(name, rest.substr(0, bar).c_str())) return true;
        if (bar == std::string::npos) return false;
        rest.erase(0, bar + 1);
    }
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
    const char* only = getenv("LEAGUE_ONLY");  // play only the pairings whose names hold one of these texts (a|b)
    const char* seedEnv = getenv("LEAGUE_SEED");
    const int firstSeed = seedEnv && *seedEnv ? atoi(seedEnv) : 1000;

    std::vector<Job> jobs;
    const int pairingCount = static_cast<int>(sizeof kPairings / sizeof kPairings[0]);
    for (int p = 0; p < pairingCount; ++p) {
        if (only && *only && !namedIn(kPairings[p].name, only)) continue;
        for (int m = 0; m < matches; ++m) {
            // Head to head, the sides change seats every match; a pair keeps its seats.
            const bool swapped = !kPairings[p].fixedSeats && (m % 2 == 1);
            jobs.push_back({p, m, swapped, commandFor(game, kPairings[p], swapped, firstSeed + m, frames)});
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

    printf("%-30s %6s %6s %6s %6s %6s %11s %11s %7s  %s\n", "pairing (a vs b, a / b)", "a wins", "b wins", "draws",
           "undec", "failed", "kills a/b", "downs a/b", "median", "goal");
    int missed = 0;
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
        const Pairing& pr = kPairings[p];
        const int all = played + failed;
        char goal[64] = "";
        bool met = true;
        switch (pr.goal) {
        case Goal::None: snprintf(goal, sizeof goal, "-"); break;
        case Goal::AWins:
            snprintf(goal, sizeof goal, "%s wins >= %d%%", pr.team ? "pair" : "a", pr.percent);
            met = wins[0] * 100 >= pr.percent * all;
            break;
        case Goal::BWins:
            snprintf(goal, sizeof goal, "b wins >= %d%%", pr.percent);
            met = wins[1] * 100 >= pr.percent * all;
            break;
        case Goal::AOverB:
            snprintf(goal, sizeof goal, "a wins more");
            met = wins[0] > wins[1];
            break;
        }
        const bool settled = undecided * 100 <= kUndecidedPercent * all;
        const bool ok = met && settled && failed == 0;
        if (!ok) ++missed;
        char k[32], d[32];
        snprintf(k, sizeof k, "%ld/%ld", kills[0], kills[1]);
        snprintf(d, sizeof d, "%ld/%ld", downs[0], downs[1]);
        printf("%-30s %6d %6d %6d %6d %6d %11s %11s %7d  %s, undec <= %d%%: %s\n", pr.name, wins[0], wins[1], draws,
               undecided, failed, k, d, median(lengths), goal, kUndecidedPercent, ok ? "met" : "MISSED");
    }
    printf("(%d matches per pairing from seed %d, at most %d frames each; a pair's wins are under a; median frames to "
           "the end of the decided matches; %d goal%s missed)\n",
           matches, firstSeed, frames, missed, missed == 1 ? "" : "s");
    return 0;
}
