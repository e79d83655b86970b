// A fingerprint of the game's state: two runs that played the same match end
// with the same digest. Replays print it at the end and the recorded matches in
// the tests compare it; it covers only what the rules decide (players, idol,
// zombies, grids, waves, the winner, the mode), never pictures or addresses.
#pragma once

#include <cstdint>

#include "app.h"

uint64_t gameDigest(const App* app);

// A wider fingerprint for checks within one build (the determinism check and
// network play): the digest above, and also the random generator, the path
// finder's tables and slots (their banks by checksum), the pads' hold and the
// blood fallen. Whatever decides the next frame, it covers.
uint64_t stateDigest(const App* app);
// The checksum of every path slot's whole bank, read afresh (5.4 MB): checks
// that the banks agree with their checksums.
uint64_t pathBanksDigest(const App* app);
