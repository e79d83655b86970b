#include "vexhollow.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include <SDL/SDL_image.h>

#include "platform/compat.h"
#include "config.h"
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
#include "render.h"
#include "session/replay.h"
#include "resources.h"
#include "sound.h"
#include "sprite.h"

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

// A replay session records every reading, or answers from its file; in a
// network match the host's reading for the frame stands in for the live one.
Uint32 gameTicks() { return replayClock(netClock(liveTicks())); }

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

// ---- start-up and new games ------------------------------------------------

void appInit(App* app) {
    // The seed a replay records, or the recorded one when playing it back.
    // In a network match, the host's seed.
    srand(replaySeed(netSeed(static_cast<unsigned>(time(nullptr)))));
    memset(app, 0, sizeof(*app));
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

// ---- the arena picture ------------------------------------------------------------
//
// Two pictures: the clean arena, decoded once for the whole run and never
// drawn on, and the picture shown (app->mapImage), in the screen's format,
// which takes the blood of the game in play. A new game copies the clean
// picture over the shown one, so no game decodes or allocates a picture of its
// own: a 3 MB picture made and freed every game left the C library holding
// more memory with each game.
//
// The game made at start-up is never played before a new game is chosen, so
// the clean picture (the largest picture there is) is decoded on a helper
// thread then. Play waits for it, and the first new game takes it as its own.
// Main thread only, apart from the decoding itself.
namespace {
bool arenaInBackground = false;
std::thread* arenaDecoder = nullptr;  // never destroyed while running: the program may end first
SDL_Surface* decodedArena = nullptr;
SDL_Surface* cleanArena = nullptr;

SDL_Surface* decodeArena() { return loadEmbeddedImage(map01_png, map01_png_len, "map01_png"); }

void keepCleanArena(SDL_Surface* decoded) {
    if (cleanArena) SDL_FreeSurface(cleanArena);
    cleanArena = decoded;
    // Only ever copied: without its alpha flag, a copy into the screen's format
    // gives the pixels a conversion to that format gives.
    SDL_SetAlpha(cleanArena, 0, SDL_ALPHA_OPAQUE);
}

// The clean picture over the picture shown; the shown one is made only when
// there is none to reuse (the first game, or a picture the copy cannot fill).
void showCleanArena(App* app) {
    SDL_Surface*& shown = app->mapImage;
    const bool fits = shown && shown->w == cleanArena->w && shown->h == cleanArena->h;
    if (fits && SDL_BlitSurface(cleanArena, nullptr, shown, nullptr) == 0) return;
    if (shown) SDL_FreeSurface(shown);
    // Opaque and drawn whole every frame: kept in the screen's format.
    shown = displayFormatCopy(cleanArena);
    if (!shown) shown = SDL_ConvertSurface(cleanArena, cleanArena->format, SDL_SWSURFACE);
}
}  // namespace

void arenaDecodeInBackground(bool on) { arenaInBackground = on; }

void waitForArena(App* app) {
    if (!arenaDecoder) return;
    arenaDecoder->join();
    delete arenaDecoder;
    arenaDecoder = nullptr;
    keepCleanArena(decodedArena);
    decodedArena = nullptr;
    showCleanArena(app);  // the screen's format: main thread
}

void loadMap(App* app) {
    if (arenaDecoder) {
        // A clean picture still being decoded: this game shows it.
        waitForArena(app);
    } else if (arenaInBackground) {
        // Nothing is shown until it is decoded.
        if (app->mapImage) SDL_FreeSurface(app->mapImage);
        app->mapImage = nullptr;
        arenaDecoder = new std::thread(
            [] {
                giveWayToMainThread();
                decodedArena = decodeArena();
            });
    } else {
        // The previous game's blood goes with the copy.
        if (!cleanArena) keepCleanArena(decodeArena());
        showCleanArena(app);
    }
    if (app->hitMapImage) SDL_FreeSurface(app->hitMapImage);
    app->hitMapImage = loadEmbeddedImage(map01_hit_png, map01_hit_png_len, "map01_hit_png");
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

static void playFrame(App* app, int frameStart, PhaseTimer& timer) {
    waitForArena(app);
    // Ticks compare as unsigned so the wave clock survives the counter wrapping.
    if (static_cast<Uint32>(frameStart) > static_cast<Uint32>(app->nextWaveTime))
        setWave(app, app->currentWave + 1);
    spawnEnemy(app);
    timer.lap(&FramePhases::spawnMs);
    moveEnemies(app);
    timer.lap(&FramePhases::enemiesMs);
    renderGameplay(app);
    timer.lap(&FramePhases::drawMs);
}

int runFrame(App* app, FramePhases* phases) {
    if (phases) *phases = FramePhases{};
    PhaseTimer timer(phases);
    const int frameStart = static_cast<int>(gameTicks());
    // In play the opaque arena picture is copied over the whole screen before
    // anything else is drawn, so the grey under it would never be seen.
    const bool arenaHidesGrey = inPlay(app) && arenaCoversScreen(app);
    if (!arenaHidesGrey) clearScreen(app);
    timer.lap(&FramePhases::drawMs);
    movePrepare(app);
    timer.lap(&FramePhases::gridsMs);
    bindKeyboard(app);
    timer.lap(&FramePhases::inputMs);
    // A key that left play this frame: nothing has been drawn since, so the
    // grey comes now instead.
    if (arenaHidesGrey && !inPlay(app)) clearScreen(app);
    if (app->creditsPage != 0) {
        renderCredits(app);
    } else if (app->mode == kModeMainMenu || app->mode == kModePausedMenu) {
        playMusic(marlow_low_ogg, marlow_low_ogg_len, -1);
        renderMenu(app);
    } else if (app->mode == kModePlaying) {
        playFrame(app, frameStart, timer);
    }
    netDrawNotice(app);
    timer.lap(&FramePhases::drawMs);
    SDL_Flip(app->screen);
    timer.lap(&FramePhases::flipMs);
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
    if (options->mute) muteSound();
    auto phase = SteadyClock::now();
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
    if (replayPlaying())
        replayApplyBindings();
    else
        conf_keys_load("keys.ini");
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
    Options options;
    const int answered = answerCommandLine(argc, argv, &options);
    if (answered >= 0) return answered;
    if (!options.playPath.empty()) {
        std::string error;
        if (!replayPlayStart(options.playPath.c_str(), &error)) {
            fprintf(stderr, "%s: %s: %s\n", argc > 0 ? argv[0] : "vexhollow", options.playPath.c_str(),
                    error.c_str());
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
    // Network play: the joiner agrees on the match and the host starts
    // listening before anything starts (it waits for the joiner after start-up).
    if (!netStart(options)) return 1;
    const bool networked = netActive();
    // The record is large (a thousand zombie slots and six tile grids), so it
    // lives in static storage; it is still this function's for the whole run.
    static App app;
    if (startUp(&app, nullptr, &options) != 0) return 1;
    FpsLog fps;
    fpsLogFromEnvironment(&fps);
    uint32_t frames = 0;
    while (app.mode != kModeQuit && !replayPlaybackOver()) {
        // A replay's frame start is a recorded reading; pacing needs a live one.
        const int paceStart = static_cast<int>(liveTicks());
        // A network frame waits for the other player's input first.
        if (!netBeginFrame(&app)) continue;
        const bool lockstep = netActive();
        const int frameStart = runFrame(&app);
        netEndFrame(&app);
        saveScreenIfAsked(app.screen, ++frames);
        if (!options.headless) handleDelay(replayPlaying() || lockstep ? paceStart : frameStart);
        fpsLogFrame(&fps, wallMs(), screenName(&app));
    }
    fpsLogClose(&fps);
    // Helpers still decoding (a very quick quit) finish before the program ends.
    soundEffectsFinish();
    waitForArena(&app);
    const uint64_t digest = gameDigest(&app);
    replayFinish(digest);
    netFinish();
    if (options.headless || networked) printf("frames %u digest %016llx\n", frames, static_cast<unsigned long long>(digest));
    renderTerminate(&app);
    endNowOnSdl12Compat(0);
    return 0;
}
