// Soak player: runs the real frame function for many frames with a pinned clock
// and seeded random input for both players, pausing, resuming, starting new
// games and going back to the menu, and watches the memory the process holds.
// Meant to run under AddressSanitizer and UndefinedBehaviorSanitizer:
//
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build-asan/tools/soak [frames] [seed]
//
// With SOAK_SYNCTEST=1 every frame is also checked for determinism as
// --synctest checks a replay (saved, stepped again from its save and its
// input, compared); any mismatch fails the run.
//
// Exits non-zero when memory grows by more than 5 MB from the 1st new game to
// the 100th, or by more than 1 MB from the 100th to the last, and the
// sanitizers abort on any report. The memory compared is the process's own
// resident memory (heap, stacks, tables: RssAnon), where a leak or a heap that
// keeps taking more from the system shows. Pages of the program file are left
// out (and printed beside it): the music embedded in it comes in page by page
// as it plays, up to the track's 3 MB. Under AddressSanitizer it is the live heap.
// SOAK_TRACE=1 prints memory every 10 new games; SOAK_MALLOC_INFO=prefix writes
// the C library's malloc_info at new games 1, 100 and 700 to prefix-N.xml.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "config.h"
#include "session/synctest.h"
#include "vexhollow.h"
#include "tool_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VX_ASAN 1
#endif
#ifdef VX_ASAN
// From the sanitizer runtime (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The first games may still settle (pictures, caches and tables first used);
// after that, memory stays where it is.
constexpr int kSettledGame = 100;
constexpr double kAllowedSettlingMb = 5.0;
constexpr double kAllowedAfterMb = 1.0;
constexpr int kMallocInfoGames[] = {1, kSettledGame, 700};

// Live heap, where the sanitizer's allocator can tell; its quarantine keeps
// freed blocks resident for a while, so resident memory alone overstates growth.
double liveHeapMb() {
#ifdef VX_ASAN
    return __sanitizer_get_current_allocated_bytes() / (1024.0 * 1024.0);
#else
    return -1;
#endif
}

// A resident memory figure of this process from /proc/self/status ("RssAnon",
// "RssFile"), in MB; -1 if unknown.
double statusMb(const char* field) {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    const size_t length = strlen(field);
    char line[256];
    double mb = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, length) == 0 && line[length] == ':') {
            mb = atol(line + length + 1) / 1024.0;
            break;
        }
    fclose(f);
    return mb;
}

// Memory as a new game starts.
struct Memory {
    int game = 0;
    double residentMb = -1;
    double ownMb = -1;    // RssAnon
    double filesMb = -1;  // RssFile: the program and its libraries
    double liveHeapMb = -1;
};

Memory measure(int game) { return {game, residentMb(), statusMb("RssAnon"), statusMb("RssFile"), liveHeapMb()}; }

// The figure the check compares: under the sanitizer freed blocks sit in its
// quarantine and stay resident, so the live heap is what shows a leak there.
#ifdef VX_ASAN
constexpr double Memory::*kChecked = &Memory::liveHeapMb;
constexpr const char* kCheckedName = "live heap";
#else
constexpr double Memory::*kChecked = &Memory::ownMb;
constexpr const char* kCheckedName = "RssAnon";
#endif

void showMemory(const char* what, double Memory::*figure, const Memory& first, const Memory& settled,
                const Memory& last) {
    printf("  %s at new game %d: %.1f MB, %d: %.1f MB, %d: %.1f MB\n", what, first.game, first.*figure,
           settled.game, settled.*figure, last.game, last.*figure);
}

// Prints the growth from one new game to a later one; true when within the allowance.
bool checkGrowth(const Memory& from, const Memory& to, double allowedMb) {
    if (from.*kChecked < 0 || to.*kChecked < 0) {
        printf("  memory check (%s): FAILED, this system does not tell it\n", kCheckedName);
        return false;
    }
    const double grown = to.*kChecked - from.*kChecked;
    const bool ok = grown <= allowedMb;
    printf("  memory check (%s), new games %d to %d: %+.2f MB (allowed %.0f MB): %s\n", kCheckedName, from.game,
           to.game, grown, allowedMb, ok ? "ok" : "FAILED");
    return ok;
}

void writeMallocInfo(const char* prefix, int game) {
    const std::string path = std::string(prefix) + "-" + std::to_string(game) + ".xml";
    FILE* f = fopen(path.c_str(), "w");
    if (!f) {
        perror(path.c_str());
        return;
    }
    malloc_info(0, f);
    fclose(f);
}

// A random generator of our own, so the game's rand() sequence is the game's.
struct Dice {
    unsigned long long state;
    unsigned next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33);
    }
    bool chance(unsigned outOf) { return next() % outOf == 0; }
    unsigned below(unsigned n) { return next() % n; }
};

bool isHeld(int sym) {
    int count = 0;
    const Uint8* keys = SDL_GetKeyState(&count);
    return sym > 0 && sym < count && keys[sym];
}

// A key event the player sends on a later frame.
struct Planned {
    int frame;
    int sym;
    bool down;
};

struct Counts {
    long frames = 0;
    int newGames = 0;
    int pauses = 0;
    int resumes = 0;
    int backToMenu = 0;
    int exits = 0;
    int creditsPages = 0;
    int clockJumps = 0;
    int maxWave = -1;
    int maxActive = 0;
    int decidedGames = 0;
    int longGames = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? atol(argv[1]) : 100000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(atol(argv[2])) : 1;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    // keys.ini is written into a scratch directory, never the caller's.
    char dirTemplate[] = "/tmp/vexhollow-soak-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        perror("soak: mkdtemp");
        return 2;
    }
    const std::string dir = dirTemplate;
    if (chdir(dir.c_str()) != 0) {
        perror("soak: chdir");
        return 2;
    }

    const bool trace = getenv("SOAK_TRACE") != nullptr;
    const char* mallocInfoPrefix = getenv("SOAK_MALLOC_INFO");
    if (mallocInfoPrefix && mallocInfoPrefix[0] != '/') {
        fprintf(stderr, "soak: SOAK_MALLOC_INFO must be an absolute path (the soak runs in a scratch directory)\n");
        return 2;
    }
    static App app;
    clockPin(1000);
    if (startUp(&app, nullptr) != 0) {
        fprintf(stderr, "soak: SDL could not start\n");
        return 2;
    }
    seedGameRandom(&app.rng, seed);
    SyncTest* syncTest = getenv("SOAK_SYNCTEST") ? syncTestStart(&app) : nullptr;
    Dice dice{seed * 2654435761ULL + 1};

    // Every key the game reacts to: both players' twelve and the menu keys.
    std::vector<int> keys(keybind, keybind + kKeyCount);
    for (int k : {SDLK_ESCAPE, SDLK_RETURN, SDLK_SPACE, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT})
        keys.push_back(k);

    std::deque<Planned> planned;
    Counts counts;
    int lastGameStart = app.gameStartTime;
    int lastMode = app.mode;
    int lastCredits = app.creditsPage;
    int framesInMenu = 0;
    bool longGame = false;
    int longGameUntil = 0;
    Memory first, settled, last;

    auto plan = [&](int after, int sym, bool down) {
        planned.push_back({static_cast<int>(counts.frames) + after, sym, down});
    };
    auto tap = [&](int after, int sym) {
        plan(after, sym, true);
        plan(after + 1, sym, false);
    };

    for (counts.frames = 0; counts.frames < frames; ++counts.frames) {
        const int frame = static_cast<int>(counts.frames);

        // Keys planned for this frame.
        while (!planned.empty() && planned.front().frame <= frame) {
            const Planned p = planned.front();
            planned.pop_front();
            holdKey(p.sym, p.down);
            pushKeyEvent(p.sym, p.down);
        }

        // Random holds and releases of every key, and quick taps; in a long game
        // the players mostly stand and let the zombies come.
        const bool idle = longGame && frame < longGameUntil && app.mode == kModePlaying;
        if (dice.chance(idle ? 200 : 8)) {
            const int sym = keys[dice.below(keys.size())];
            const bool down = !isHeld(sym);
            holdKey(sym, down);
            pushKeyEvent(sym, down);
        }
        if (!idle && dice.chance(40)) tap(0, keys[dice.below(keys.size())]);
        if (dice.chance(300)) {
            for (int sym : keys)
                if (isHeld(sym)) {
                    holdKey(sym, false);
                    pushKeyEvent(sym, false);
                }
        }

        // The players' intentions, on top of the noise. Now and then a game is
        // played out until the zombies decide it, then left for the main menu.
        const bool decided = app.winner || app.head.body.life <= 0;
        if (app.mode == kModePlaying && app.creditsPage == 0) {
            framesInMenu = 0;
            if (decided && planned.empty() && dice.chance(30)) {
                tap(0, SDLK_ESCAPE);
            } else if (longGame && frame < longGameUntil) {
                // No pauses: let the waves come.
            } else if (dice.chance(500)) {
                // Pause and start over from the paused menu.
                tap(0, SDLK_ESCAPE);
                tap(3, SDLK_DOWN);
                tap(6, SDLK_RETURN);
            } else if (dice.chance(400)) {
                // Pause, then resume after a while.
                tap(0, SDLK_ESCAPE);
                tap(5 + dice.below(60), SDLK_RETURN);
            }
        } else if (++framesInMenu > 45 && planned.empty()) {
            // The selection never wraps, so three downs always reach "exit".
            framesInMenu = 0;
            const unsigned choice = dice.below(10);
            if (app.creditsPage != 0) {
                tap(0, SDLK_RETURN);   // next page, or back from the last
            } else if (choice == 0) {
                for (int i = 0; i < 3; ++i) tap(2 * i, SDLK_DOWN);
                tap(8, SDLK_RETURN);   // exit
            } else if (choice <= 2) {
                for (int i = 0; i < 3; ++i) tap(2 * i, SDLK_DOWN);
                tap(6, SDLK_UP);
                tap(8, SDLK_RETURN);   // credits
            } else if (app.mode == kModePausedMenu && choice <= 5) {
                for (int i = 0; i < 3; ++i) tap(2 * i, SDLK_UP);
                tap(8, SDLK_RETURN);   // resume
            } else {
                for (int i = 0; i < 3; ++i) tap(2 * i, SDLK_DOWN);
                tap(6, SDLK_UP);
                tap(8, SDLK_UP);
                tap(10, SDLK_RETURN);  // new game
            }
        }

        // Now and then a long stretch of time passes at once, as in a long pause:
        // the wave clock then runs far ahead.
        if (dice.chance(700)) {
            clockAdvance(20000 + dice.below(100000));
            ++counts.clockJumps;
        }

        if (syncTest) syncTestBeforeFrame(syncTest);
        runFrame(&app);
        if (syncTest) syncTestAfterFrame(syncTest);
        clockAdvance(kFrameMs);

        // What happened in this frame.
        if (app.mode == kModeQuit) {
            // "exit" was chosen: carry on as if the game had been started again.
            ++counts.exits;
            app.mode = kModeMainMenu;
            app.menuSelection = 1;
            if (syncTest) syncTestStateSetFromOutside(syncTest);
        }
        if (app.mode == kModePausedMenu && lastMode == kModePlaying) ++counts.pauses;
        if (app.mode == kModeMainMenu && lastMode == kModePlaying) ++counts.backToMenu;
        if (app.mode == kModePlaying && lastMode == kModePausedMenu && app.gameStartTime == lastGameStart)
            ++counts.resumes;
        if (app.creditsPage != lastCredits && app.creditsPage != 0) ++counts.creditsPages;
        if (app.gameStartTime != lastGameStart) {
            ++counts.newGames;
            longGame = dice.chance(12);
            longGameUntil = frame + 6000;
            if (longGame)
                for (int sym : keys)
                    if (isHeld(sym)) {
                        holdKey(sym, false);
                        pushKeyEvent(sym, false);
                    }
            if (longGame) ++counts.longGames;
            const Memory now = measure(counts.newGames);
            if (trace && now.game % 10 == 0)
                printf("  new game %d at frame %d: resident %.1f MB (RssAnon %.1f, RssFile %.1f), live heap %.1f MB\n",
                       now.game, frame, now.residentMb, now.ownMb, now.filesMb, now.liveHeapMb);
            if (mallocInfoPrefix)
                for (int game : kMallocInfoGames)
                    if (now.game == game) writeMallocInfo(mallocInfoPrefix, game);
            if (now.game == 1) first = now;
            if (now.game == kSettledGame) settled = now;
            last = now;
        }
        if (!decided && (app.winner || app.head.body.life <= 0)) ++counts.decidedGames;
        if (app.currentWave > counts.maxWave) counts.maxWave = app.currentWave;
        int active = 0;
        for (const Enemy& e : app.enemies) active += e.active;
        if (active > counts.maxActive) counts.maxActive = active;
        lastMode = app.mode;
        lastCredits = app.creditsPage;
        lastGameStart = app.gameStartTime;
    }

    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dir, ignored);

    printf("soak: %ld frames, seed %u\n", counts.frames, seed);
    printf("  new games %d, pauses %d, resumes %d, back to the main menu %d, exits %d, credits pages %d\n",
           counts.newGames, counts.pauses, counts.resumes, counts.backToMenu, counts.exits,
           counts.creditsPages);
    printf("  long games %d, decided games %d, clock jumps %d, highest wave %d, most zombies out at once %d\n",
           counts.longGames, counts.decidedGames, counts.clockJumps, counts.maxWave, counts.maxActive);
    printf("  resident memory now %.1f MB\n", residentMb());
    bool inStep = true;
    if (syncTest) {
        printf("synctest: %u frames, %u mismatches\n", syncTestFrames(syncTest), syncTestMismatches(syncTest));
        inStep = syncTestMismatches(syncTest) == 0;
        syncTestFinish(syncTest);
    }
    if (liveHeapMb() >= 0) printf("  live heap now %.1f MB\n", liveHeapMb());
    if (counts.newGames < kSettledGame) {
        printf("  memory check: only %d new games, %d needed\n", counts.newGames, kSettledGame);
        return inStep ? 0 : 1;
    }
    showMemory("resident memory", &Memory::residentMb, first, settled, last);
    showMemory("  of its own (RssAnon)", &Memory::ownMb, first, settled, last);
    showMemory("  in program and library files (RssFile)", &Memory::filesMb, first, settled, last);
    if (first.liveHeapMb >= 0) showMemory("live heap", &Memory::liveHeapMb, first, settled, last);
    const bool settledOk = checkGrowth(first, settled, kAllowedSettlingMb);
    const bool afterOk = checkGrowth(settled, last, kAllowedAfterMb);
    return settledOk && afterOk && inStep ? 0 : 1;
}
