// Small pieces the benchmarks, the soak player and the screenshot tool share.
#pragma once

#include <unistd.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// CPU time of this thread: unlike wall time it leaves out the moments another
// process holds the core, which on a shared machine dominate the tail.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Resident memory of this process in MB, as the machine sees it; -1 if unknown.
inline double residentMb() {
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const int got = fscanf(f, "%ld %ld", &size, &resident);
    fclose(f);
    if (got != 2) return -1;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The p-th quantile (0 to 1) of the figures, nearest rank.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Puts a key press or release on SDL's queue, as the keyboard would.
inline void pushKeyEvent(int sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    SDL_PushEvent(&e);
}

// Sets or clears a key in SDL's held-key array, as holding it down would.
inline void holdKey(int sym, bool held) {
    int count = 0;
    Uint8* keys = SDL_GetKeyState(&count);
    if (sym >= 0 && sym < count) keys[sym] = held ? 1 : 0;
}

inline void releaseAllKeys() {
    int count = 0;
    Uint8* keys = SDL_GetKeyState(&count);
    std::fill(keys, keys + count, 0);
}
