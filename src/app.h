// The one game-state record and the small records it is built from.
#pragma once

#include <SDL/SDL.h>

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
};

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
