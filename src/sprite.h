// Sprite sheets pre-rotated into 24 headings at start-up.
#pragma once

#include "app.h"

void sprite_init(Sprite* sprite, int x0, int y0, int frameW, int frameH, int frameCount,
                 const unsigned char* bytes, int length);
void sprite_gen_rotation(Sprite* sprite);
// After the video mode was set again: the sheet in the new screen's alpha
// format (converted only when the layout differs), its pixels unchanged.
void sprite_refit_display(Sprite* sprite);
void sprite_rotated_rect(const Sprite* sprite, int row, int frame, int angle, SDL_Rect* rect);

// Copies one cell (as given by sprite_rotated_rect) to target with the cell's
// top-left corner at (x, y), blended by the sheet's alpha. Only the part of
// the cell that holds visible pixels is copied; the picture is the same.
void sprite_draw_cell(const Sprite* sprite, const SDL_Rect* cell, SDL_Surface* target, int x, int y);

// While on, sprite_init and sprite_gen_rotation only start building the sheet
// on a builder thread (sprite_init leaves the decoding of the source to it
// too): `sheet` (and `source`) stay empty until sprite_sheets_finish.
// Start-up turns it on so the menu shows without waiting for the rotations.
void sprite_build_in_background(bool on);
// Waits for every sheet still being built and hands each to its sprite.
// Main thread only; returns at once when nothing is pending.
void sprite_sheets_finish();

// A freshly built sheet made ready for drawing on the current screen: in the
// screen's alpha format, blended by its per-pixel alpha. The one place sheets
// meet the display format, so it can be redone after a video mode change.
SDL_Surface* sprite_sheet_for_display(SDL_Surface* sheet);
