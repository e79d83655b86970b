#include "gameplay.h"

const CellOffset splashOffsets[kSplashCells] = {};

void setWave(App*, int) {}
void spawnEnemy(App*) {}
void playerAttack(App*, Player*) {}
void shoot(App*, Body*, int, int, float) {}
void hit(App*, Body*, Body*) {}
void specialFlightStep(App*, Player*) {}
void playerChargeSpecialAttack(App*, Player*) {}
int near(const Body*, const Body*) { return 0; }
void checkPlayerLife(Player*, App*) {}
void renderGameplay(App*) {}
