#include "vexhollow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <SDL/SDL_image.h>

#include "ai/computer.h"
#include "platform/compat.h"
#include "session/computer_match.h"
#include "config.h"
#include "platform/config_folder.h"
#include "platform/desktop.h"
#include "session/digest.h"
#include "font.h"
#include "platform/fpslog.h"
#include "platform/gamepad.h"
#include "gameplay.h"
#include "platform/helper_thread.h"
#include "keyboard.h"
#include "menu.h"
#include "movement.h"
#include "session/net.h"
#include "platform/options.h"
#include "platform/portable.h"
#include "render.h"
#include "session/replay.h"
#include "session/synctest.h"
#include "resources.h"
#include "sound.h"
#include "sprite.h"
#include "state/frame_input.h"

using SteadyClock = std::chrono::steady_clock;

// ---- clock -----------------------------------------------------------------

namespace {
bool clockPinned = false;
Uint32 pinnedTicks = 0;

constexpr Wave kWaveTable[] = {
    // duration, spawnInterval, batchSize, maxAlive, maxSpawned
    {30000, 3000, 20, 50, 100},
    {60000, 2000, 30, 70, 140},
    {110000, 1000, 40, 100, 200},
    {120000, 250, 50, 150, 300},
};
constexpr int kFirstWaveDelayMs = 5000;
}  // namespace

Uint32 liveTicks() { return clockPinned ? pinnedTicks : SDL_GetTicks(); }

// A step run again from its input answers from that input. Otherwise a replay
// session records every reading, or answers from its file; in a network match
// the host's reading for the frame stands in for the live one.
Uint32 gameTicks() {
    uint32_t tick = 0;
    if (scriptedFrameTick(&tick) != ScriptAnswer::Live) return tick;
    tick = replayClock(netClock(liveTicks()));
    captureFrameTick(tick);
    return tick;
}

void gameSleep(Uint32 ms) {
    if (clockPinned)
        pinnedTicks += ms;
    else
        SDL_Delay(ms);
}

void clockPin(Uint32 ms) {
    clockPinned = true;
    pinnedTicks = ms;
}

void clockAdvance(Uint32 ms) { pinnedTicks += ms; }

void clockRelease() { clockPinned = false; }

// ---- the game being played, start-up and new games ------------------------------

namespace {
App* bound = nullptr;
bool seedChosen = false;  // --seed
unsigned chosenSeed = 0;
unsigned matchSeed = 0;
}  // namespace

void bindGame(App* app) {
    bound = app;
    pathTables = &app->paths;
}

App* boundGame() { return bound; }

int gameRand(App* app) { return drawGameRandom(&app->rng); }

void appInit(App* app) {
    memset(app, 0, sizeof(*app));
    // The seed a replay records, or the recorded one when playing it back.
    // In a network match, the host's seed. --seed chooses it.
    matchSeed = replaySeed(netSeed(seedChosen ? chosenSeed : static_cast<unsigned>(time(nullptr))));
    seedGameRandom(&app->rng, matchSeed);
    app->paths.onClosedList = kFirstClosedMarker;
    bindGame(app);
    soundInit();
    app->mode = kModeMainMenu;
    app->menuSelection = 1;
}

static void resetPlayer(Player* p, const char* name) {
    p->name = name;
    p->body.damage = 0.1f;
    p->body.life = 9.0f;
    p->body.kills = 0;
    p->body.bounty = 0;
    p->body.state = kStateWalk;
    p->body.frame = 0;
    p->body.turnRate = 0.25f;
    p->body.baseSpeed = 4.0f;
    p->charge = 0;
    p->carrying = 0;
    p->screamed = 0;
}

// ---- the arena pictures ----------------------------------------------------------
//
// The arena's two pictures are decoded once for the whole run: the colour-coded
// map every game reads its grids from, and the clean arena picture. Each game
// starts from the clean picture; the picture shown (mapImage) is it with this
// game's blood painted on (showArena), so a new game shows no old blood.
//
// The clean picture (the largest there is) is first decoded as helper work
// while the menu shows: the game made at start-up is never played before a
// new game is chosen. Play finishes it (platform/helper_thread.h: what the
// helper has not started, the main thread does). Main thread only, apart
// from the decoding itself.
namespace {
bool arenaInBackground = false;
bool arenaPending = false;
int arenaTicket = -1;
SDL_Surface* decodedArena = nullptr;

void decodeArenaWork(void*) { decodedArena = loadEmbeddedImage(map01_png, map01_png_len, "map01_png"); }

// The picture shown is made once, like the clean one, and kept from game to
// game (a 3 MB picture made and freed every game let the process grow); it is
// made again only when it cannot hold the clean picture.
void makeShownArena(App* app) {
    SDL_Surface* clean = app->cleanArena;
    SDL_Surface*& shown = app->mapImage;
    if (shown && shown->w == clean->w && shown->h == clean->h) return;
    if (shown) SDL_FreeSurface(shown);
    shown = SDL_ConvertSurface(clean, clean->format, clean->flags);
    if (!shown) {
        fprintf(stderr, "vexhollow: cannot make the arena picture: %s\n", SDL_GetError());
        exit(1);
    }
    app->painted.total = kRepaintArena;
}

// Opaque and drawn whole every frame: kept in the screen's format.
void putArenaInPlace(App* app, SDL_Surface* decoded) {
    app->cleanArena = toDisplayFormat(decoded);
    makeShownArena(app);
}
}  // namespace

void arenaDecodeInBackground(bool on) { arenaInBackground = on; }

void waitForArena(App* app) {
    if (!arenaPending) return;
    helperWorkFinish(arenaTicket);
    arenaPending = false;
    putArenaInPlace(app, decodedArena);
    decodedArena = nullptr;
}

void loadMap(App* app) {
    if (!app->cleanArena && !arenaPending) {
        if (arenaInBackground) {
            arenaPending = true;
            arenaTicket = std::max(arenaTicket, helperWorkAdd(decodeArenaWork, nullptr));
        } else {
            putArenaInPlace(app, loadEmbeddedImage(map01_png, map01_png_len, "map01_png"));
        }
    }
    if (app->cleanArena) makeShownArena(app);
    if (!app->hitMapImage) app->hitMapImage = loadEmbeddedImage(map01_hit_png, map01_hit_png_len, "map01_hit_png");
    // The previous game's blood is not this game's: the picture shown starts
    // again from the clean arena when next drawn.
    app->blood.total = 0;
    app->painted.total = kRepaintArena;
    moveInit(app);
}

void boardInit(App* app) {
    app->nextSpawnTime = app->gameStartTime;
    memset(app->dangerGrid, 0, sizeof(app->dangerGrid));
    memset(app->bloodGrid, 0, sizeof(app->bloodGrid));
    app->planCursor = 0;
    memset(app->enemies, 0, sizeof(app->enemies));
    movePrepare(app);
}

void gameInit(App* app) {
    bindGame(app);
    const int now = static_cast<int>(gameTicks());
    app->currentWave = -1;
    app->waveCount = static_cast<int>(sizeof(kWaveTable) / sizeof(kWaveTable[0]));
    for (int i = 0; i < app->waveCount; ++i) app->waves[i] = kWaveTable[i];
    app->gameStartTime = now;
    app->nextWaveTime = now + kFirstWaveDelayMs;
    app->winner = nullptr;
    app->dangerDiffuseTime = 0;
    app->bloodDiffuseTime = 0;
    resetPlayer(&app->player1, "Mr. Rex K.");
    resetPlayer(&app->player2, "Mr. Osric V.");
    app->head.body.life = 30.0f;
    app->head.body.bounty = 0;
    app->head.body.turnRate = 0.25f;
    app->head.body.baseSpeed = 4.0f;
    loadMap(app);
    boardInit(app);
}

// ---- the frame -------------------------------------------------------------

namespace {
// Measures the phases of a frame for the benchmarks; costs nothing when not asked.
class PhaseTimer {
public:
    explicit PhaseTimer(FramePhases* phases) : phases_(phases) {
        if (phases_) last_ = SteadyClock::now();
    }
    void lap(double FramePhases::*field) {
        if (!phases_) return;
        const auto now = SteadyClock::now();
        phases_->*field += std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
    }

private:
    FramePhases* phases_;
    SteadyClock::time_point last_;
};
}  // namespace

// The rules of a frame of play, after the keys: the wave clock, spawning, the
// zombies, then the rest in the order the frame is drawn.
static void playRules(App* app, int frameStart, PhaseTimer& timer) {
    // Ticks compare as unsigned so the wave clock survives the counter wrapping.
    if (static_cast<Uint32>(frameStart) > static_cast<Uint32>(app->nextWaveTime))
        setWave(app, app->currentWave + 1);
    spawnEnemy(app);
    timer.lap(&FramePhases::spawnMs);
    moveEnemies(app);
    timer.lap(&FramePhases::enemiesMs);
    gameplayRules(app);
    timer.lap(&FramePhases::rulesMs);
}

static int step(App* app, const FrameInput* input, PhaseTimer& timer) {
    bindGame(app);
    app->sounds.count = 0;
    beginStepInput(input);
    const int frameStart = static_cast<int>(gameTicks());
    movePrepare(app);
    timer.lap(&FramePhases::gridsMs);
    bindKeyboard(app);
    timer.lap(&FramePhases::inputMs);
    if (inPlay(app)) playRules(app, frameStart, timer);
    app->view.clock = lastStepReading();
    endStepInput();
    return frameStart;
}

int stepFrame(App* app, const FrameInput* input) {
    PhaseTimer timer(nullptr);
    return step(app, input, timer);
}

void drawFrame(App* app) {
    if (inPlay(app)) waitForArena(app);
    // In play the opaque arena picture is copied over the whole screen before
    // anything else is drawn, so the grey under it would never be seen.
    if (!(inPlay(app) && arenaCoversScreen(app))) clearScreen(app);
    if (app->creditsPage != 0) {
        renderCredits(app);
    } else if (app->mode == kModeMainMenu || app->mode == kModePausedMenu) {
        renderMenu(app);
    } else if (app->mode == kModePlaying) {
        renderGameplay(app);
    }
    netDrawNotice(app);
}

int runFrame(App* app, FramePhases* phases) {
    if (phases) *phases = FramePhases{};
    PhaseTimer timer(phases);
    screenSettleStep();
    // The computer's pad input for this frame goes in front of its events; it
    // reads the state as the last frame left it, like a player looking at the screen.
    computerFrame(app);
    timer.lap(&FramePhases::thinkMs);
    const int frameStart = step(app, nullptr, timer);
    // What the frame asked to be heard, once: a frame stepped again is silent.
    playRequestedSounds(app);
    if (app->creditsPage == 0 && (app->mode == kModeMainMenu || app->mode == kModePausedMenu))
        playMusic(marlow_low_ogg, marlow_low_ogg_len, -1);
    drawFrame(app);
    timer.lap(&FramePhases::drawMs);
    SDL_Flip(app->screen);
    timer.lap(&FramePhases::flipMs);
    replayEndFrame();
    return frameStart;
}

int runFrameUnseen(App* app) {
    computerFrame(app);
    const int frameStart = stepFrame(app);
    replayEndFrame();
    return frameStart;
}

int frameDelay(int frameStart, int now) {
    const int delay = kFrameMs - (now - frameStart);
    return delay < 0 ? 0 : delay;
}

void handleDelay(int frameStart) {
    // Pacing is not part of the game: it reads the live clock, which a replay
    // neither records nor plays back.
    gameSleep(static_cast<Uint32>(frameDelay(frameStart, static_cast<int>(liveTicks()))));
}

namespace {
double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}
}  // namespace

int startUp(App* app, StartupTimes* times, const Options* options) {
    StartupTimes ignored{};
    if (!times) times = &ignored;
    const Options defaults;
    if (!options) options = &defaults;
    applyCompatHints();  // before SDL reads its environment
    nameWindowClass();
    if (options->mute) muteSound();
    auto phase = SteadyClock::now();
    seedChosen = options->seedGiven;
    chosenSeed = options->seed;
    appInit(app);
    times->audioMs = msSince(phase);
    phase = SteadyClock::now();
    // The rotated sheets are built while the menu shows; the first body
    // drawn waits for them if they are not done.
    sprite_build_in_background(true);
    renderInit(app, options->screen);
    sprite_build_in_background(false);
    times->videoAndPicturesMs = msSince(phase);
    phase = SteadyClock::now();
    arenaDecodeInBackground(true);
    gameInit(app);
    arenaDecodeInBackground(false);
    times->gameInitMs = msSince(phase);
    phase = SteadyClock::now();
    // A replay plays with the keys it was recorded with and leaves keys.ini alone.
    // A headless match with the computer plays with the built-in keys: it
    // reads no keys.ini, and writes none.
    if (replayPlaying()) {
        replayApplyBindings();
    } else if (!options->headless) {
        const std::string keyFile = keyFilePath(options->desktop);
        if (!keyFile.empty()) conf_keys_load(keyFile.c_str());
    }
    netApplyBindings();
    times->keysMs = msSince(phase);
    phase = SteadyClock::now();
    // Decoded while the menu shows, which plays no effect.
    sound_effects_in_background(true);
    loadSFX();
    sound_effects_in_background(false);
    times->soundsMs = msSince(phase);
    phase = SteadyClock::now();
    init_font();
    times->fontsMs = msSince(phase);
    if (SDL_Init(SDL_INIT_EVERYTHING) < 0) return 1;
    gamepadInit();
    // Seated before a replay's pads are set up, which seat the recorded ones.
    if (options->computer[0].on || options->computer[1].on) computerStart(options->computer, matchSeed);
    replayApplyGamepads();  // a replay drives the pads it was recorded with
    netAfterStartUp(app);
    return 0;
}

namespace {
// What the frame-rate log calls the screen the last frame showed.
const char* screenName(const App* app) {
    if (app->creditsPage != 0) return "credits";
    switch (app->mode) {
        case kModeMainMenu: return "menu";
        case kModePausedMenu: return "paused";
        case kModePlaying: return "playing";
        default: return "other";
    }
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(SteadyClock::now().time_since_epoch()).count();
}
}  // namespace

int SDL_main(int argc, char** argv) {
    const double mainMs = wallMs();
    Options options;
    const int answered = answerCommandLine(argc, argv, &options);
    if (answered >= 0) return answered;
    if (options.find) return netFind();
    const bool computerMatch = options.headless && options.playPath.empty();
    if (computerMatch) {
        // Before SDL starts: no window and no sound device; a pinned clock
        // makes the seed the whole match.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        clockPin(1000);
    }
    if (!options.playPath.empty()) {
        std::string error;
        if (!replayPlayStart(options.playPath.c_str(), &error)) {
            fprintf(stderr, "vexhollow: %s: %s\n", options.playPath.c_str(), error.c_str());
            return 2;
        }
        if (options.headless) {
            // Before SDL starts: no window and no sound device.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
    } else if (!options.recordPath.empty()) {
        replayRecordStart(options.recordPath.c_str());
    }
    // Network play: the host starts listening and the joiner finds the host
    // before anything starts; both wait for the match after start-up, with
    // the window open.
    if (!netStart(options)) return 1;
    // The record is large (a thousand zombie slots and six tile grids), so it
    // lives in static storage; it is still this function's for the whole run.
    static App app;
    if (startUp(&app, nullptr, &options) != 0) return 1;
    if (computerMatch) {
        const MatchOutcome outcome =
            playComputerMatch(&app, options.frames ? options.frames : kComputerMatchFrames);
        soundEffectsFinish();
        waitForArena(&app);
        replayFinish(outcome.digest);
        printf("%s\n", describeMatch(outcome).c_str());
        renderTerminate(&app);
        endNowOnSdl12Compat(0);
        return 0;
    }
    FpsLog fps;
    fpsLogFromEnvironment(&fps);
    SyncTest* syncTest = options.synctest ? syncTestStart(&app) : nullptr;
    uint32_t frames = 0;
    while (app.mode != kModeQuit && !replayPlaybackOver()) {
        // A replay's frame start is a recorded reading; pacing needs a live one.
        const int paceStart = static_cast<int>(liveTicks());
        // A network frame may wait for the other player's input first.
        if (!netBeginFrame(&app)) continue;
        const bool networked = netActive();
        if (syncTest) syncTestBeforeFrame(syncTest);
        const int frameStart = runFrame(&app);
        fpsLogShown(&fps, mainMs, wallMs(), screenName(&app));
        if (syncTest) syncTestAfterFrame(syncTest);
        netEndFrame(&app);
        saveScreenIfAsked(app.screen, ++frames);
        if (!options.headless) {
            // A network frame is paced from before its wait, and the side that
            // runs ahead of the other lets it catch up, a few ms a frame.
            if (networked)
                netIdle(frameDelay(paceStart, static_cast<int>(liveTicks())) + netSlowdownMs());
            else
                handleDelay(replayPlaying() ? paceStart : frameStart);
        }
        fpsLogFrame(&fps, wallMs(), screenName(&app));
    }
    fpsLogClose(&fps);
    // Helpers still decoding (a very quick quit) finish before the program ends.
    soundEffectsFinish();
    waitForArena(&app);
    const uint64_t digest = gameDigest(&app);
    replayFinish(digest);
    netFinish();
    // (A network match prints its own line when it ends.)
    if (options.headless) printf("frames %u digest %016llx\n", frames, static_cast<unsigned long long>(digest));
    // Joining that failed once the window was up ends as a failed start.
    int status = netExitStatus();
    if (syncTest) {
        printf("synctest: %u frames, %u mismatches\n", syncTestFrames(syncTest), syncTestMismatches(syncTest));
        if (syncTestMismatches(syncTest) > 0) status = 1;
        syncTestFinish(syncTest);
    }
    renderTerminate(&app);
    endNowOnSdl12Compat(status);
    return status;
}
