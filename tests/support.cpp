/*
 * Brings the game up once on dummy drivers and gives tests a known starting point. A global gtest
 * environment holds the single App; freshGame pins the clock, seeds the random numbers and starts
 * a new game on it, and GameTest does this before each of its tests. Since the App is shared,
 * state that a new game does not reset carries over from one test to the next. runFrames plays on
 * from there, and gameStateLine, readPixel and samePixels turn the result into something to
 * compare.
 */
#include "support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "font.h"
#include "render.h"
#include "sound.h"
#include "vexhollow.h"

namespace {

// Brings SDL up the way the game does, once for the whole test program.
class HeadlessEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Both variables must be set before appInit, because SDL reads them when it starts its
        // video and audio.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        clockPin(100000);
        appInit(&app);
        renderInit(&app);
        init_font();
        loadSFX();
        gameInit(&app);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO);
    }
    App app{};
};

// Registered during static initialisation, before the tests run. gtest owns and deletes the
// object; its App is ready only after SetUp.
HeadlessEnvironment* environment = static_cast<HeadlessEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new HeadlessEnvironment));

}  // namespace

App* testApp() { return &environment->app; }

void freshGame(App* app, Uint32 now, unsigned seed) {
    clockPin(now);
    seedGameRandom(&app->rng, seed);
    // Events left over from an earlier test would otherwise reach this game's first frame.
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    releaseAllKeys();
    app->mode = kModePlaying;
    app->creditsPage = 0;
    app->menuSelection = 1;
    gameInit(app);
}

void identicalStart(App* app) {
    freshGame(app);
    app->head.body.frame = 0;
    app->head.body.state = kStateWalk;
    for (Player* p : {&app->player1, &app->player2}) {
        // Body{} would clear the sprite pointer as well, so it is kept aside and put back.
        Sprite* sprite = p->special.sprite;
        p->special = Body{};
        p->special.sprite = sprite;
    }
}

void GameTest::SetUp() {
    app = testApp();
    freshGame(app);
}

void GameTest::TearDown() { releaseAllKeys(); }

TempDir::TempDir() {
    char tmpl[] = "/tmp/vexhollow-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::filesystem::current_path(oldCwd_);
    // The error code keeps a failed clean-up from throwing out of the destructor. Owner rights are
    // added first, so a directory that a test made read-only can still be emptied.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void runFrames(App* app, int frames) {
    for (int i = 0; i < frames; ++i) {
        runFrame(app);
        clockAdvance(33);
    }
}

std::string gameStateLine(const App* app) {
    // Default stream precision is six significant digits, so smaller differences do not show.
    std::ostringstream out;
    out << "mode " << app->mode << " selection " << app->menuSelection << " credits " << app->creditsPage;
    for (const Player* p : {&app->player1, &app->player2, &app->head}) {
        const Body& b = p->body;
        out << " | " << b.x << "," << b.y << " angle " << b.angle << " state " << b.state << " frame "
            << b.frame << " life " << b.life << " charge " << p->charge << " carrying " << p->carrying
            << " special " << p->special.state;
    }
    int zombies = 0;
    for (const Enemy& e : app->enemies) zombies += e.active;
    out << " | zombies " << zombies << " wave " << app->currentWave;
    return out.str();
}

void readPixel(SDL_Surface* s, int x, int y, Uint8* r, Uint8* g, Uint8* b) {
    SDL_LockSurface(s);
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    Uint32 pixel = 0;
    switch (s->format->BytesPerPixel) {
    case 4: pixel = reinterpret_cast<const Uint32*>(row)[x]; break;
    case 2: pixel = reinterpret_cast<const Uint16*>(row)[x]; break;
    case 1: pixel = row[x]; break;
    default: pixel = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16); break;
    }
    SDL_UnlockSurface(s);
    SDL_GetRGB(pixel, s->format, r, g, b);
}

bool samePixels(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h || a->format->BytesPerPixel != b->format->BytesPerPixel) return false;
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    // Only width times bytes per pixel is compared, since the padding up to pitch may differ.
    bool same = true;
    for (int y = 0; y < a->h && same; ++y)
        same = std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                           static_cast<size_t>(a->w) * a->format->BytesPerPixel) == 0;
    SDL_UnlockSurface(b);
    SDL_UnlockSurface(a);
    return same;
}
