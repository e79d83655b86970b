// Video start-up, drawing bodies, and the heads-up display.
#pragma once

#include "app.h"
#include "platform/options.h"

void renderInit(App* app, ScreenMode mode = ScreenMode::FullScreen);
void renderTerminate(App* app);
// After the video mode was set again: converts every picture kept in the
// screen's format to the new screen's format, keeping its pixels.
void refitDisplaySurfaces(App* app);

void renderBody(App* app, Body* b);
void renderPlayer(App* app, Player* p);
void renderHead(App* app);
void renderHints(App* app);
void renderEnemies(App* app);

void renderPlayerLife(App* app, SDL_Surface* target, Player* p, int x);
void renderPlayerSpecialBar(App* app, SDL_Surface* target, Player* p, int x);
void renderSpawnCountdown(App* app);
void renderWinner(App* app);
void renderGameOver(App* app);
void renderLifeBars(App* app);

// The grey every frame starts from.
void clearScreen(App* app);
// True when the arena picture, copied first in every frame of play, hides
// the whole screen: it is opaque (no alpha, no colour key) and screen-sized.
bool arenaCoversScreen(const App* app);

// Decodes an embedded picture; a picture that does not decode is a broken build,
// so it ends the program with a message naming the resource.
SDL_Surface* loadEmbeddedImage(const unsigned char* bytes, int length, const char* name);

// An opaque picture in the screen's own pixel format, so copying it to the
// screen needs no conversion; the original is freed. Without a screen, or if
// the conversion fails, the picture comes back as it was.
SDL_Surface* toDisplayFormat(SDL_Surface* image);
// The same conversion into a new picture, the original left as it is; nullptr
// without a screen or if the conversion fails.
SDL_Surface* displayFormatCopy(SDL_Surface* image);
