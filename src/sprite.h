// Sprite sheets pre-rotated into 24 headings at start-up.
#pragma once

#include "app.h"

void sprite_init(Sprite* sprite, int x0, int y0, int frameW, int frameH, int frameCount,
                 const unsigned char* bytes, int length);
void sprite_gen_rotation(Sprite* sprite);
void sprite_rotated_rect(const Sprite* sprite, int row, int frame, int angle, SDL_Rect* rect);
