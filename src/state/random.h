// The game's random generator, kept in the game's state so that a saved game
// carries it and two games in one process draw apart. It gives exactly the
// numbers the C library's rand() gives on this platform for the same seed
// (glibc's additive generator), so recordings made when the game drew from
// rand() still play as they were recorded.
#pragma once

#include <cstdint>

struct GameRandom {
    int32_t table[34];  // the last 34 values of the recurrence, a ring
    int next;           // where the next value goes
};

// As srand(seed).
void seedGameRandom(GameRandom* r, unsigned seed);
// As rand(): 0 to 2147483647.
int drawGameRandom(GameRandom* r);
