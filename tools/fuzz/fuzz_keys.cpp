// libFuzzer target for the key-file loader: every input is written as keys.ini
// in a scratch directory and loaded the way the game loads it at start-up.
//
//   make fuzz    (builds with clang into build-fuzz and runs for FUZZ_SECONDS)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL/SDL.h>

#include "config.h"

namespace {
std::string keyDir;
std::string keyFile;

void removeScratch() {
    unlink(keyFile.c_str());
    rmdir(keyDir.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The game reads keys.ini after the video is up, when SDL knows its key names.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "fuzz_keys: SDL could not start: %s\n", SDL_GetError());
        abort();
    }
    char dirTemplate[] = "/tmp/vexhollow-fuzz-XXXXXX";
    if (!mkdtemp(dirTemplate)) abort();
    keyDir = dirTemplate;
    keyFile = keyDir + "/keys.ini";
    atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(keyFile.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

    memcpy(keybind, keybindDefaults, sizeof(keybind));
    conf_keys_load(keyFile.c_str());
    // Whatever the file says, every binding is a key code the game knows, or 0.
    for (int i = 0; i < kKeyCount; ++i)
        if (keybind[i] < 0 || keybind[i] >= kKeyNameCount) abort();
    return 0;
}
