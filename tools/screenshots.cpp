// Renders the menus, a credits page and moments of a game to PNG files, with
// the dummy video driver and the game clock pinned, so the pictures come out
// the same on every run.
//   build/tools/screenshots [output directory, default screenshots]
// PNGs are written with ImageMagick's convert (installed by scripts/install-deps).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.h"
#include "config.h"
#include "font.h"
#include "render.h"
#include "sound.h"
#include "vexhollow.h"
#include "tool_support.h"

namespace {

std::string outDir = "screenshots";
int failures = 0;

void save(App* app, const char* name) {
    const std::string bmp = outDir + "/" + name + ".bmp";
    const std::string png = outDir + "/" + name + ".png";
    if (SDL_SaveBMP(app->screen, bmp.c_str()) != 0) {
        fprintf(stderr, "screenshots: cannot write %s: %s\n", bmp.c_str(), SDL_GetError());
        ++failures;
        return;
    }
    const std::string command = "convert '" + bmp + "' '" + png + "'";
    if (system(command.c_str()) != 0) {
        fprintf(stderr, "screenshots: convert failed, %s kept as BMP\n", bmp.c_str());
        ++failures;
        return;
    }
    remove(bmp.c_str());
    printf("%s\n", png.c_str());
}

// Frames at 33 ms of pinned game time each, as the paced loop would run them.
void play(App* app, int frames) {
    for (int i = 0; i < frames; ++i) {
        runFrame(app);
        clockAdvance(kFrameMs);
    }
}

// Runs frames until the next one falls in an even half-second, when the
// hints are lit, and draws that one.
void playToLitHints(App* app) {
    while ((gameTicks() / 500) % 2 != 0) play(app, 1);
    play(app, 1);
}

int activeZombies(const App* app) {
    int n = 0;
    for (const Enemy& e : app->enemies) n += e.active;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) outDir = argv[1];
    mkdir(outDir.c_str(), 0755);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    // Start-up as the game does it, on a pinned clock; the built-in key
    // bindings are used, so no keys.ini is read or written.
    static App app;
    clockPin(1000000);
    appInit(&app);
    srand(7);
    renderInit(&app);
    gameInit(&app);
    loadSFX();
    init_font();
    if (SDL_Init(SDL_INIT_EVERYTHING) < 0) return 1;

    // Menus and credits.
    app.mode = kModeMainMenu;
    app.menuSelection = 1;
    play(&app, 1);
    save(&app, "01-main-menu");
    app.mode = kModePausedMenu;
    app.menuSelection = 0;
    play(&app, 1);
    save(&app, "02-paused-menu");
    app.creditsPage = 1;
    play(&app, 1);
    save(&app, "03-credits-page-1");
    app.creditsPage = 0;

    // A new game, first frame.
    app.mode = kModePlaying;
    gameInit(&app);
    play(&app, 1);
    save(&app, "04-game-start");

    // The first waves: both players lash out now and then; at the end
    // player 2 holds the attack key and charges.
    const int p1Attack = keybind[5];
    const int p2Attack = keybind[11];
    for (int i = 0; i < 330; ++i) {
        if (i % 10 == 0) pushKeyEvent(p1Attack, false);
        if (i % 10 == 5 && i < 290) pushKeyEvent(p2Attack, false);
        holdKey(p2Attack, i > 290);
        play(&app, 1);
    }
    playToLitHints(&app);
    save(&app, "05-wave-in-progress");
    printf("  %d zombies on screen, wave %d\n", activeZombies(&app), app.currentWave + 1);

    // Player 1 goes to the idol, charges, lifts it and walks off with it.
    holdKey(p2Attack, false);
    pushKeyEvent(p2Attack, false);
    play(&app, 1);
    Player& p1 = app.player1;
    p1.body.x = app.head.body.x - 24;
    p1.body.y = app.head.body.y;
    p1.body.angle = 0;
    p1.body.state = kStateWalk;
    p1.body.life = 9;
    for (int i = 0; i < 60 && !p1.carrying; ++i) {
        holdKey(p1Attack, true);
        play(&app, 1);
    }
    if (!p1.carrying) fprintf(stderr, "screenshots: player 1 did not pick the idol up\n");
    // Toward home (down and left), the idol held in front.
    holdKey(keybind[2], true);
    holdKey(keybind[3], true);
    play(&app, 40);
    holdKey(keybind[2], false);
    holdKey(keybind[3], false);
    playToLitHints(&app);
    save(&app, "06-carrying-the-idol");
    holdKey(p1Attack, false);
    releaseAllKeys();

    // A won game: the zombies fall where they stand.
    app.winner = &app.player1;
    play(&app, 20);
    save(&app, "07-won-game");

    // A draw: the zombies have destroyed the idol.
    gameInit(&app);
    play(&app, 400);
    app.head.body.life = 0;
    play(&app, 10);
    save(&app, "08-draw");

    return failures == 0 ? 0 : 1;
}
