// A fingerprint of the game's state: two runs that played the same match end
// with the same digest. Replays print it at the end and the recorded matches in
// the tests compare it; it covers only what the rules decide (players, idol,
// zombies, grids, waves, the winner, the mode), never pictures or addresses.
#pragma once

#include <cstdint>

#include "app.h"

uint64_t gameDigest(const App* app);
