// Rendered texts kept while they stay the same: the heads-up display draws
// the same names, kill counts and countdown frame after frame, and rendering
// them with the TrueType library each time costs more than copying them.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

// The solid rendering of text in font and colour, as TTF_RenderText_Solid
// gives it. The surface belongs to the cache: copy it, never free or change
// it, and do not keep it past the next call. nullptr if it cannot be rendered.
SDL_Surface* textcache_render(TTF_Font* font, const char* text, SDL_Color colour);

// Drops every kept rendering (their memory goes back at once).
void textcache_clear();
