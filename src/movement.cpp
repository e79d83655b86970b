#include "movement.h"

void moveInit(App*) {}
int is_empty(App*, const Body*, int, int) { return 0; }
int is_air(App*, const Body*, int, int) { return 1; }
int is_hit(App*, const Body*, int, int) { return 1; }
void angle_rotate(float*, float, float) {}
void moveBody(App*, Body*, float, float) {}
void movePlayer(App*, Player*, int, int, int, int, int) {}
void movePrepare(App*) {}

// ---- zombies ---------------------------------------------------------------
void moveEnemies(App*) {}
int enemy_spawn_pos(App*, int*, int*) { return 0; }
