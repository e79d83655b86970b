// Start-up, the frame loop and new games.
#pragma once

#include "app.h"

constexpr int kFrameMs = 33;

int SDL_main(int argc, char** argv);

// How long each step of start-up took, for the start-up benchmark.
struct StartupTimes {
    double audioMs;
    double videoAndPicturesMs;  // video mode, pictures and sprite sheets
    double gameInitMs;          // the first game, with the arena decoded
    double keysMs;
    double soundsMs;
    double fontsMs;
};

// Everything SDL_main does before its first frame; returns 1 when SDL cannot start.
int startUp(App* app, StartupTimes* times);
void appInit(App* app);
void gameInit(App* app);
void loadMap(App* app);
void boardInit(App* app);

// One whole frame without the pacing delay; returns the frame's start tick.
int runFrame(App* app);
// Milliseconds left of a 33 ms frame that started at frameStart (never negative).
int frameDelay(int frameStart, int now);
void handleDelay(int frameStart);
