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
};

// Opens the file named by VEXHOLLOW_FPS_LOG for appending; does nothing when it
// is unset or empty. A file that cannot be opened is reported and ignored.
void fpsLogFromEnvironment(FpsLog* log);
bool fpsLogOpen(FpsLog* log, const char* path);

// Counts one frame of the main loop at wall time nowMs. Once a second it writes
//   fps 30.0 frames 30 ms 1000.2 screen playing
// with the screen the last frame showed (menu, paused, playing, credits).
void fpsLogFrame(FpsLog* log, double nowMs, const char* screen);

void fpsLogClose(FpsLog* log);
