#include "gameplay.h"

#include <cmath>
#include <cstdlib>

#include "aStarLibrary.h"
#include "movement.h"
#include "render.h"
#include "sound.h"
#include "state/same_maths.h"

// Kill-site neighbourhood, nearest cells first; entry i weighs ceil((21 - i) / 4).
const CellOffset splashOffsets[kSplashCells] = {
    {0, 0},   {1, 0},  {0, 1},   {-1, 0}, {0, -1}, {1, -1},  {1, 1},
    {-1, 1},  {-1, -1}, {0, -2}, {2, 0},  {0, 2},  {-2, 0},  {-1, -2},
    {1, -2},  {2, -1}, {2, 1},   {1, 2},  {-1, 2}, {-2, 1},  {-2, -1},
};

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr float kZombieLife = 0.1f;
constexpr float kZombieBounty = 0.10714286f;  // 0.75 / 7
constexpr float kZombieDamage = 0.75f;
constexpr float kZombieSpeed = 2.0f;
constexpr float kZombieTurnRate = 0.05f;
constexpr int kSpawnRetryMs = 500;

constexpr int kWhipRays = 36;
constexpr int kBurstRays = 60;
constexpr int kRaySpread = 20;
constexpr float kSpecialDamage = 0.1f;
constexpr float kSpecialSpeed = 16.0f;
constexpr int kSpecialCharge = 99;    // a release above this launches the special
constexpr int kPickUpCharge = 90;     // holding above this next to the idol picks it up
constexpr int kChargeStep = 3;
constexpr int kHeldShownCharge = 7;   // the held projectile shows above this
constexpr float kPickUpReach = 32.0f;
constexpr float kWinDistance = 14.4f;
constexpr float kLifeCap = 9.0f;
constexpr double kRecoveryPerFrame = 0.05;
constexpr double kLoserLossPerFrame = 0.08;

int splashWeight(int i) { return static_cast<int>(std::ceil((kSplashCells - i) * 0.25)); }

// The cell a body stands in; negative coordinates truncate to cell 0.
void bodyCell(const Body* b, int* cx, int* cy) {
    *cx = static_cast<int>(b->x) / kTileSize;
    *cy = static_cast<int>(b->y) / kTileSize;
}

// Kill-site marks stay on the map and off walls.
bool usableSplashCell(int x, int y) {
    return x >= 0 && x < kTilesX && y >= 0 && y < kTilesY && walkability[x][y] != 1;
}

void halveDangerAround(App* app, const Body* centre) {
    int cx, cy;
    bodyCell(centre, &cx, &cy);
    for (const CellOffset& o : splashOffsets) {
        const int x = cx + o.dx, y = cy + o.dy;
        if (usableSplashCell(x, y)) app->dangerGrid[x][y] /= 2;
    }
}

void markKillSite(App* app, const Body* victim) {
    int cx, cy;
    bodyCell(victim, &cx, &cy);
    for (int i = 0; i < kSplashCells; ++i) {
        const int x = cx + splashOffsets[i].dx, y = cy + splashOffsets[i].dy;
        if (!usableSplashCell(x, y)) continue;
        const int d = static_cast<int>(splashWeight(i) * victim->bounty);
        app->dangerGrid[x][y] += d;
        app->bloodGrid[x][y] += d;
    }
}

bool isPlayerBody(const App* app, const Body* b) {
    return b == &app->player1.body || b == &app->player2.body;
}

// Hands a ray's blow to the body behind an occupant code. A down player, or a
// code no body owns, just stops the ray.
void rayMeets(App* app, Body* b, int code) {
    if (code == 2 || code == 3) {
        Player* victim = code == 2 ? &app->player1 : &app->player2;
        if (victim->body.state != kStateDown) hit(app, b, &victim->body);
        return;
    }
    const int slot = code - 4;
    if (slot >= 0 && slot < kEnemySlots) hit(app, b, &app->enemies[slot].body);
}

int spriteFrames(const Body* b) { return b->sprite ? b->sprite->frameCount : 0; }

}  // namespace

// ---- waves -------------------------------------------------------------------

void setWave(App* app, int wave) {
    playNewWave();
    app->currentWave = wave;
    if (wave >= app->waveCount) app->currentWave = app->waveCount - 1;
    if (app->currentWave < 0) app->currentWave = 0;
    app->waveSpawned = 0;
    app->waveAlive = 0;
    app->nextWaveTime = static_cast<int>(gameTicks()) + app->waves[app->currentWave].duration;
}

void spawnEnemy(App* app) {
    if (app->currentWave < 0) return;
    const int now = static_cast<int>(gameTicks());
    // Ticks compare as unsigned so the spawn clock survives the counter wrapping.
    if (static_cast<Uint32>(now) < static_cast<Uint32>(app->nextSpawnTime)) return;
    const Wave& w = app->waves[app->currentWave];
    int delay = w.spawnInterval;

    const int r = gameRand(app);
    const int k = static_cast<int>(std::ceil(w.batchSize * 0.5));
    // A row without a batch size releases nothing rather than dividing by zero.
    int n = k > 0 ? k + r % k : 0;
    if (app->waveAlive + n > w.maxAlive) n = w.maxAlive - app->waveAlive;
    if (app->waveSpawned + n > w.maxSpawned) n = w.maxSpawned - app->waveSpawned;

    const int slots = w.maxSpawned < kEnemySlots ? w.maxSpawned : kEnemySlots;
    while (n > 0) {
        int i = 0;
        while (i < slots && app->enemies[i].active) ++i;
        if (i >= slots) {
            delay = kSpawnRetryMs;
            break;
        }
        int x, y;
        if (!enemy_spawn_pos(app, &x, &y)) {
            delay = kSpawnRetryMs;
            break;
        }
        --n;
        ++app->waveSpawned;
        ++app->waveAlive;

        Enemy& e = app->enemies[i];
        e.body.x = static_cast<float>(x);
        e.body.y = static_cast<float>(y);
        e.body.state = kStateWalk;
        e.body.angle = 270.0f;
        e.variant = app->enemyVariantCount > 0 ? gameRand(app) % app->enemyVariantCount : 0;
        e.body.frame = static_cast<float>(e.variant * app->enemyFramesPerVariant);
        e.body.turnRate = kZombieTurnRate;
        e.body.baseSpeed = kZombieSpeed;
        e.body.speed = kZombieSpeed;
        e.body.sprite = &app->enemySprite;
        e.body.life = kZombieLife;
        e.body.bounty = kZombieBounty;
        e.body.kills = 0;
        e.body.damage = kZombieDamage;
        e.active = 1;
    }
    app->nextSpawnTime = now + delay;
}

// ---- attacks -----------------------------------------------------------------

void playerAttack(App* app, Player* p) {
    if (p->body.state == kStateDown) return;
    if (p->carrying) {
        // Letting go of the key while holding the idol only drops it.
        app->head.body.state = kStateWalk;
        p->carrying = 0;
        return;
    }
    if (p->charge > kSpecialCharge) {
        p->special.state = kStateAttack;
        p->special.damage = kSpecialDamage;
        playSpecialAttack();
    } else {
        playAttack();
    }
    p->body.state = kStateAttack;
    p->body.frame = 0;
    for (int i = 0; i < kWhipRays; ++i) {
        const int offset = i * 10;
        const float length = static_cast<float>(std::abs(offset - 180) / 180.0 * 32 * 1.2);
        shoot(app, &p->body, kRaySpread, offset, length);
    }
    p->charge = 0;
}

void shoot(App* app, Body* b, int spread, int offset, float length) {
    if (b->state == kStateDown) return;
    if (spread < 0) spread = 0;
    const int x0 = static_cast<int>(b->x);
    const int y0 = static_cast<int>(b->y);

    const int r = gameRand(app) % (spread + 1) - spread / 2;
    const float heading = static_cast<float>(offset) + b->angle;
    const int a = static_cast<int>(heading + r);
    const int dx = static_cast<int>(degreeCos(a % 360) * length);
    const int dy = static_cast<int>(-degreeSin(a % 360) * length);

    const int xEnd = x0 + dx, yEnd = y0 + dy;
    // The ray starts a fifth of its length behind the shooter.
    int x = static_cast<int>(x0 - 0.2 * dx);
    int y = static_cast<int>(y0 - 0.2 * dy);

    const int adx = std::abs(xEnd - x), ady = std::abs(yEnd - y);
    const int sx = x <= xEnd ? 1 : -1;
    const int sy = y <= yEnd ? 1 : -1;

    int code = is_hit(app, b, x, y);
    if (code != 0) {
        if (code != 1) rayMeets(app, b, code);
        return;
    }
    if (ady >= adx) {
        int d = 2 * adx - ady;
        for (int step = 0; step < ady; ++step) {
            if (d < 0) {
                d += 2 * adx;
            } else {
                x += sx;
                d += 2 * (adx - ady);
            }
            y += sy;
            code = is_hit(app, b, x, y);
            if (code != 0) {
                if (code != 1) rayMeets(app, b, code);
                return;
            }
        }
    } else {
        int d = 2 * ady - adx;
        for (int step = 0; step < adx; ++step) {
            if (d < 0) {
                d += 2 * ady;
            } else {
                y += sy;
                d += 2 * (ady - adx);
            }
            x += sx;
            code = is_hit(app, b, x, y);
            if (code != 0) {
                if (code != 1) rayMeets(app, b, code);
                return;
            }
        }
    }
}

void hit(App* app, Body* attacker, Body* victim) {
    if (!attacker || !victim) return;
    // A projectile never hurts the one who threw it.
    if (victim == &app->player1.body && attacker == &app->player1.special) return;
    if (victim == &app->player2.body && attacker == &app->player2.special) return;

    const float old = victim->life;
    victim->life = old - attacker->damage;
    if (victim->life > 0) {
        if (!isPlayerBody(app, attacker)) playBite();
        return;
    }
    victim->life = 0;
    if (old <= 0) return;  // the dead give no second credit

    if (victim->bounty != 0) {
        if (victim->state == kStateDown) return;
        --app->waveAlive;
        attacker->life += victim->bounty;
        ++attacker->kills;
        markKillSite(app, victim);
    } else {
        if (victim->state == kStateDown) return;
        halveDangerAround(app, attacker);
        halveDangerAround(app, victim);
    }
}

namespace {
// The projectile as this frame draws it (the drawing comes after the rules).
void showSpecial(App* app, Player* p) {
    PlayerView& view = app->view.players[p == &app->player1 ? 0 : 1];
    view.specialShown = 1;
    view.special = p->special;
}
}  // namespace

void specialFlightStep(App* app, Player* p) {
    Body& s = p->special;
    if (s.state == kStateDown) {
        s.frame = static_cast<float>(s.frame + 0.1);
        showSpecial(app, p);
        if (s.frame >= spriteFrames(&s)) {
            s.state = kStateWalk;
            s.frame = 0;
        }
        return;
    }
    if (s.state == kStateAttack && !p->carrying) {
        s.frame += p->charge / 100;
        s.speed = kSpecialSpeed;
        const float nx = s.x + static_cast<float>(16 * degreeCos(s.angle));
        const float ny = s.y - static_cast<float>(16 * degreeSin(s.angle));
        s.frame += 1;

        // The burst fans out from where the projectile is, before it moves on.
        for (int i = 0; i < kBurstRays; ++i) {
            const int offset = i * 6;
            const float length = static_cast<float>(std::abs(offset - 180) / 180.0 * s.speed * 2);
            shoot(app, &s, kRaySpread, offset, length);
        }
        p->body.life += s.life;
        p->body.kills += s.kills;
        s.life = 0;
        s.kills = 0;

        if (!is_air(app, &s, static_cast<int>(nx), static_cast<int>(ny))) {
            s.state = kStateDown;
            s.frame = 0;
        }
        s.x = nx;
        s.y = ny;
        showSpecial(app, p);
        return;
    }
    if (p->charge <= kHeldShownCharge) return;
    s.frame += p->charge / 100;
    s.speed = kSpecialSpeed;
    s.x = p->body.x + static_cast<float>(16 * degreeCos(p->body.angle));
    s.y = p->body.y - static_cast<float>(16 * degreeSin(p->body.angle));
    s.angle = p->body.angle;
    showSpecial(app, p);
}

// ---- the idol, life and victory -------------------------------------------------

int near(const Body* a, const Body* b) {
    const int dx = static_cast<int>(a->x) - static_cast<int>(b->x);
    const int dy = static_cast<int>(a->y) - static_cast<int>(b->y);
    return std::sqrt(static_cast<float>(dx * dx + dy * dy)) < kPickUpReach;
}

// The charge climbs while the key is held; it also ends any flight or landing of
// the player's projectile.
static void chargeStep(App* app, Player* p) {
    if (p->charge <= kSpecialCharge && app->head.body.life > 0) {
        p->charge += kChargeStep;
        p->special.state = kStateWalk;
    }
}

void playerChargeSpecialAttack(App* app, Player* p) {
    Body& head = app->head.body;
    if (!p->carrying) {
        if (!(near(&p->body, &head) && p->charge > kPickUpCharge && !app->winner && head.life > 0)) {
            chargeStep(app, p);
            return;
        }
        // Step in behind the idol along our heading, one free axis at a time.
        const float theta = static_cast<float>(p->body.angle * kPi / 180.0);
        const float tx = head.x - 16 * radianCosf(theta);
        const float ty = head.y + 16 * radianSinf(theta);
        if (is_empty(app, &p->body, static_cast<int>(tx), static_cast<int>(p->body.y))) p->body.x = tx;
        if (is_empty(app, &p->body, static_cast<int>(p->body.x), static_cast<int>(ty))) p->body.y = ty;
        p->charge = 0;
        p->carrying = 1;
        head.state = kStateAttack;
    }
    // The idol itself has to reach home, not the one carrying it; a carrier's
    // charge does not grow.
    const float dx = head.x - static_cast<float>(p->homeX);
    const float dy = head.y - static_cast<float>(p->homeY);
    if (!(std::sqrt(dx * dx + dy * dy) < kWinDistance)) return;
    app->winner = p;
    p->carrying = 0;
    chargeStep(app, p);
}

static void applyLifeRules(Player* p, App* app) {
    Body& b = p->body;
    if (b.life > kLifeCap) b.life = kLifeCap;
    if (app->winner) {
        if (app->winner == p) return;
        b.state = kStateDown;
        if (b.life > 0) b.life = static_cast<float>(b.life - kLoserLossPerFrame);
        return;
    }
    if (b.state == kStateDown && app->head.body.life > 0) {
        p->carrying = 0;
        p->charge = 0;
        b.life = static_cast<float>(b.life + kRecoveryPerFrame);
        if (b.life > kLifeCap) {
            b.life = kLifeCap;
            b.state = kStateWalk;
            playWakeup();
        }
        return;
    }
    if (b.life <= 0) {
        b.life = 0;
        b.state = kStateDown;
        b.frame = 0;
        // Once the idol is gone nobody recovers and this holds a fallen player
        // at zero every frame; the scream belongs to the fall, not to each frame.
        if (p->screamed) return;
        p->screamed = 1;
        if (p == &app->player1)
            playRexDeath();
        else
            playOsricDeath();
    }
}

void checkPlayerLife(Player* p, App* app) {
    applyLifeRules(p, app);
    if (p->body.life > 0) p->screamed = 0;  // the next fall screams again
}

// ---- the frame of play ------------------------------------------------------------

namespace {
// One animation step: the constant is added in double precision and the sum
// stored back as a float, so the cycles come out as the players know them.
float animationStep(float frame, double step) { return static_cast<float>(frame + step); }

int sheetFrames(const Body* b, const Sprite& fallback) {
    return b->sprite ? b->sprite->frameCount : fallback.frameCount;
}

PlayerView& viewOf(App* app, const Player* p) { return app->view.players[p == &app->player1 ? 0 : 1]; }

void noteHeadsUp(App* app, const Player* p) {
    PlayerView& view = viewOf(app, p);
    view.life = p->body.life;
    view.kills = p->body.kills;
    view.charge = p->charge;
}
}  // namespace

// Zombies: a decided game fells them all; otherwise the walkers and biters
// cycle through their look's frames, a bite ending where the walk begins.
void animateEnemies(App* app) {
    const int perLook = app->enemyFramesPerVariant;
    for (Enemy& e : app->enemies) {
        if (!e.active) continue;
        Body* b = &e.body;
        if (app->winner) {
            b->frame = animationStep(b->frame, 0.3);
            b->state = kStateDown;
        } else if (b->state != kStateDown) {
            const float f = animationStep(b->frame, 0.1);
            const int blockStart = e.variant * perLook;
            if (f < blockStart || f >= blockStart + perLook) {
                b->state = kStateWalk;
                b->frame = static_cast<float>(blockStart);
            } else {
                b->frame = f;
            }
        }
    }
}

// A player's whip runs its frames out, a fallen player's lie cycles; then the
// projectile flies.
void animatePlayer(App* app, Player* p) {
    Body* b = &p->body;
    const int frames = sheetFrames(b, p->sprite);
    if (b->state == kStateAttack) {
        b->frame = animationStep(b->frame, 0.3);
        // The whip is done; the frame drawn now is already a walking one.
        if (b->frame >= frames) b->state = kStateWalk;
    } else if (b->state == kStateDown) {
        b->frame = animationStep(b->frame, 0.2);
        if (b->frame >= frames) b->frame = 0;
    }
    PlayerView& view = viewOf(app, p);
    view.body = *b;
    view.specialShown = 0;
    specialFlightStep(app, p);
}

void animateHead(App* app) {
    Body* b = &app->head.body;
    b->frame = animationStep(b->frame, 0.3);
    if (b->frame >= sheetFrames(b, app->head.sprite)) b->frame = 0;
}

void gameplayRules(App* app) {
    if (app->winner) app->winner->carrying = 0;
    if (app->head.body.life <= 0) {
        app->player1.body.state = kStateDown;
        app->player2.body.state = kStateDown;
    }
    noteHeadsUp(app, &app->player1);
    noteHeadsUp(app, &app->player2);
    animateEnemies(app);
    animatePlayer(app, &app->player1);
    animatePlayer(app, &app->player2);
    animateHead(app);
    viewOf(app, &app->player1).carrying = app->player1.carrying;
    viewOf(app, &app->player2).carrying = app->player2.carrying;
    app->view.player1Down = app->player1.body.state == kStateDown;
    checkPlayerLife(&app->player1, app);
    checkPlayerLife(&app->player2, app);
}

namespace {
// The player with the life, kills and charge the heads-up display shows.
Player asHeadsUpShows(const Player& p, const PlayerView& view) {
    Player shown = p;
    shown.body.life = view.life;
    shown.body.kills = view.kills;
    shown.charge = view.charge;
    return shown;
}
}  // namespace

void renderGameplay(const App* app) {
    showArena(app);
    if (app->mapImage && app->screen) SDL_BlitSurface(app->mapImage, nullptr, app->screen, nullptr);
    if (app->head.body.life <= 0) renderGameOver(app);
    if (app->winner) renderWinner(app);
    const Player shown1 = asHeadsUpShows(app->player1, app->view.players[0]);
    const Player shown2 = asHeadsUpShows(app->player2, app->view.players[1]);
    renderPlayerSpecialBar(app, app->screen, &shown1, 0);
    renderPlayerSpecialBar(app, app->screen, &shown2, 650);
    renderPlayerLife(app, app->screen, &shown1, 0);
    renderPlayerLife(app, app->screen, &shown2, 650);
    renderSpawnCountdown(app);
    renderEnemies(app);
    renderPlayer(app, &app->player1);
    renderPlayer(app, &app->player2);
    renderHead(app);
    renderHints(app);
}
