// The one game-state record and the small records it is built from.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

#include "aStarLibrary.h"
#include "state/random.h"

constexpr int kTileSize = 32;
constexpr int kTilesX = 32;
constexpr int kTilesY = 24;
constexpr int kScreenW = kTilesX * kTileSize;  // 1024
constexpr int kScreenH = kTilesY * kTileSize;  // 768
constexpr int kEnemySlots = 1000;
constexpr int kMaxWaves = 32;

// Application modes.
enum Mode : int {
    kModeMainMenu = 0,
    kModePausedMenu = 1,
    kModePlaying = 2,
    kModeQuit = 6,
};

// Body states (also the sprite-sheet row a body is drawn with).
enum BodyState : int {
    kStateWalk = 0,     // zombies: walking; head: lying; special: held
    kStateAttack = 1,   // zombies: biting;  head: carried; special: flying
    kStateDown = 2,     // zombies: dying;   special: landed
};

// 32 columns x 24 rows, column by column: grid[tx][ty] is element tx * 24 + ty.
using TileGrid = int[kTilesX][kTilesY];

// A sprite sheet and its pre-rotated copy (24 headings of 15 degrees).
struct Sprite {
    int x0;
    int y0;
    int frameW;
    int frameH;
    int frameCount;
    SDL_Surface* source;
    int rotW;
    int rotH;
    SDL_Surface* sheet;
};

// Anything that moves and is drawn rotated.
struct Body {
    float x;
    float y;
    int state;
    float angle;   // degrees, 0 along +x, 90 up the screen
    float frame;
    float turnRate;
    float baseSpeed;
    float speed;   // pixels per frame
    Sprite* sprite;
    float life;
    float bounty;
    int kills;
    float damage;
};

struct Player;

// One zombie slot.
struct Enemy {
    Body body;
    int pathSlot;
    int otherPath1;
    int otherPath2;
    Player* target;
    int active;
    int variant;
    int lastPlanTime;
};

// A player, and also the idol head (of which only sprite and body matter).
struct Player {
    Sprite sprite;
    Sprite specialSprite;
    Body body;
    Body special;
    int charge;
    const char* name;
    int carrying;
    int lastBittenTime;
    int homeX;
    int homeY;
    int screamed;  // the death scream of this fall has played; cleared once life is above 0
};

// One row of the wave table.
struct Wave {
    int duration;
    int spawnInterval;
    int batchSize;
    int maxAlive;
    int maxSpawned;
};

struct SpawnCell {
    int x;
    int y;
};

// ---- parts of the state beside the game's own fields ----

// Sounds the rules asked for in a step, with the sample each drew, for the
// caller to play once the frame is shown; a step run again plays nothing.
constexpr int kSoundKinds = 7;       // the SoundEffect values of sound.h
constexpr int kSoundRequests = 64;  // more in one frame than the mixer's channels
struct SoundRequest {
    int effect;
    int sample;  // index into the effect's sample slots
};
struct SoundQueue {
    int count;  // requests this step (those beyond kSoundRequests are not kept)
    SoundRequest requests[kSoundRequests];
    int asked[kSoundKinds];  // requests of each effect since the game state began
};

// The blood splats of this game, in the order they fell: the arena picture
// shown is the clean arena with these painted over it, so a restored game
// shows exactly its own blood. A ring: beyond kBloodSplats the oldest give way
// (they stay painted, but a picture rebuilt after a restore loses them).
constexpr int kBloodSplats = 16384;
struct BloodSplat {
    int16_t x;  // where the splat's top-left corner lands on the arena
    int16_t y;
    uint8_t column;  // the splat's cell in the blood sheet
    uint8_t row;
    uint32_t trail;  // a checksum of every splat up to this one
};
struct BloodLog {
    uint32_t total;  // splats fallen this game
    BloodSplat splats[kBloodSplats];  // splat i at i % kBloodSplats
};

// What each gamepad holds, changed only by its events.
constexpr int kPadSlots = 8;
struct PadHold {
    Uint8 hat;    // SDL_HAT_* bits of hat 0
    int stickX;   // -1, 0 or 1: the left stick beyond the dead zone
    int stickY;   // -1 up, 1 down
    Uint32 face;  // one bit per face button held
};

// Values the frame of play is drawn with, kept by the step at the point of
// the rules where the frame shows them: the heads-up display, the players
// and the hints are drawn before the life rules of the same frame run, and a
// landing projectile before it is put away.
struct PlayerView {
    float life;  // the heads-up display's
    int kills;
    int charge;
    Body body;          // as drawn
    int specialShown;   // whether the projectile is drawn, and as what
    Body special;
    int carrying;       // as the hints see it
};
struct FrameView {
    Uint32 clock;  // the frame's clock reading: the countdown and the blinking
    PlayerView players[2];
    int player1Down;  // as the hints see it
};

// What the drawing side has painted into the shown arena picture.
struct ArenaPainting {
    uint32_t total;  // splats painted, or kRepaintArena: start again from the clean arena
    uint32_t trail;  // the checksum of the last one painted
};
constexpr uint32_t kRepaintArena = 0xFFFFFFFFu;

struct App {
    SDL_Surface* screen;
    Sprite enemySprite;
    SDL_Surface* heartFull;
    SDL_Surface* heartEmpty;
    SDL_Surface* heartQuarter;
    SDL_Surface* heartHalf;
    SDL_Surface* heartThreeQuarters;
    int mode;
    Wave waves[kMaxWaves];
    SDL_Surface* mapImage;
    SDL_Surface* hitMapImage;
    Enemy enemies[kEnemySlots];
    int planCursor;
    int nextSpawnTime;
    int waveSpawned;
    int waveAlive;
    TileGrid obstacleGrid;
    TileGrid wallGrid;
    TileGrid solidGrid;
    TileGrid occupantGrid;
    SpawnCell spawnCells[kTilesX * kTilesY];
    int spawnCellCount;
    TileGrid dangerGrid;
    TileGrid bloodGrid;
    int dangerDiffuseTime;
    int bloodDiffuseTime;
    Player player1;
    Player player2;
    Player head;
    int gameStartTime;
    int nextWaveTime;
    int waveCount;
    int currentWave;
    Player* winner;
    int creditsPage;
    int menuSelection;
    SDL_Surface* menuPicture;
    SDL_Surface* logoImage;
    SDL_Surface* chargeBarImage;
    int enemyFramesPerVariant;
    int enemyVariantCount;
    SDL_Surface* bloodImage;
    SDL_Surface* sponsorImage;

    // The game's own tables and generator, part of its state.
    GameRandom rng;
    PathTables paths;
    PadHold pads[kPadSlots];
    BloodLog blood;
    FrameView view;
    SoundQueue sounds;

    // Pictures: the arena as decoded (mapImage is it with this game's blood).
    SDL_Surface* cleanArena;
    mutable ArenaPainting painted;  // drawing keeps its own account here
};

// Points the path finder's tables and the sound requests at this game: every
// step binds its game first, so several games can live in one process.
void bindGame(App* app);
App* boundGame();
// A draw from the game's generator (as rand()).
int gameRand(App* app);

// What the keys drive this frame: a menu (the main or paused menu, or the
// credits pages over either), or a game in play.
inline bool inMenus(const App* app) {
    return app->mode == kModeMainMenu || app->mode == kModePausedMenu || app->creditsPage != 0;
}
inline bool inPlay(const App* app) { return app->mode == kModePlaying && app->creditsPage == 0; }

// The game's only clock. Every rule that needs the time asks here, so tests can
// pin it and drive frames without waiting.
Uint32 gameTicks();
void gameSleep(Uint32 ms);   // sleeps, or advances a pinned clock
void clockPin(Uint32 ms);    // from now on gameTicks() answers ms
void clockAdvance(Uint32 ms);
void clockRelease();         // back to SDL's tick counter
// The clock as it reads now (pinned or SDL's), past any replay or network
// match: for pacing, and for the reading a network host sends.
Uint32 liveTicks();
