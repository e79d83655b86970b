// Arena decoding, tile queries, body motion, per-frame grids and zombie behaviour.
#pragma once

#include "app.h"

// What one pixel of the colour-coded arena map means; a pixel can be several
// of these at once (a spawn pixel may also be a mark).
enum MapColourClass : int {
    kMapObstacle = 1,
    kMapWall = 2,
    kMapSpawn = 4,
    kMapHome1 = 8,
    kMapHome2 = 16,
    kMapIdol = 32,
};
int mapColourClass(int r, int g, int b);

void moveInit(App* app);
int is_empty(App* app, const Body* self, int x, int y);
int is_air(App* app, const Body* self, int x, int y);
int is_hit(App* app, const Body* self, int x, int y);

void angle_rotate(float* angle, float target, float rate);
void moveBody(App* app, Body* body, float target, float factor);
void movePlayer(App* app, Player* player, int up, int right, int down, int left, int turnOnly);

void movePrepare(App* app);
void moveEnemies(App* app);

int enemy_spawn_pos(App* app, int* x, int* y);
