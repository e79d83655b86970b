// Start-up, the frame loop and new games.
#pragma once

#include "app.h"
#include "platform/options.h"
#include "state/frame_input.h"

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
// Without options: full screen, with sound.
int startUp(App* app, StartupTimes* times, const Options* options = nullptr);
void appInit(App* app);
void gameInit(App* app);
// A new game's map: the clean arena picture copied into the picture shown
// (mapImage, kept from game to game), and the tiles read from the hit map.
void loadMap(App* app);
// While on, loadMap only starts decoding the clean arena picture on a helper
// thread (mapImage stays empty); waitForArena, called by every frame of play
// and by the next loadMap, puts it in place. Start-up turns it on for its
// first game.
void arenaDecodeInBackground(bool on);
void waitForArena(App* app);
void boardInit(App* app);

// Where the time of one frame went, in milliseconds (for the benchmarks).
struct FramePhases {
    double gridsMs;    // per-frame grids and scent diffusion
    double thinkMs;    // the computer players' thinking
    double inputMs;    // events, held keys, player moves and charging
    double spawnMs;    // wave step and spawning
    double enemiesMs;  // zombie deaths, planning, walking and bites
    double rulesMs;    // animations, the projectiles' flight and the life rules
    double drawMs;     // clearing the screen, then the menu, the credits or the frame of play
    double flipMs;
};

// One frame's rules, from live input (kept: capturedStepInput) or, when given,
// from a frame's input: no drawing, no sound played, no wall clock beyond the
// input's. Returns the frame's start tick. The sounds it asked for are in
// app->sounds.
int stepFrame(App* app, const FrameInput* input = nullptr);
// Draws the frame the state shows; changes nothing in the state.
void drawFrame(App* app);
// One whole frame without the pacing delay: the step from live input, its
// sounds, the music, drawing and the flip. Returns the frame's start tick.
int runFrame(App* app, FramePhases* phases = nullptr);
// A frame nobody watches (a headless match): the computer's input, the step
// and its recording; nothing drawn or heard.
int runFrameUnseen(App* app);
// Milliseconds left of a 33 ms frame that started at frameStart (never negative).
int frameDelay(int frameStart, int now);
void handleDelay(int frameStart);
