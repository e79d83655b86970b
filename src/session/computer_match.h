// A match with the computer played with no window and no sound, as fast as
// the machine goes: `--computer ... --headless`, and the league of
// tools/league.cpp. The clock is pinned and stepped 33 ms a frame, so a seed
// gives the same match every time.
#pragma once

#include <cstdint>
#include <string>

#include "app.h"

struct MatchOutcome {
    uint32_t frames = 0;
    uint64_t digest = 0;
    int winner = 0;        // 0 none, 1 or 2
    bool idolAlive = true;
    int kills[2] = {0, 0};
    int downs[2] = {0, 0};  // falls before the match was decided
};

// Plays from the main menu: a new game is chosen as a person would (Return),
// then frames run until the game is decided or maxFrames have been played.
// The computer must be seated already (computerStart) and the clock pinned.
MatchOutcome playComputerMatch(App* app, uint32_t maxFrames);

// "frames F digest D winner W idol alive|destroyed kills K1 K2 downs N1 N2"
std::string describeMatch(const MatchOutcome& outcome);
