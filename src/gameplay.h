// Waves, attacks, hits, the idol and life rules, and the frame of play.
#pragma once

#include "app.h"

struct CellOffset {
    int dx;
    int dy;
};
constexpr int kSplashCells = 21;
extern const CellOffset splashOffsets[kSplashCells];

void setWave(App* app, int wave);
void spawnEnemy(App* app);

void playerAttack(App* app, Player* p);
void shoot(App* app, Body* b, int spread, int offset, float length);
void hit(App* app, Body* attacker, Body* victim);
void specialFlightStep(App* app, Player* p);

void playerChargeSpecialAttack(App* app, Player* p);
int near(const Body* a, const Body* b);
void checkPlayerLife(Player* p, App* app);

// The rules the frame of play runs after the zombies have moved, in the order
// the frame is drawn in: the end of a decided game, the animations (the
// projectiles' flight among them) and the life rules. They note in app->view
// what the frame shows of values they change again.
void gameplayRules(App* app);
// Its animation steps, one frame each.
void animateEnemies(App* app);
void animatePlayer(App* app, Player* p);  // the projectile's flight included
void animateHead(App* app);
// Draws the frame of play from the state; changes nothing in it.
void renderGameplay(const App* app);
