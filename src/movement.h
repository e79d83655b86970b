// Arena decoding, tile queries, body motion, per-frame grids and zombie behaviour.
#pragma once

#include "app.h"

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
