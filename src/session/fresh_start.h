// A game put back exactly as start-up leaves it, so that two games that ran
// different histories (a host that played before, a joiner just started)
// begin a network match alike, and a replay of that match starts from the
// same state as the recording did.
#pragma once

#include "app.h"

// Everything that decides the next frame goes back to what a fresh start
// has: the whole game record but the pictures start-up loaded (set to zero,
// the generator seeded with `seed`, then the main menu, then a new game's
// board, reading the clock as start-up does), the path finder's tables with
// it. Main thread only.
void freshStart(App* app, unsigned seed);
