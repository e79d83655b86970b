// Video start-up, drawing bodies, and the heads-up display.
#pragma once

#include "app.h"
#include "platform/options.h"

void renderInit(App* app, ScreenMode mode = ScreenMode::FullScreen);

// The sprite sheets renderInit makes, in its order (player 1, player 2, the
// zombies, the head, player 2's and player 1's projectile): the picture and
// its frames. The build rotates the same list.
struct SheetSource {
    const unsigned char* bytes;
    const int* length;
    int frameW, frameH, frameCount;
};
constexpr int kSheetSourceCount = 6;
extern const SheetSource kSheetSources[kSheetSourceCount];
void renderTerminate(App* app);
// After the video mode was set again: converts every picture kept in the
// screen's format to the new screen's format, keeping its pixels.
void refitDisplaySurfaces(App* app);

// Drawing reads the state and changes nothing in it.
void renderBody(const App* app, const Body* b);
// The player's body and projectile as the frame's rules left them to be drawn.
void renderPlayer(const App* app, const Player* p);
void renderHead(const App* app);
void renderHints(const App* app);
void renderEnemies(const App* app);

// The heads-up display of one player, from the player record given.
void renderPlayerLife(const App* app, SDL_Surface* target, const Player* p, int x);
void renderPlayerSpecialBar(const App* app, SDL_Surface* target, const Player* p, int x);
void renderSpawnCountdown(const App* app);
void renderWinner(const App* app);
void renderGameOver(const App* app);

// Brings the shown arena picture (mapImage) in line with the game's blood:
// paints the splats fallen since it was last drawn, or starts again from the
// clean arena when the game went back (a new game, a restored save).
void showArena(const App* app);

// The grey every frame starts from.
void clearScreen(const App* app);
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
