// Renders the menus, a credits page and moments of a game to PNG files, with
// the dummy video driver and the game clock pinned, so the pictures come out
// the same on every run.
//   build/tools/screenshots [output directory, default screenshots]
// PNGs are written with ImageMagick's convert (installed by scripts/install-deps).
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL/SDL_gfxPrimitives.h>

#include "app.h"
#include "config.h"
#include "font.h"
#include "gameplay.h"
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

float headingTo(float fromX, float fromY, float toX, float toY) {
    const float a = std::atan2(fromY - toY, toX - fromX) * 180.0f / static_cast<float>(M_PI);
    return a <= 0 ? a + 360.0f : a;
}

float distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

// Fills the arena with a crowd round the two players: the current wave row is
// widened so spawnEnemy releases `count` zombies at once, then each is set down
// on open floor within `radius` of (cx, cy), clear of the players and of the
// others, facing the nearer player.
int gatherCrowd(App* app, int count, float cx, float cy, float radius) {
    if (app->currentWave < 0) setWave(app, 0);
    Wave& w = app->waves[app->currentWave];
    for (int tries = 0; tries < 20 && activeZombies(app) < count; ++tries) {
        const int missing = count - activeZombies(app);
        w.batchSize = 2 * missing;
        w.maxAlive = app->waveAlive + missing;
        w.maxSpawned = app->waveSpawned + missing;
        app->nextSpawnTime = 0;
        spawnEnemy(app);
    }
    const Player* players[] = {&app->player1, &app->player2};
    float placedX[kEnemySlots], placedY[kEnemySlots];
    int placed = 0;
    for (Enemy& e : app->enemies) {
        if (!e.active) continue;
        for (int attempt = 0; attempt < 400; ++attempt) {
            const float a = static_cast<float>(rand() % 3600) * static_cast<float>(M_PI) / 1800.0f;
            const float r = radius * std::sqrt(static_cast<float>(rand() % 1000) / 1000.0f);
            const float x = cx + r * std::cos(a), y = cy + r * std::sin(a);
            const int tx = static_cast<int>(x) / kTileSize, ty = static_cast<int>(y) / kTileSize;
            if (x < 0 || y < 0 || tx >= kTilesX || ty >= kTilesY || app->obstacleGrid[tx][ty]) continue;
            bool clear = true;
            for (const Player* p : players) clear = clear && distance(x, y, p->body.x, p->body.y) > 30;
            for (int i = 0; i < placed && clear; ++i) clear = distance(x, y, placedX[i], placedY[i]) > 15;
            if (!clear) continue;
            e.body.x = x;
            e.body.y = y;
            placedX[placed] = x;
            placedY[placed] = y;
            ++placed;
            break;
        }
        const Player* near = distance(e.body.x, e.body.y, players[0]->body.x, players[0]->body.y) <
                                     distance(e.body.x, e.body.y, players[1]->body.x, players[1]->body.y)
                                 ? players[0]
                                 : players[1];
        e.body.angle = headingTo(e.body.x, e.body.y, near->body.x, near->body.y);
    }
    return activeZombies(app);
}

// A ring a few pixels thick, so it reads over any part of the arena.
void ring(SDL_Surface* s, int x, int y, int radius, Uint32 rgba) {
    for (int r = radius - 1; r <= radius + 1; ++r) circleColor(s, static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Sint16>(r), rgba);
}

// A label on a dark band, with a line from it to the point it names.
void label(SDL_Surface* s, int x, int y, int toX, int toY, const char* text, Uint32 rgba) {
    lineColor(s, static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Sint16>(toX), static_cast<Sint16>(toY), rgba);
    const int w = static_cast<int>(std::strlen(text)) * 9 + 12;
    boxRGBA(s, static_cast<Sint16>(x), static_cast<Sint16>(y - 14), static_cast<Sint16>(x + w), static_cast<Sint16>(y + 14), 0, 0, 0, 200);
    rectangleColor(s, static_cast<Sint16>(x), static_cast<Sint16>(y - 14), static_cast<Sint16>(x + w), static_cast<Sint16>(y + 14), rgba);
    const SDL_Color c = {static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8), 0};
    text_write_raw(s, x + 6, y - 11, text, c, 16);
}

// The first frame of a new game with each player's home tile and the idol
// marked where the arena map puts them: the home tile's outline with the
// 14.4-pixel circle the idol itself must enter, and the 32-pixel circle round
// the idol's centre that a player's centre must be inside to pick it up.
void markHomesAndIdol(App* app) {
    SDL_Surface* s = app->screen;
    const Uint32 p1 = 0xff50ffff, p2 = 0x40ffffff, idol = 0xffe020ff;
    const struct { const Player* who; Uint32 colour; const char* text; int dx, dy; } homes[] = {
        {&app->player1, p1, "player 1 home (Mr. Rex K.): tile 3, 20", 40, -70},
        {&app->player2, p2, "player 2 home (Mr. Osric V.): tile 28, 3", -420, 70},
    };
    for (const auto& h : homes) {
        const int x = h.who->homeX, y = h.who->homeY;
        rectangleColor(s, static_cast<Sint16>(x - 16), static_cast<Sint16>(y - 16), static_cast<Sint16>(x + 15), static_cast<Sint16>(y + 15), h.colour);
        rectangleColor(s, static_cast<Sint16>(x - 17), static_cast<Sint16>(y - 17), static_cast<Sint16>(x + 16), static_cast<Sint16>(y + 16), h.colour);
        circleColor(s, static_cast<Sint16>(x), static_cast<Sint16>(y), 14, h.colour);
        label(s, x + h.dx, y + h.dy, x, y, h.text, h.colour);
    }
    const int ix = static_cast<int>(app->head.body.x), iy = static_cast<int>(app->head.body.y);
    ring(s, ix, iy, 32, idol);
    label(s, ix + 60, iy + 90, ix, iy, "the idol: pick-up reach 32 px", idol);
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
    markHomesAndIdol(&app);
    save(&app, "10-homes-and-idol");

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

    // A crowd: both players back to back in the open west hall among more than
    // a hundred zombies; player 1 cracks the whip at the nearest ones.
    gameInit(&app);
    play(&app, 2);
    app.player1.body.x = 232;
    app.player1.body.y = 340;
    app.player1.body.angle = 15;
    app.player2.body.x = 292;
    app.player2.body.y = 356;
    app.player2.body.angle = 195;
    for (Player* p : {&app.player1, &app.player2}) {
        p->body.state = kStateWalk;
        p->body.frame = 0;
        p->body.life = 9;
    }
    const int crowd = gatherCrowd(&app, 130, 262, 348, 240);
    play(&app, 1);
    // A whip stroke shows its crack on the seventh drawn frame after the release.
    pushKeyEvent(p1Attack, false);
    play(&app, 7);
    save(&app, "08-crowd");
    printf("  %d zombies placed, %d on screen\n", crowd, activeZombies(&app));

    // A draw: the zombies have destroyed the idol.
    gameInit(&app);
    play(&app, 400);
    app.head.body.life = 0;
    play(&app, 10);
    save(&app, "09-draw");

    return failures == 0 ? 0 : 1;
}
