/*
 * Reads the arena from the hit map picture, then moves players, idol and zombies over it. moveInit
 * fills obstacleGrid and wallGrid once; movePrepare copies them into the working grids and stamps
 * the bodies on top. solidGrid decides where moveBody may step, occupantGrid tells is_hit who
 * stands on a tile, and walkability holds the path finder's costs. moveInit therefore has to come
 * before movePrepare, and movePrepare before the movers, which do not update the stamps
 * themselves. moveEnemies takes each zombie from path planning through walking and biting to its
 * death.
 */
#include "movement.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "aStarLibrary.h"
#include "gameplay.h"
#include "state/same_maths.h"

// ---- arena -----------------------------------------------------------------

namespace {

constexpr double kPi = 3.14159265358979323846;

// Tile of one pixel coordinate: truncate to int, then divide, both toward zero,
// so -31..-1 still land in tile 0. Values no int can hold are off the map.
inline int tileOf(float v) {
    // Written as a negated range test so that NaN, which fails both comparisons, also gives -1, a
    // tile insideArena rejects.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return -1;
    return static_cast<int>(v) / kTileSize;
}

inline bool insideArena(int tx, int ty) { return tx >= 0 && tx < kTilesX && ty >= 0 && ty < kTilesY; }

// Without a body no tile counts as its own, so callers may pass null for self.
inline bool ownTile(const Body* self, int tx, int ty) {
    return self && tileOf(self->x) == tx && tileOf(self->y) == ty;
}

Uint32 surfacePixel(const SDL_Surface* s, int x, int y) {
    // Rows are stepped by pitch, which counts bytes and may include padding beyond the visible
    // width. The surface has to be locked while its pixels are read.
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: return *reinterpret_cast<const Uint16*>(p);
    case 3:
        // Three-byte pixels have no integer type to read them with, so they are put together in
        // the machine's byte order, the form SDL_GetRGB expects.
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) return (p[0] << 16) | (p[1] << 8) | p[2];
        return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return *reinterpret_cast<const Uint32*>(p);
    }
}

void placeOnTile(Player* p, int px, int py, float angle, bool home) {
    p->body.x = static_cast<float>(px);
    p->body.y = static_cast<float>(py);
    p->body.angle = angle;
    // Only the players get a home position; for the idol moveInit passes false and its home fields
    // stay as they were.
    if (home) {
        p->homeX = px;
        p->homeY = py;
    }
}

}  // namespace

// Sorts a map pixel into a set of kMap bits, with a margin of 64 so that slightly impure colours
// still count. Magenta marks player 1's home, cyan player 2's and yellow the idol. Black (0, 0, 0)
// is both obstacle and wall, pure red (255, 0, 0) is an obstacle but no wall, and white is open
// ground.
int mapColourClass(int r, int g, int b) {
    int cls = 0;
    if (g < r - 64 && g < b - 64) cls |= kMapHome1;
    else if (r < g - 64 && r < b - 64) cls |= kMapHome2;
    else if (b < r - 64 && b < g - 64) cls |= kMapIdol;
    // Markers are kept out of the terrain tests because some would pass them: magenta (255, 0,
    // 255) has g + b = 255, not above r + 64 = 319, and the home tile would become an obstacle.
    if (!(cls & (kMapHome1 | kMapHome2 | kMapIdol))) {
        if (g + b <= r + 64) cls |= kMapObstacle;
        if (r + g + b <= 64) cls |= kMapWall;
    }
    // A spawn tile cannot also be an obstacle: that would need g + b <= r + 64, while this needs g
    // > r + b + 64.
    if (g > r + b + 64) cls |= kMapSpawn;
    return cls;
}

void moveInit(App* app) {
    std::memset(app->obstacleGrid, 0, sizeof(app->obstacleGrid));
    std::memset(app->wallGrid, 0, sizeof(app->wallGrid));
    app->spawnCellCount = 0;

    SDL_Surface* map = app->hitMapImage;
    // If the map is missing or cannot be locked, the grids stay clear, there are no spawn cells
    // and the bodies keep their positions.
    if (map && SDL_LockSurface(map) == 0) {
        // A smaller picture leaves the missing tiles as open ground.
        const int w = map->w < kTilesX ? map->w : kTilesX;
        const int h = map->h < kTilesY ? map->h : kTilesY;
        for (int tx = 0; tx < w; ++tx) {
            for (int ty = 0; ty < h; ++ty) {
                Uint8 r, g, b;
                SDL_GetRGB(surfacePixel(map, tx, ty), map->format, &r, &g, &b);
                const int cls = mapColourClass(r, g, b);
                // Bodies are placed at the tile's centre: with 32-pixel tiles, tile 3 gives 3 * 32
                // + 16 = 112.
                const int px = tx * kTileSize + kTileSize / 2;
                const int py = ty * kTileSize + kTileSize / 2;
                app->obstacleGrid[tx][ty] = (cls & kMapObstacle) ? 1 : 0;
                app->wallGrid[tx][ty] = (cls & kMapWall) ? 1 : 0;
                if (cls & kMapSpawn) {
                    app->spawnCells[app->spawnCellCount] = SpawnCell{tx, ty};
                    ++app->spawnCellCount;
                }
                // Should a marker colour cover several tiles, the last one scanned wins, going
                // down each column from left to right.
                if (cls & kMapHome1) placeOnTile(&app->player1, px, py, 90.0f, true);
                if (cls & kMapHome2) placeOnTile(&app->player2, px, py, 270.0f, true);
                if (cls & kMapIdol) placeOnTile(&app->head, px, py, 270.0f, false);
            }
        }
        SDL_UnlockSurface(map);
    }
    // Runs last because it copies the terrain grids and stamps the bodies at the places just set.
    movePrepare(app);
}

// Tells whether a body could stand at a pixel; off the map it could not. The body's own tile
// counts as empty, since movePrepare has stamped it solid with the body itself.
int is_empty(App* app, const Body* self, int x, int y) {
    const int tx = x / kTileSize;
    const int ty = y / kTileSize;
    if (!insideArena(tx, ty)) return 0;
    if (ownTile(self, tx, ty)) return 1;
    return app->solidGrid[tx][ty] == 0 ? 1 : 0;
}

// Only walls stop what asks here. Obstacles that are not walls and bodies are ignored, and the
// space off the map counts as air.
int is_air(App* app, const Body*, int x, int y) {
    const int tx = x / kTileSize;
    const int ty = y / kTileSize;
    if (!insideArena(tx, ty)) return 1;
    return app->wallGrid[tx][ty] == 0 ? 1 : 0;
}

// Returns what a pixel touches: 0 nothing, 1 a wall or the edge of the map, 2 or 3 a player, 4 + i
// the zombie in slot i. A body does not hit anything on its own tile.
int is_hit(App* app, const Body* self, int x, int y) {
    const int tx = x / kTileSize;
    const int ty = y / kTileSize;
    if (!insideArena(tx, ty)) return 1;
    if (ownTile(self, tx, ty)) return 0;
    return app->occupantGrid[tx][ty];
}

// ---- motion ----------------------------------------------------------------

void angle_rotate(float* angle, float target, float rate) {
    double cur = *angle;
    double tgt = target;
    // Turn the short way round; exactly 180 apart stays unwrapped.
    if (std::fabs(tgt - cur) > 180.0) {
        // Going from 350 to 10, the target becomes 370, so a rate of 0.5 gives 360 instead of
        // swinging back through 180.
        if (tgt > cur) cur += 360.0;
        else tgt += 360.0;
    }
    // The 720 added to both sides lifts moderately negative headings above zero and is folded off
    // again below. Only values above 360 are folded, so a heading of 0 comes out as 360.
    double n = (cur + 720.0) * (1.0 - rate) + rate * (tgt + 720.0);
    if (!std::isfinite(n)) {
        *angle = static_cast<float>(n);
        return;
    }
    // A wild heading is folded in one go rather than a turn at a time.
    if (n > 1.0e6) n = std::fmod(n, 360.0) + 360.0;
    while (n > 360.0) n -= 360.0;
    *angle = static_cast<float>(n);
}

// Turns the body part of the way toward target, then steps along its new heading, not along target
// itself. A factor of 0 turns it on the spot.
void moveBody(App* app, Body* body, float target, float factor) {
    angle_rotate(&body->angle, target, body->turnRate);

    // Travel in 15-degree steps so movement matches the 24 drawn headings.
    const float steps = body->angle / 15.0f;
    // A heading of 97 gives 6.47 steps, rounds to 6 and travels at 90; body->angle itself keeps
    // the 97.
    const double h = std::round(static_cast<double>(steps)) * 15.0;
    const float s = factor * body->speed;
    const float stepX = static_cast<float>(headingCos(h) * s);
    const float stepY = static_cast<float>(headingSin(h) * s);
    const float nx = body->x + stepX;
    // Screen y grows downward while headings grow anticlockwise, so the sine is subtracted and 90
    // points up.
    const float ny = body->y - stepY;

    const int ox = tileOf(body->x);
    const int oy = tileOf(body->y);
    const int mx = tileOf(nx);
    const int my = tileOf(ny);

    // An axis that stays within its tile moves without asking the grid. The tile the body stands
    // on is stamped solid by the body itself, so a test there would hold it fast.
    if (mx == ox) body->x = nx;
    if (my == oy) body->y = ny;
    if (mx == ox && my == oy) return;

    // Looks at the stamps of the last movePrepare, so bodies that have moved since then still
    // block the tile they were in.
    auto freeTile = [app](int tx, int ty) { return insideArena(tx, ty) && app->solidGrid[tx][ty] == 0; };
    if (freeTile(mx, my)) {
        body->x = nx;
        body->y = ny;
        return;
    }
    // Blocked diagonally: slide along x if that tile is free, else along y.
    if (mx != ox && freeTile(mx, oy)) {
        // Only x needs setting: y has already moved if it stays within its tile, and otherwise
        // that way is blocked.
        body->x = nx;
        return;
    }
    if (my != oy && freeTile(ox, my)) body->y = ny;
}

void movePlayer(App* app, Player* player, int up, int right, int down, int left, int turnOnly) {
    Body* b = &player->body;
    // A player who is down neither moves nor carries the idol along, and once the idol's life is
    // gone nobody moves.
    if (b->state == kStateDown) return;
    if (app->head.body.life <= 0) return;

    // Handled before the keys are looked at, so the idol follows its carrier even while no
    // direction is held.
    if (player->carrying) {
        // The idol is held 16 pixels ahead along the unquantised heading.
        const float a = static_cast<float>(b->angle * kPi / 180.0);
        const float hx = b->x + static_cast<float>(std::cos(static_cast<double>(a)) * 16.0);
        const float hy = b->y - static_cast<float>(std::sin(static_cast<double>(a)) * 16.0);
        const int tx = tileOf(hx);
        const int ty = tileOf(hy);
        // The tile the idol is already on passes even when stamped solid, as it is when the
        // carrier shares that tile. If the new place is refused, neither the idol nor the
        // carrier's speed changes here.
        const bool headTile = tx == tileOf(app->head.body.x) && ty == tileOf(app->head.body.y);
        if (insideArena(tx, ty) && (headTile || app->solidGrid[tx][ty] == 0)) {
            app->head.body.x = hx;
            app->head.body.y = hy;
            // The idol faces a quarter turn on from its carrier, in whole degrees: 300 becomes 390
            // and then 30.
            app->head.body.angle = static_cast<float>(static_cast<int>(b->angle + 90.0f) % 360);
            b->speed = 1.0f;
        }
    } else {
        // Undoes the slow carrying speed as soon as the player no longer holds the idol.
        b->speed = b->baseSpeed;
    }

    // Opposite keys cancel out. With no direction left there is no heading to work out, and the
    // walking animation stands still too.
    if (right == left && up == down) return;

    if (b->state == kStateWalk) {
        b->frame += 1.0f;
        // Without a sprite the count is 0, so the frame goes straight back to 0.
        const int frames = b->sprite ? b->sprite->frameCount : 0;
        if (static_cast<int>(b->frame) > frames) b->frame = 0.0f;
    }

    const int heading = wholeDegreesToward(up - down, right - left);
    moveBody(app, b, static_cast<float>(heading), turnOnly ? 0.0f : 1.0f);
}

// ---- per-frame grids -------------------------------------------------------

namespace {

// Neighbourhood sum of a grid around (x, y), clipped at the border, without
// the centre tile.
inline int neighbourSum(const TileGrid& g, int x, int y) {
    // The clipped ranges keep the reads inside the grid; a corner tile sums 3 neighbours, an edge
    // tile 5 and an inner one 8.
    const int i0 = x > 0 ? x - 1 : 0;
    const int i1 = x < kTilesX - 1 ? x + 1 : kTilesX - 1;
    const int j0 = y > 0 ? y - 1 : 0;
    const int j1 = y < kTilesY - 1 ? y + 1 : kTilesY - 1;
    int sum = 0;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) sum += g[i][j];
    return sum - g[x][y];
}

inline void stamp(App* app, const Body& body, int code) {
    const int tx = tileOf(body.x);
    const int ty = tileOf(body.y);
    if (!insideArena(tx, ty)) return;  // nothing stands off the map
    // Replaces whatever the tile held, so where two bodies share a tile the one stamped last is
    // found there.
    app->solidGrid[tx][ty] = code;
    app->occupantGrid[tx][ty] = code;
}

}  // namespace

// Rebuilds the working grids from the fixed terrain, so stamps of bodies that moved or died vanish
// by themselves. It then prices the tiles for the path finder by danger and blood, and lets both
// spread when their time has come.
void movePrepare(App* app) {
    bindGame(app);
    static_assert(sizeof(app->paths.walkability) == sizeof(app->obstacleGrid), "path grid matches the arena");
    std::memcpy(app->paths.walkability, app->obstacleGrid, sizeof(app->paths.walkability));
    std::memcpy(app->solidGrid, app->obstacleGrid, sizeof(app->solidGrid));
    std::memcpy(app->occupantGrid, app->wallGrid, sizeof(app->occupantGrid));

    // Codes start at 2 because 1 is what the terrain grids use. Players are stamped here but leave
    // walkability alone.
    stamp(app, app->player1.body, 2);
    stamp(app, app->player2.body, 3);
    for (int i = 0; i < kEnemySlots; ++i) {
        const Enemy& e = app->enemies[i];
        // Zombies that are down get no stamp, so the living can walk over them.
        if (!e.active || e.body.state == kStateDown) continue;
        const int tx = tileOf(e.body.x);
        const int ty = tileOf(e.body.y);
        if (!insideArena(tx, ty)) continue;
        // Makes a tile with a zombie on it costly without closing it, so paths tend to lead round
        // a crowd.
        walkability[tx][ty] = 10;
        stamp(app, e.body, 4 + i);
    }

    const int now = static_cast<int>(gameTicks());
    // Widened before adding, so a large stored time cannot overflow an int.
    const bool dangerDue = static_cast<long long>(app->dangerDiffuseTime) + 600 < now;
    const bool bloodDue = static_cast<long long>(app->bloodDiffuseTime) + 4000 < now;
    TileGrid dangerNext;
    TileGrid bloodNext;
    // The scratch grid is filled only when its spread is due, and each later use asks the same
    // flag.
    if (dangerDue) {
        std::memset(dangerNext, 0, sizeof(dangerNext));
        app->dangerDiffuseTime = now;
    }
    if (bloodDue) {
        std::memset(bloodNext, 0, sizeof(bloodNext));
        app->bloodDiffuseTime = now;
    }

    int maxBlood = 0;
    for (int x = 0; x < kTilesX; ++x)
        for (int y = 0; y < kTilesY; ++y)
            if (app->bloodGrid[x][y] > maxBlood) maxBlood = app->bloodGrid[x][y];

    for (int x = 0; x < kTilesX; ++x) {
        for (int y = 0; y < kTilesY; ++y) {
            // The weights add up to 600 + 8 * 100 = 1400 against a divisor of 1410, so danger
            // fades as it spreads: a lone 141 becomes 60, with 10 on each neighbour.
            if (dangerDue)
                dangerNext[x][y] = (600 * app->dangerGrid[x][y] + 100 * neighbourSum(app->dangerGrid, x, y)) / 1410;
            // Here the weights match the divisor: a lone 100 becomes 20, with 10 on each of its 8
            // neighbours. Blood is lost only to rounding down and at the arena's border.
            if (bloodDue)
                bloodNext[x][y] = (200 * app->bloodGrid[x][y] + 100 * neighbourSum(app->bloodGrid, x, y)) / 1000;
            // Without any blood the whole step is skipped, which avoids dividing by zero and also
            // leaves danger out of the costs. Tiles at 1 are the obstacles and must stay closed.
            if (maxBlood > 0 && walkability[x][y] != 1) {
                // Danger 50 with half the highest blood gives (0.5 + 1.0) * 32 = 48.
                double heat = (app->dangerGrid[x][y] / 100.0 + 2.0 * app->bloodGrid[x][y] / maxBlood) * 32.0;
                // Far beyond any real heat; the cap keeps the path finder's
                // costs within an int however long the path.
                if (heat > kMaxWalkability - 1) heat = kMaxWalkability - 1;
                const int cost = static_cast<int>(heat);
                // Adding 1 keeps the smallest cost at 2, since 1 would close the tile. A heat
                // below 1 leaves the tile as it was.
                if (cost > 0) walkability[x][y] = cost + 1;
            }
        }
    }

    // Copied back only after the loop, because the neighbour sums and costs must read the old
    // values throughout.
    if (dangerDue) std::memcpy(app->dangerGrid, dangerNext, sizeof(dangerNext));
    if (bloodDue) std::memcpy(app->bloodGrid, bloodNext, sizeof(bloodNext));
}

// ---- zombies ---------------------------------------------------------------

namespace {

// Limits the path searches in one frame; the zombies left over wait for the next.
constexpr int kPlansPerFrame = 20;
constexpr int kReplanMs = 500;
// Counted per victim, not per zombie, so a crowd round one player shares a single bite in each
// interval.
constexpr int kBiteSpacingMs = 200;
constexpr int kArrivalRadius = 32;
// Stands for a path not searched, so that any shorter one wins the comparison.
constexpr int kNoPathYet = 9999;
constexpr int kRandomTop = 32767;

// Blood stays on the arena until the next game. The splat is noted in the
// state; the arena picture shown paints it (and every earlier one) when drawn.
void spillBlood(App* app, const Body* b) {
    const int col = gameRand(app) % 3;
    const int row = gameRand(app) % 3;
    BloodLog& log = app->blood;
    // Read before the new splat is written. The log is a ring, and total keeps counting past its
    // size while the oldest entry is overwritten.
    const uint32_t before = log.total == 0 ? 0 : log.splats[(log.total - 1) % kBloodSplats].trail;
    BloodSplat& s = log.splats[log.total % kBloodSplats];
    s.x = static_cast<int16_t>(static_cast<int>(b->x - 16));
    s.y = static_cast<int16_t>(static_cast<int>(b->y - 16));
    s.column = static_cast<uint8_t>(col);
    s.row = static_cast<uint8_t>(row);
    // FNV-1a over the splat, chained to the one before.
    uint32_t trail = before ^ 2166136261u;
    for (uint32_t v : {static_cast<uint32_t>(static_cast<uint16_t>(s.x)), static_cast<uint32_t>(static_cast<uint16_t>(s.y)),
                       static_cast<uint32_t>(col), static_cast<uint32_t>(row), log.total})
        trail = (trail ^ v) * 16777619u;
    s.trail = trail;
    ++log.total;
}

// Takes a zombie without life through its death over several calls. With 3 frames per variant,
// variant 2 starts at frame 6 and advances by 0.3 a call until it reaches 9; the next call frees
// the slot and leaves the blood.
void finishDeaths(App* app) {
    for (Enemy& e : app->enemies) {
        if (!e.active || e.body.life > 0) continue;
        const int blockStart = e.variant * app->enemyFramesPerVariant;
        if (e.body.state != kStateDown) {
            e.body.state = kStateDown;
            e.body.frame = static_cast<float>(blockStart);
        } else if (e.body.frame < blockStart + app->enemyFramesPerVariant) {
            e.body.frame = static_cast<float>(e.body.frame + 0.3);
        } else {
            e.active = 0;
            spillBlood(app, &e.body);
        }
    }
}

// Searches toward whoever may be chased and follows the shortest path; on equal
// lengths player 2 wins over player 1 and the idol over both.
void planZombie(App* app, int i, int now) {
    Enemy& e = app->enemies[i];
    // Each zombie owns three neighbouring path slots, for player 1, player 2 and the idol: zombie
    // 5 has 15, 16 and 17.
    const int s = 3 * i;
    e.lastPlanTime = now;
    // Reset first, so a target not searched this time cannot win with an old length.
    pathLength[s] = pathLength[s + 1] = pathLength[s + 2] = kNoPathYet;
    const int zx = static_cast<int>(e.body.x);
    const int zy = static_cast<int>(e.body.y);
    const Body& p1 = app->player1.body;
    const Body& p2 = app->player2.body;
    const bool p1Up = p1.state != kStateDown;
    const bool p2Up = p2.state != kStateDown;
    if (p1Up) pathStatus[s] = FindPath(s, zx, zy, static_cast<int>(p1.x), static_cast<int>(p1.y));
    if (p2Up) pathStatus[s + 1] = FindPath(s + 1, zx, zy, static_cast<int>(p2.x), static_cast<int>(p2.y));
    // The idol is searched for only when both players are down; otherwise its length stays at
    // 9999.
    if (!p1Up && !p2Up) {
        const Body& h = app->head.body;
        pathStatus[s + 2] = FindPath(s + 2, zx, zy, static_cast<int>(h.x), static_cast<int>(h.y));
    }

    const int l1 = pathLength[s], l2 = pathLength[s + 1], l3 = pathLength[s + 2];
    if (l1 < l2 && l1 < l3) {
        e.target = &app->player1;
        e.pathSlot = s;
        e.otherPath1 = s + 1;
        e.otherPath2 = s + 2;
    } else if (l2 <= l1 && l2 < l3) {
        // With both players 12 away, the strict test above fails and this one takes player 2.
        e.target = &app->player2;
        e.pathSlot = s + 1;
        e.otherPath1 = s;
        e.otherPath2 = s + 2;
    } else {
        e.target = &app->head;
        e.pathSlot = s + 2;
        e.otherPath1 = s;
        e.otherPath2 = s + 1;
    }
}

// The cursor carries over between frames so that a crowd is replanned in turn.
void planSome(App* app, int now) {
    int plans = 0;
    // Stops after one round of all slots even if fewer zombies are due. With 45 due at once, they
    // are planned 20, 20 and 5 over three frames.
    for (int looked = 0; looked < kEnemySlots && plans < kPlansPerFrame; ++looked) {
        app->planCursor = (app->planCursor + 1) % kEnemySlots;
        const Enemy& e = app->enemies[app->planCursor];
        if (e.active && now > e.lastPlanTime + kReplanMs) {
            planZombie(app, app->planCursor, now);
            ++plans;
        }
    }
}

void walkAndBite(App* app, Enemy& e, int now) {
    const int slot = e.pathSlot;
    const int arrived = ReadPath(slot, static_cast<int>(e.body.x), static_cast<int>(e.body.y), kArrivalRadius);
    const int dx = static_cast<int>(xPath[slot] - e.body.x);
    const int dy = static_cast<int>(yPath[slot] - e.body.y);
    // dy is negated because screen y grows downward while headings count upward as positive.
    const int base = wholeDegreesToward(-dy, dx);
    const int wanted = swayedHeading(base, zombieSway(now, slot));

    // The speed scale expects a 15-bit draw; the generator (as the C library's
    // rand() here) may reach
    // much higher (2^31 - 1 here), which would fling zombies across the map.
    const int r = gameRand(app) % (kRandomTop + 1);
    // Scales the draw to between 0.25 (r = 0) and 1.0 (r = 32767) of the body's speed.
    float factor = static_cast<float>(r * 0.75 / kRandomTop + 0.25);
    // The draw above is made even when its factor is replaced here, so each walking zombie uses
    // one random number either way.
    if (app->player1.body.state == kStateDown && app->player2.body.state == kStateDown) {
        // With nobody left to chase they rush the idol, faster from farther away.
        const double hx = e.body.x - app->head.body.x;
        const double hy = e.body.y - app->head.body.y;
        const int width = app->screen ? app->screen->w : kScreenW;
        // At 640 pixels from the idol on a screen 1280 wide the factor is 5, and it falls to 0 on
        // reaching it.
        factor = static_cast<float>(std::sqrt(hx * hx + hy * hy) * 10 / width);
    }
    moveBody(app, &e.body, static_cast<float>(wanted), factor);

    // A zombie that has not been planned since the game began has no victim.
    if (!arrived || !e.target) return;
    if (!(now > e.target->lastBittenTime + kBiteSpacingMs)) return;
    // Leaving the walking state keeps moveEnemies from moving this zombie while it bites.
    e.body.state = kStateAttack;
    e.body.frame = static_cast<float>(e.variant * app->enemyFramesPerVariant);
    // Noted on the victim, so the zombies handled later in this frame find the interval running
    // and do not bite it too.
    e.target->lastBittenTime = now;
    pathStatus[e.otherPath1] = 0;
    pathStatus[e.otherPath2] = 0;
    hit(app, &e.body, &e.target->body);
}

}  // namespace

void moveEnemies(App* app) {
    bindGame(app);
    // Returns before the deaths as well, so a dying zombie stays at its current frame.
    if (app->winner) return;  // a decided game freezes the field
    const int now = static_cast<int>(gameTicks());
    // Deaths come first: a zombie whose life ran out is put down before the loop below could let
    // it walk or bite once more.
    finishDeaths(app);
    planSome(app, now);
    for (Enemy& e : app->enemies) {
        // A zombie without a found path stands still until planSome reaches it again.
        if (e.active && e.body.state == kStateWalk && pathStatus[e.pathSlot] == kPathFound) walkAndBite(app, e, now);
    }
}

int enemy_spawn_pos(App* app, int* x, int* y) {
    // Without spawn cells x and y stay unset and no random number is drawn, so the caller must
    // check the result.
    if (app->spawnCellCount <= 0) return 0;
    // With 32-pixel tiles, column 3 covers 96 to 127 with its centre at 112, and the zombie
    // appears at x = 120. Whether the cell is occupied is not looked at.
    const SpawnCell& cell = app->spawnCells[gameRand(app) % app->spawnCellCount];
    // Zombies appear a little right of and below the cell's centre.
    *x = cell.x * kTileSize + 24;
    *y = cell.y * kTileSize + 24;
    return 1;
}
