// Frames-per-second log: with VEXHOLLOW_FPS_LOG=FILE in the environment the
// main loop appends one line a second to FILE, so the real speed of the game
// on a machine (or on another SDL 1.2 library) can be read off while it runs.
// Motion, charge and animation count frames (waves, spawns, re-plans and bites
// count milliseconds), so a slow frame rate is slow motion.
#pragma once

#include <cstdio>

struct FpsLog {
    FILE* file = nullptr;     // null: not logging
    double windowStartMs = -1;
    int frames = 0;
    bool shown[4] = {};       // menu, paused, playing, credits: first frame logged
};

// Opens the file named by VEXHOLLOW_FPS_LOG for appending; does nothing when it
// is unset or empty. A file that cannot be opened is reported and ignored.
void fpsLogFromEnvironment(FpsLog* log);
bool fpsLogOpen(FpsLog* log, const char* path);

// Counts one frame of the main loop at wall time nowMs. Once a second it writes
//   fps 30.0 frames 30 ms 1000.2 screen playing
// with the screen the last frame showed (menu, paused, playing, credits).
void fpsLogFrame(FpsLog* log, double nowMs, const char* screen);

// Start-up as a player meets it, for the benchmark: the first time, writes
//   main at 123456.789
// (the moment the program's own code began, mainMs) and, for each screen the
// first time a frame of it is on screen (flipped, before the frame's wait),
//   first playing at 123457.012
// Times are milliseconds of the system's monotonic clock, which another
// process (the benchmark that started the game) reads alike.
void fpsLogShown(FpsLog* log, double mainMs, double nowMs, const char* screen);

void fpsLogClose(FpsLog* log);
