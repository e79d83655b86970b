// Text in the embedded fonts, with one cache of opened fonts by point size.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

constexpr int kFontCacheSlots = 99;
extern TTF_Font* ttf_point_cache[kFontCacheSlots];

extern const SDL_Color white;
extern const SDL_Color trueRed;
extern const SDL_Color red;
extern const SDL_Color black;

void init_font();
void text_write_raw(SDL_Surface* target, int x, int y, const char* text, SDL_Color colour,
                    int pointSize);
void text_write_raw_ttf(SDL_Surface* target, int x, int y, const char* text, SDL_Color colour,
                        int pointSize, const unsigned char* fontBytes, int fontLength);
void text_write(SDL_Surface* target, int x, int y, const char* text, int highlighted);
