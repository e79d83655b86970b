// Sprite sheets pre-rotated into 24 headings at start-up.
#pragma once

#include "app.h"

void sprite_init(Sprite* sprite, int x0, int y0, int frameW, int frameH, int frameCount,
                 const unsigned char* bytes, int length);
void sprite_gen_rotation(Sprite* sprite);
void sprite_rotated_rect(const Sprite* sprite, int row, int frame, int angle, SDL_Rect* rect);

// Copies one cell (as given by sprite_rotated_rect) to target with the cell's
// top-left corner at (x, y), blended by the sheet's alpha. Only the part of
// the cell that holds visible pixels is copied; the picture is the same.
void sprite_draw_cell(const Sprite* sprite, const SDL_Rect* cell, SDL_Surface* target, int x, int y);

// Waits until every sheet being built in the background is ready to draw.
void sprite_sheets_finish();
