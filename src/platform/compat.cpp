#include "platform/compat.h"

#ifndef _WIN32
#include <glob.h>
#endif

#include "platform/portable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL/SDL.h>

namespace {

// SDL2's renderer by name, and no OpenGL texture behind its window surface.
constexpr EnvSetting kSoftwarePresent[] = {
    {"SDL_RENDER_DRIVER", "software"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
};

bool onSdl12Compat() {
    const SDL_version* v = SDL_Linked_Version();
    return v->major == 1 && v->minor == 2 && v->patch >= 50;
}

// SDL2 tries X11 first when there is a display. Other drivers (Wayland, KMS)
// have no framebuffer of their own, so the software renderer would not start there.
bool x11Window() {
    const char* driver = getenv("SDL_VIDEODRIVER");
    const char* display = getenv("DISPLAY");
    return display && *display && (!driver || !*driver || strcmp(driver, "x11") == 0);
}

bool gpuRenderNode() {
#ifdef _WIN32
    return false;  // Windows runs classic SDL 1.2, which asks for none of this
#else
    glob_t found;
    bool usable = false;
    if (glob("/dev/dri/renderD*", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc && !usable; ++i)
            usable = access(found.gl_pathv[i], R_OK | W_OK) == 0;
    }
    globfree(&found);
    return usable;
#endif
}

bool softwareGlForced() {
    const char* v = getenv("LIBGL_ALWAYS_SOFTWARE");
    return v && *v && strcmp(v, "0") != 0 && strcmp(v, "false") != 0;
}

}  // namespace

std::vector<EnvSetting> compatHints(const CompatFacts& facts) {
    // With a GPU, SDL2's OpenGL renderer is cheap and scales a full screen
    // onto a large desktop better than the software one.
    if (!facts.sdl12compat || !facts.x11 || (facts.gpu && !facts.softwareGlForced)) return {};
    return {std::begin(kSoftwarePresent), std::end(kSoftwarePresent)};
}

int applyEnvSettings(const std::vector<EnvSetting>& settings) {
    for (const EnvSetting& s : settings)
        if (getenv(s.name)) return 0;
    for (const EnvSetting& s : settings) setenv(s.name, s.value, 0);
    return static_cast<int>(settings.size());
}

void applyCompatHints() {
    const CompatFacts facts{onSdl12Compat(), x11Window(), gpuRenderNode(), softwareGlForced()};
    applyEnvSettings(compatHints(facts));
}

void endNowOnSdl12Compat(int status) {
    if (!onSdl12Compat()) return;
    fflush(nullptr);
    _exit(status);
}
