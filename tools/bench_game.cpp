// The game's performance in one table: start-up and its parts, the worst
// playing frame and its phases, and memory. Absolute times differ threefold
// between machines, so the goals are ratios to two floors measured in the same
// run:
//   - frame floor: one copy of the arena picture onto the screen, timed right
//     before each measured frame (its median);
//   - start-up floor: decoding every picture and every sound effect once (the
//     music streams, so it is left out), best of three.
//
// Start-up as a player meets it is timed on the real executable (the
// vexhollow next to the tools folder), started seven times as a player starts
// it (on every core of the machine, whatever this benchmark is pinned to),
// from just before it is started: to its first menu frame on screen, and,
// with Return pressed on the first menu frame, to its first frame of play;
// its own log (VEXHOLLOW_FPS_LOG) tells when main began and each screen's
// first frame was flipped.
//
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build-release/tools/bench_game [frames]
//
// The worst frame is wave 3 with 300 zombies out over the open ground, every one
// of them due for a new plan (so 20 plans are made each frame), both players
// whipping every frame and player 1's special projectile always in flight. The
// clock is pinned and advanced 33 ms a frame; frames are run without pacing.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL/SDL_image.h>
#include <SDL/SDL_mixer.h>

#include "config.h"
#include "gameplay.h"
#include "render.h"
#include "resources.h"
#include "sound.h"
#include "sprite.h"
#include "ai/computer.h"
#include "session/digest.h"
#include "state/frame_input.h"
#include "state/save.h"
#include "vexhollow.h"
#include "tool_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWorstZombies = 300;
constexpr int kWarmUpFrames = 30;

// Milliseconds since the kernel started this process (jiffy resolution).
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t pos = text.rfind(')');
    if (pos == std::string::npos) return -1;
    unsigned long long startTicks = 0;
    int field = 2;
    for (size_t i = pos + 1; i < text.size() && field < 22; ++i)
        if (text[i] == ' ' && ++field == 22) startTicks = std::stoull(text.substr(i + 1));
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double nowMs = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}



// Puts a fresh zombie, as the spawner makes them, on a random open tile.
void placeZombie(App* app, Enemy* e, const std::vector<SpawnCell>& open) {
    const SpawnCell c = open[rand() % open.size()];
    Body& b = e->body;
    b = Body{};
    b.x = static_cast<float>(c.x * kTileSize + 8 + rand() % 16);
    b.y = static_cast<float>(c.y * kTileSize + 8 + rand() % 16);
    b.state = kStateWalk;
    b.angle = 270.0f;
    e->variant = rand() % app->enemyVariantCount;
    b.frame = static_cast<float>(e->variant * app->enemyFramesPerVariant);
    b.turnRate = 0.05f;
    b.baseSpeed = 2.0f;
    b.speed = 2.0f;
    b.sprite = &app->enemySprite;
    b.life = 0.1f;
    b.bounty = 0.10714286f;
    b.damage = 0.75f;
    e->active = 1;
    e->lastPlanTime = 0;
}

// Player 1's projectile leaves from where player 1 stands, along a free line.
void launchSpecial(Player* p) {
    p->special.state = kStateAttack;
    p->special.x = p->body.x;
    p->special.y = p->body.y;
    p->special.angle = static_cast<float>(rand() % 4 == 0 ? 0 : (rand() % 2 ? 45 : 90));
    p->special.frame = 0;
    p->special.damage = 0.1f;
}

void keepPlayerUp(Player* p) {
    if (p->body.state == kStateDown) p->body.state = kStateWalk;
    p->body.life = 9.0f;
    p->carrying = 0;
    p->charge = 0;
}

struct Embedded {
    const unsigned char* bytes;
    int length;
};

#define VX_PAIR(name) {name, name##_len}
// Every picture of assets/.
const Embedded kPictures[] = {
    VX_PAIR(map01_png),           VX_PAIR(map01_hit_png),       VX_PAIR(icon_png),
    VX_PAIR(rex_png),             VX_PAIR(osric_png),           VX_PAIR(zombie_png),
    VX_PAIR(head_png),            VX_PAIR(power_png),           VX_PAIR(blood_png),
    VX_PAIR(fullheart_small_png), VX_PAIR(__34heart_small_png), VX_PAIR(__24heart_small_png),
    VX_PAIR(__14heart_small_png), VX_PAIR(emptyheart_small_png), VX_PAIR(chargebarr_png),
    VX_PAIR(rex_idol_png),        VX_PAIR(logo_png),            VX_PAIR(patrocinador_jpg),
};
// Every sound effect (the music is streamed while it plays, never decoded whole).
const Embedded kSoundEffects[] = {
    VX_PAIR(zombie_1_ogg), VX_PAIR(zombie_2_ogg),     VX_PAIR(zombie_3_ogg),      VX_PAIR(whip_1_ogg),
    VX_PAIR(whip_2_ogg),   VX_PAIR(whip_3_ogg),       VX_PAIR(whip_4_ogg),        VX_PAIR(whip_5_ogg),
    VX_PAIR(wakeup_1_ogg), VX_PAIR(wakeup_2_ogg),     VX_PAIR(wakeup_3_ogg),      VX_PAIR(bite_ogg),
    VX_PAIR(special_whip_ogg), VX_PAIR(zelko_scream_ogg), VX_PAIR(dravik_scream_ogg),
};
#undef VX_PAIR

// The start-up floor: every picture and every sound effect decoded once from
// the executable, best of three.
double startupFloorMs() {
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        for (const Embedded& e : kPictures) {
            SDL_RWops* stream = SDL_RWFromConstMem(e.bytes, e.length);
            SDL_FreeSurface(IMG_Load_RW(stream, 1));
        }
        for (const Embedded& e : kSoundEffects) {
            SDL_RWops* stream = SDL_RWFromConstMem(e.bytes, e.length);
            Mix_FreeChunk(Mix_LoadWAV_RW(stream, 1));
        }
        const double ms = msSince(start);
        if (best < 0 || ms < best) best = ms;
    }
    return best;
}

// The frame floor: the one copy every frame of play must make.
double arenaCopyMs(App* app) {
    const auto start = Clock::now();
    SDL_BlitSurface(app->mapImage, nullptr, app->screen, nullptr);
    return msSince(start);
}

struct Row {
    const char* what;
    double median;
    double p99;
};

// ---- the real executable, started as a player starts it ---------------------------

extern "C" char** environ;

std::string gamePath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : (self.parent_path().parent_path() / "vexhollow").string();
}

struct GameStart {
    double mainMs = -1;     // from just before the start to main
    double menuMs = -1;     // to the first menu frame on screen
    double playingMs = -1;  // to the first frame of play on screen
};

// Starts the game once in the scratch folder, on every core, with Return held
// down on the first menu frame when asked, and reads its log.
GameStart startGameOnce(const std::string& game, const std::string& folder, bool newGame) {
    const std::string script = folder + "/keys.script", log = folder + "/start.log";
    {
        std::ofstream out(script);
        if (newGame) out << "1 down return\n2 up return\n";
        out << "3 quit\n";
    }
    std::filesystem::remove(log);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (var.rfind("VEXHOLLOW_", 0) != 0) env.push_back(var);
    }
    env.push_back("VEXHOLLOW_INPUT_SCRIPT=" + script);
    env.push_back("VEXHOLLOW_FPS_LOG=" + log);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = game;
    char* argv[] = {name.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The player's machine: every core, whatever this benchmark runs on.
    cpu_set_t pinned, every;
    sched_getaffinity(0, sizeof pinned, &pinned);
    CPU_ZERO(&every);
    for (long c = 0; c < sysconf(_SC_NPROCESSORS_ONLN); ++c) CPU_SET(c, &every);
    sched_setaffinity(0, sizeof every, &every);
    pid_t pid = 0;
    const double startedAt =
        std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
    const int spawned = posix_spawn(&pid, game.c_str(), &actions, nullptr, argv, envp.data());
    sched_setaffinity(0, sizeof pinned, &pinned);
    posix_spawn_file_actions_destroy(&actions);
    GameStart times;
    if (spawned != 0) return times;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, what, at;
        double ms = 0;
        if (!(words >> first >> what)) continue;
        if (first == "main" && what == "at" && words >> ms) times.mainMs = ms - startedAt;
        if (first == "first" && words >> at >> ms) {
            if (what == "menu") times.menuMs = ms - startedAt;
            if (what == "playing") times.playingMs = ms - startedAt;
        }
    }
    return times;
}

struct PlayerStartUp {
    double mainMs = -1, menuMs = -1, playingMs = -1;  // medians
    int runs = 0, failed = 0;
};

double medianOf(std::vector<double> v) { return v.empty() ? -1 : percentile(std::move(v), 0.5); }

PlayerStartUp timePlayerStartUp(const std::string& game, const std::string& folder, int runs) {
    std::vector<double> mains, menus, plays;
    PlayerStartUp r;
    r.runs = runs;
    for (int i = 0; i < runs; ++i) {
        const GameStart menu = startGameOnce(game, folder, false);
        const GameStart play = startGameOnce(game, folder, true);
        if (menu.menuMs < 0 || play.playingMs < 0 || menu.mainMs < 0) {
            ++r.failed;
            continue;
        }
        mains.push_back(menu.mainMs);
        mains.push_back(play.mainMs);
        menus.push_back(menu.menuMs);
        plays.push_back(play.playingMs);
    }
    r.mainMs = medianOf(mains);
    r.menuMs = medianOf(menus);
    r.playingMs = medianOf(plays);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const double atMain = msSinceProcessStart();
    const auto mainStart = Clock::now();
    const int frames = argc > 1 ? atoi(argv[1]) : 600;
    // keys.ini is written into a scratch directory, never the caller's.
    char dirTemplate[] = "/tmp/vexhollow-bench-XXXXXX";
    if (!mkdtemp(dirTemplate) || chdir(dirTemplate) != 0) {
        perror("bench: scratch directory");
        return 1;
    }

    // ---- start-up, exactly as the game does it ---------------------------------
    static App app;
    StartupTimes times{};
    if (startUp(&app, &times) != 0) {
        fprintf(stderr, "bench: SDL could not start\n");
        return 1;
    }
    auto t = Clock::now();
    runFrame(&app);  // the first frame: menu, music, fonts at their first sizes
    const double firstFrameMs = msSince(t);
    const double sinceMain = msSince(mainStart);
    const double startupMs = atMain >= 0 ? atMain + sinceMain : sinceMain;
    const double startupCpuMs = processCpuMs();

    // What the helper thread may not have finished by the first frame: the
    // first frame of play (or the first sound) would finish it.
    t = Clock::now();
    sprite_sheets_finish();
    const double sheetsWaitMs = msSince(t);
    t = Clock::now();
    waitForArena(&app);
    soundEffectsFinish();
    const double restWaitMs = msSince(t);

    Sprite* const sprites[] = {&app.player1.sprite, &app.player2.sprite, &app.enemySprite, &app.head.sprite,
                               &app.player2.specialSprite, &app.player1.specialSprite};
    // Unpacking every sheet again on this thread gives their cost at start-up.
    t = Clock::now();
    for (int i = 0; i < kSheetSourceCount; ++i) {
        const SheetSource& c = kSheetSources[i];
        SDL_FreeSurface(sprites[i]->source);
        SDL_FreeSurface(sprites[i]->sheet);
        sprite_init(sprites[i], 0, 0, c.frameW, c.frameH, c.frameCount, c.bytes, *c.length);
    }
    const double unpackMs = msSince(t);
    // Rotating them again on this thread gives what the build saves start-up
    // (the same work, on the same decoded pictures).
    t = Clock::now();
    for (Sprite* s : sprites) sprite_gen_rotation(s);
    const double sheetsMs = msSince(t);
    const double startupFloor = startupFloorMs();
    const std::string game = gamePath();
    const PlayerStartUp player = timePlayerStartUp(game, dirTemplate, 7);

    // ---- the worst playing frame ------------------------------------------------
    srand(1);
    Uint32 now = 10000000;
    clockPin(now);
    SDL_Event drained;
    while (SDL_PollEvent(&drained)) {
    }
    app.mode = kModePlaying;
    app.creditsPage = 0;
    gameInit(&app);
    setWave(&app, 3);

    std::vector<SpawnCell> open;
    for (int tx = 0; tx < kTilesX; ++tx)
        for (int ty = 0; ty < kTilesY; ++ty)
            if (!app.obstacleGrid[tx][ty] && !app.wallGrid[tx][ty]) open.push_back({tx, ty});
    if (open.empty()) {
        fprintf(stderr, "bench: the arena has no open ground\n");
        return 1;
    }
    for (int i = 0; i < kWorstZombies; ++i) placeZombie(&app, &app.enemies[i], open);
    app.waveSpawned = app.waves[3].maxSpawned;
    app.waveAlive = app.waves[3].maxAlive;

    std::vector<double> floors, whole, wholeCpu, grids, input, spawn, enemies, rules, draw, flip;
    long plans = 0, flying = 0, refilled = 0;
    // Keep the scene at its worst: a full arena, everyone due for a plan,
    // both players up and whipping, the projectile in the air. The state part
    // (for a frame at clock `at`) returns how many zombies it put back.
    auto worstSceneAt = [&](Uint32 at) {
        int putBack = 0;
        for (int i = 0; i < kWorstZombies; ++i) {
            Enemy& e = app.enemies[i];
            if (!e.active) {
                placeZombie(&app, &e, open);
                ++putBack;
            }
            e.lastPlanTime = static_cast<int>(at) - 1000;
        }
        app.winner = nullptr;
        app.head.body.life = 30.0f;
        keepPlayerUp(&app.player1);
        keepPlayerUp(&app.player2);
        if (app.player1.special.state != kStateAttack) launchSpecial(&app.player1);
        app.nextWaveTime = static_cast<int>(at) + 100000;
        return putBack;
    };
    auto whipBoth = [] {
        pushKeyEvent(keybind[5], false);
        pushKeyEvent(keybind[11], false);
    };
    auto keepSceneAtWorst = [&] {
        refilled += worstSceneAt(now);
        whipBoth();
    };
    for (int f = 0; f < kWarmUpFrames + frames; ++f) {
        keepSceneAtWorst();

        const double floorMs = arenaCopyMs(&app);
        FramePhases phases{};
        const double cpuStart = threadCpuMs();
        const auto start = Clock::now();
        runFrame(&app, &phases);
        const double ms = msSince(start);
        const double cpuMs = threadCpuMs() - cpuStart;
        if (f >= kWarmUpFrames) {
            floors.push_back(floorMs);
            whole.push_back(ms);
            wholeCpu.push_back(cpuMs);
            grids.push_back(phases.gridsMs);
            input.push_back(phases.inputMs);
            spawn.push_back(phases.spawnMs);
            enemies.push_back(phases.enemiesMs);
            rules.push_back(phases.rulesMs);
            draw.push_back(phases.drawMs);
            flip.push_back(phases.flipMs);
            for (int i = 0; i < kWorstZombies; ++i)
                if (app.enemies[i].lastPlanTime == static_cast<int>(now)) ++plans;
            if (app.player1.special.state == kStateAttack || app.player1.special.state == kStateDown) ++flying;
        }
        now += kFrameMs;
        clockAdvance(kFrameMs);
    }

    // ---- saving, restoring and stepping again, in the same scene ----------------------
    // As a rollback does it: save before the frame, run it, go back to the save
    // and step the frame again from its input, with nothing drawn.
    GameSaves* saves = openSaves(&app, 10);
    std::vector<double> stateFloors, saving, restoring, stepping;
    for (int f = 0; f < kWarmUpFrames + frames; ++f) {
        keepSceneAtWorst();
        const double floorMs = arenaCopyMs(&app);
        auto start = Clock::now();
        const int save = saveGame(saves);
        const double saveMs = msSince(start);
        runFrame(&app);
        const FrameInput input = capturedStepInput();
        start = Clock::now();
        restoreGame(saves, save);
        const double restoreMs = msSince(start);
        start = Clock::now();
        stepFrame(&app, &input);
        const double stepMs = msSince(start);
        if (f >= kWarmUpFrames) {
            stateFloors.push_back(floorMs);
            saving.push_back(saveMs);
            restoring.push_back(restoreMs);
            stepping.push_back(stepMs);
        }
        now += kFrameMs;
        clockAdvance(kFrameMs);
    }
    closeSaves(saves);

    // ---- the deepest rollback, in the same scene ----------------------------------
    // As network play does it when a late input corrects the prediction of a
    // frame 8 back: go back to the save made before that frame, step the 8
    // frames again from their inputs, nothing drawn (each saved first, so the
    // frames stepped again have fresh saves), then save and run the new frame,
    // drawn and flipped like every frame of play. Every frame is a rollback.
    //
    // The scene is put at its worst before each frame, the ones stepped again
    // too, exactly as the first time (the zombies put back are placed from a
    // generator seeded by the frame's number, and the whips are already in
    // the frames' inputs), so each re-run must end in the very state the
    // frames first reached: the check that every step again did the frame's
    // whole work. Putting the scene right is not timed.
    constexpr int kRollbackDepth = 8;
    constexpr int kRing = 16;
    GameSaves* rollbackSaves = openSaves(&app, 10);
    std::vector<FrameInput> inputOf(kRing);
    std::vector<int> saveOf(kRing);
    std::vector<Uint32> clockOf(kRing);
    std::vector<double> rollback, rollbackCpu, rerun, reStep, drawAfterRestore;
    long sameState = 0, inputsRanOut = 0, lostSaves = 0;
    auto worstSceneOfFrame = [&](int f, Uint32 at) {
        srand(static_cast<unsigned>(f) + 1);
        worstSceneAt(at);
    };
    for (int f = 0; f < kWarmUpFrames + frames; ++f) {
        double rerunMs = 0, rerunCpuMs = 0;
        const bool measured = f >= kWarmUpFrames && f >= kRollbackDepth;
        if (measured) {
            const uint64_t played = stateDigest(&app);
            const int first = f - kRollbackDepth;
            double cpu = threadCpuMs();
            auto start = Clock::now();
            if (!restoreGame(rollbackSaves, saveOf[first % kRing])) ++lostSaves;
            rerunMs += msSince(start);
            rerunCpuMs += threadCpuMs() - cpu;
            for (int k = first; k < f; ++k) {
                if (k > first) worstSceneOfFrame(k, clockOf[k % kRing]);
                cpu = threadCpuMs();
                start = Clock::now();
                saveOf[k % kRing] = saveGame(rollbackSaves);
                stepFrame(&app, &inputOf[k % kRing]);
                const double stepMs = msSince(start);
                rerunCpuMs += threadCpuMs() - cpu;
                rerunMs += stepMs;
                reStep.push_back(stepMs);
                if (stepInputRanOut()) ++inputsRanOut;
            }
            if (stateDigest(&app) == played) ++sameState;
        }
        worstSceneOfFrame(f, now);
        whipBoth();
        clockOf[f % kRing] = now;
        FramePhases phases{};
        const double cpu = threadCpuMs();
        const auto start = Clock::now();
        saveOf[f % kRing] = saveGame(rollbackSaves);
        runFrame(&app, &phases);
        const double newFrameMs = msSince(start);
        const double newFrameCpuMs = threadCpuMs() - cpu;
        inputOf[f % kRing] = capturedStepInput();
        if (measured) {
            rerun.push_back(rerunMs);
            rollback.push_back(rerunMs + newFrameMs);
            rollbackCpu.push_back(rerunCpuMs + newFrameCpuMs);
            drawAfterRestore.push_back(phases.drawMs + phases.flipMs);
        }
        now += kFrameMs;
        clockAdvance(kFrameMs);
    }
    closeSaves(rollbackSaves);

    // ---- the computer players' thinking, in the same scene -------------------------
    // Both seats hard, a rival and its partner, each thinking every frame.
    const ComputerSeat thinkers[2] = {{true, ComputerRole::Rival, ComputerSkill::Hard},
                                      {true, ComputerRole::Partner, ComputerSkill::Hard}};
    computerStart(thinkers, 1);
    std::vector<double> thinkFloors, thinking;
    for (int f = 0; f < kWarmUpFrames + frames; ++f) {
        for (int i = 0; i < kWorstZombies; ++i) {
            Enemy& e = app.enemies[i];
            if (!e.active) placeZombie(&app, &e, open);
            e.lastPlanTime = static_cast<int>(now) - 1000;
        }
        app.winner = nullptr;
        app.head.body.life = 30.0f;
        keepPlayerUp(&app.player1);
        keepPlayerUp(&app.player2);
        app.nextWaveTime = static_cast<int>(now) + 100000;
        const double floorMs = arenaCopyMs(&app);
        FramePhases phases{};
        runFrame(&app, &phases);
        if (f >= kWarmUpFrames) {
            thinkFloors.push_back(floorMs);
            thinking.push_back(phases.thinkMs);
        }
        now += kFrameMs;
        clockAdvance(kFrameMs);
    }
    computerStop();

    // ---- memory over 100 new games ------------------------------------------------
    double rssFirstGame = -1, rssHundredthGame = -1;
    for (int game = 1; game <= 100; ++game) {
        gameInit(&app);
        runFrame(&app);
        if (game == 1) rssFirstGame = residentMb();
        if (game == 100) rssHundredthGame = residentMb();
        clockAdvance(kFrameMs);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = usage.ru_maxrss / 1024.0;
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dirTemplate, ignored);

    // ---- the table --------------------------------------------------------------
    const double frameMedian = percentile(whole, 0.5), frameP99 = percentile(whole, 0.99);
    const double frameFloor = percentile(floors, 0.5);
    const double medianRatio = frameMedian / frameFloor, p99Ratio = frameP99 / frameFloor;
    const double startupRatio = startupMs / startupFloor;
    const double growthMb = rssHundredthGame - rssFirstGame;
    auto verdict = [](bool ok) { return ok ? "ok" : "MISSED"; };
    printf("%-52s %10s %10s   %s\n", "Vexhollow benchmark", "median", "p99", "goal");
    printf("%-52s %10.1f\n", "start-up floor: pictures and sounds decoded (ms)", startupFloor);
    if (player.runs > player.failed) {
        const double playRatio = player.playingMs / startupFloor, menuRatio = player.menuMs / startupFloor;
        printf("the game started as a player starts it, %d times (%s):\n", player.runs - player.failed,
               game.c_str());
        printf("%-52s %10.1f\n", "  first frame of play, Return on the first menu frame", player.playingMs);
        printf("%-52s %10.2f %10s   <= 2.5 x  %s\n", "    ratio to the start-up floor", playRatio, "",
               verdict(playRatio <= 2.5));
        printf("%-52s %10.1f\n", "  first menu frame on screen (ms)", player.menuMs);
        printf("%-52s %10.2f %10s   <= 1.5 x  %s\n", "    ratio to the start-up floor", menuRatio, "",
               verdict(menuRatio <= 1.5));
        printf("%-52s %10.1f\n", "  before main: loader and shared libraries (ms)", player.mainMs);
        printf("%-52s %10.2f\n", "    ratio to the start-up floor", player.mainMs / startupFloor);
        if (player.failed) printf("%-52s %10d\n", "  starts that logged nothing (left out)", player.failed);
    } else {
        printf("the game could not be started as a player starts it (%s): start-up to play   MISSED\n",
               game.c_str());
    }
    printf("%-52s %10.1f\n", "start-up in this process, to the first menu frame (ms)", startupMs);
    printf("%-52s %10.2f\n", "  ratio to the start-up floor", startupRatio);
    printf("%-52s %10.1f\n", "  CPU time used by then (all threads)", startupCpuMs);
    const Row startupRows[] = {
        {"  process start to main (10 ms resolution)", atMain, -1},
        {"  audio device", times.audioMs, -1},
        {"  video mode and pictures", times.videoAndPicturesMs, -1},
        {"  first game (arena decoded)", times.gameInitMs, -1},
        {"  key bindings", times.keysMs, -1},
        {"  sound effects (decoding started)", times.soundsMs, -1},
        {"  font library", times.fontsMs, -1},
        {"  first frame (music, fonts opened, menu)", firstFrameMs, -1},
        {"sprite sheets: unpacking them all on one thread", unpackMs, -1},
        {"  rotating them instead (the build does it)", sheetsMs, -1},
        {"  left to unpack after the first frame", sheetsWaitMs, -1},
        {"arena and effects: left after the sheets", restWaitMs, -1},
    };
    for (const Row& r : startupRows) printf("%-52s %10.1f\n", r.what, r.median);

    printf("%-52s %10.3f %10.3f\n", "frame floor: arena copied to the screen (ms)", frameFloor,
           percentile(floors, 0.99));
    char title[128];
    snprintf(title, sizeof(title), "worst playing frame, whole (ms, %zu frames)", whole.size());
    printf("%-52s %10.3f %10.3f\n", title, frameMedian, frameP99);
    printf("%-52s %10.2f %10.2f   <= 2.0 x / <= 2.5 x  %s\n", "  ratio to the frame floor", medianRatio, p99Ratio,
           verdict(medianRatio <= 2.0 && p99Ratio <= 2.5));
    printf("%-52s %10.3f %10.3f\n", "  CPU time of the frame (main thread)", percentile(wholeCpu, 0.5),
           percentile(wholeCpu, 0.99));
    const Row phaseRows[] = {
        {"  grid rebuild and scent diffusion", percentile(grids, 0.5), percentile(grids, 0.99)},
        {"  input (two whips: 72 rays)", percentile(input, 0.5), percentile(input, 0.99)},
        {"  wave step and spawning", percentile(spawn, 0.5), percentile(spawn, 0.99)},
        {"  zombie moves with planning", percentile(enemies, 0.5), percentile(enemies, 0.99)},
        {"  animations, the projectile's 60 rays, life rules", percentile(rules, 0.5), percentile(rules, 0.99)},
        {"  drawing", percentile(draw, 0.5), percentile(draw, 0.99)},
        {"  flip", percentile(flip, 0.5), percentile(flip, 0.99)},
    };
    for (const Row& r : phaseRows) printf("%-52s %10.3f %10.3f\n", r.what, r.median, r.p99);
    const double n = whole.empty() ? 1 : static_cast<double>(whole.size());
    printf("%-52s %10.1f\n", "  plans per frame", plans / n);
    printf("%-52s %10.0f\n", "  projectile in the air (% of frames)", 100.0 * flying / n);
    printf("%-52s %10ld\n", "  zombies killed and put back", refilled);
    printf("%-52s %10.1f %10s   < 120 MB  %s\n", "peak resident memory (MB)", peakMb, "", verdict(peakMb < 120));
    {
        const double floor2 = percentile(thinkFloors, 0.5);
        const double thinkMedian = percentile(thinking, 0.5), thinkP99 = percentile(thinking, 0.99);
        printf("%-52s %10.3f %10.3f\n", "computer players thinking, both seats hard (ms)", thinkMedian, thinkP99);
        printf("%-52s %10.2f %10s   <= 2 x  %s\n", "  median, ratio to the frame floor", thinkMedian / floor2, "",
               verdict(thinkMedian / floor2 <= 2.0));
        printf("%-52s %10s %9.1f%%   <= 15 %%  %s\n", "  p99, share of the 33 ms frame", "", 100.0 * thinkP99 / kFrameMs,
               verdict(thinkP99 <= 0.15 * kFrameMs));
    }
    {
        const double floor3 = percentile(stateFloors, 0.5);
        const double saveMedian = percentile(saving, 0.5), restoreMedian = percentile(restoring, 0.5);
        const double stepMedian = percentile(stepping, 0.5);
        printf("%-52s %10.3f %10.3f\n", "saving the game state, worst frame (ms)", saveMedian,
               percentile(saving, 0.99));
        printf("%-52s %10.2f %10s   <= 0.25 x  %s\n", "  median, ratio to the frame floor", saveMedian / floor3, "",
               verdict(saveMedian / floor3 <= 0.25));
        printf("%-52s %10.3f %10.3f\n", "restoring it after the frame (ms)", restoreMedian,
               percentile(restoring, 0.99));
        printf("%-52s %10.2f %10s   <= 0.25 x  %s\n", "  median, ratio to the frame floor", restoreMedian / floor3,
               "", verdict(restoreMedian / floor3 <= 0.25));
        printf("%-52s %10.3f %10.3f\n", "stepping the frame again, nothing drawn (ms)", stepMedian,
               percentile(stepping, 0.99));
        printf("%-52s %10.2f %10.2f\n", "  ratio to the frame floor", stepMedian / floor3,
               percentile(stepping, 0.99) / floor3);
    }
    {
        const double median = percentile(rollback, 0.5), p99 = percentile(rollback, 0.99);
        const double rerunMedian = percentile(rerun, 0.5), rerunP99 = percentile(rerun, 0.99);
        snprintf(title, sizeof(title), "deepest rollback: 8 again, then a frame (ms, %zu)", rollback.size());
        printf("%-52s %10.3f %10.3f\n", title, median, p99);
        printf("%-52s %9.1f%% %9.1f%%   p99 <= 100 %%  %s\n", "  share of the 33 ms frame", 100.0 * median / kFrameMs,
               100.0 * p99 / kFrameMs, verdict(p99 <= kFrameMs));
        printf("%-52s %10.3f %10.3f\n", "  CPU time of it (main thread)", percentile(rollbackCpu, 0.5),
               percentile(rollbackCpu, 0.99));
        printf("%-52s %10.3f %10.3f\n", "  re-run alone: restore, 8 saves and steps (ms)", rerunMedian, rerunP99);
        printf("%-52s %9.1f%% %9.1f%%\n", "    share of the 33 ms frame", 100.0 * rerunMedian / kFrameMs,
               100.0 * rerunP99 / kFrameMs);
        printf("%-52s %10.3f %10.3f\n", "    one save and step again", percentile(reStep, 0.5),
               percentile(reStep, 0.99));
        printf("%-52s %10.3f %10.3f\n", "  new frame's drawing and flip, arena repainted",
               percentile(drawAfterRestore, 0.5), percentile(drawAfterRestore, 0.99));
        const bool faithful = sameState == static_cast<long>(rollback.size()) && inputsRanOut == 0 && lostSaves == 0;
        printf("%-52s %10ld %10s   all %zu  %s\n", "  re-runs ending in the state first played", sameState, "",
               rollback.size(), verdict(faithful));
        if (inputsRanOut || lostSaves)
            printf("%-52s %10ld %10ld\n", "    steps whose input ran out, saves not kept", inputsRanOut, lostSaves);
    }
    printf("%-52s %10.1f\n", "resident memory after new game 1 (MB)", rssFirstGame);
    printf("%-52s %10.1f\n", "resident memory after new game 100 (MB)", rssHundredthGame);
    printf("%-52s %+10.2f %10s   <= 5 MB  %s\n", "  growth", growthMb, "", verdict(growthMb <= 5.0));
    return 0;
}
