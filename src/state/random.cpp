#include "state/random.h"

// glibc's rand() is the additive feedback generator r[i] = r[i-3] + r[i-31]
// (mod 2^32) over a table filled from the seed by a Lehmer generator; the
// first 310 values are thrown away and each later one is given shifted right
// by one. Only the last 34 values are ever needed.

namespace {
constexpr int kRing = 34;
constexpr int kDiscarded = 310;

int32_t lehmerNext(int32_t previous) {
    // 16807 * previous mod (2^31 - 1), by Schrage's method, as glibc does.
    const int32_t hi = previous / 127773;
    const int32_t lo = previous % 127773;
    int32_t word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    return word;
}

int32_t step(GameRandom* r) {
    const int i = r->next;
    const uint32_t sum = static_cast<uint32_t>(r->table[(i + kRing - 31) % kRing]) +
                         static_cast<uint32_t>(r->table[(i + kRing - 3) % kRing]);
    r->table[i] = static_cast<int32_t>(sum);
    r->next = (i + 1) % kRing;
    return static_cast<int32_t>(sum);
}
}  // namespace

void seedGameRandom(GameRandom* r, unsigned seed) {
    // A seed of 0 is taken as 1, as the C library does.
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    r->table[0] = word;
    for (int i = 1; i < 31; ++i) {
        word = lehmerNext(word);
        r->table[i] = word;
    }
    for (int i = 31; i < kRing; ++i) r->table[i] = r->table[i - 31];
    r->next = 0;  // value 34 goes where value 0 was
    for (int i = 0; i < kDiscarded; ++i) step(r);
}

int drawGameRandom(GameRandom* r) { return static_cast<int>(static_cast<uint32_t>(step(r)) >> 1); }
