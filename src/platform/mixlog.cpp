#include "platform/mixlog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <SDL/SDL_mixer.h>

namespace {

struct Started {
    const char* effect;
    int channel;
    int lengthBytes;
};

// Effects started since the last buffer was mixed. A buffer lasts about six
// frames, and a frame starts a handful at most.
constexpr int kMaxPending = 64;
Started pending[kMaxPending];
int pendingCount = 0;
FILE* logFile = nullptr;
unsigned long long buffersMixed = 0;

uint64_t fingerprint(const Uint8* bytes, int length) {
    uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (int i = 0; i < length; ++i) h = (h ^ bytes[i]) * 1099511628211ULL;
    return h;
}

// Runs on the audio thread after every buffer is mixed, with the audio locked.
void afterMix(void*, Uint8* stream, int length) {
    if (pendingCount > 0) {
        const unsigned long long h = fingerprint(stream, length);
        for (int i = 0; i < pendingCount; ++i)
            fprintf(logFile, "%llu %016llx %d %s %d %d\n", buffersMixed, h, length, pending[i].effect,
                    pending[i].channel, pending[i].lengthBytes);
        fflush(logFile);
        pendingCount = 0;
    }
    ++buffersMixed;
}

}  // namespace

void mixLogFromEnvironment() {
    const char* path = getenv("VEXHOLLOW_MIX_LOG");
    if (!path || !*path) return;
    logFile = fopen(path, "w");
    if (!logFile) {
        fprintf(stderr, "vexhollow: cannot open the mix log %s; not logging.\n", path);
        return;
    }
    Mix_SetPostMix(afterMix, nullptr);
}

bool mixLogOn() { return logFile != nullptr; }

void mixLogPlayed(const char* effect, int channel, int lengthBytes) {
    if (pendingCount < kMaxPending) pending[pendingCount++] = Started{effect, channel, lengthBytes};
}
