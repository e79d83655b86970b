// Start-up, the frame loop and new games.
#pragma once

#include "app.h"

constexpr int kFrameMs = 33;

int SDL_main(int argc, char** argv);
void appInit(App* app);
void gameInit(App* app);
void loadMap(App* app);
void boardInit(App* app);

// One whole frame without the pacing delay; returns the frame's start tick.
int runFrame(App* app);
// Milliseconds left of a 33 ms frame that started at frameStart (never negative).
int frameDelay(int frameStart, int now);
void handleDelay(int frameStart);
