// Sprite sheets pre-rotated into 24 headings (by the build; see sprite_init).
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

// The sheets come rotated by the build, packed into the executable; sprite_init
// unpacks the one made from its picture and cut (and rotates the picture
// itself when the pack has none). While on, sprite_init only queues the
// unpacking, and the decoding of the source, as helper work
// (platform/helper_thread.h): `sheet` and `source` stay empty until
// sprite_sheets_finish. Start-up turns it on so the menu shows without
// waiting for them.
void sprite_build_in_background(bool on);
// Finishes the queued unpacking (the main thread does what the helper has not
// started) and hands each sheet to its sprite. Main thread only; returns at
// once when nothing is pending.
void sprite_sheets_finish();

// True when the sprite's sheet is the one the build packed (not rotated in
// this run): the tests compare the two.
bool sprite_sheet_packed(const Sprite* sprite);
// The boxes of the visible pixels of every cell of the sprite's sheet, row of
// cells by row (count set to their number); null when it has none.
const SDL_Rect* sprite_cell_boxes(const Sprite* sprite, int* count);

// A freshly built sheet made ready for drawing on the current screen: in the
// screen's alpha format, blended by its per-pixel alpha. The one place sheets
// meet the display format, so it can be redone after a video mode change.
SDL_Surface* sprite_sheet_for_display(SDL_Surface* sheet);
