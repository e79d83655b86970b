// What the game does differently for the SDL 1.2 library underneath: settings
// made before SDL starts, and the way out at the end.
//
// Recent distributions ship sdl12-compat (SDL 1.2 on top of SDL2) as their
// SDL 1.2. It shows every SDL_Flip through an SDL2 renderer, and on X11 SDL2
// picks OpenGL for it (and for the window surface too, even when asked for
// its software renderer). Without a GPU, OpenGL is Mesa's software
// rasteriser: each frame is uploaded as a texture, drawn by a JIT-compiled
// shader and copied back to X, which costs several times the game's own work
// and, on a busy machine, slows the game (motion, charge and animation count
// frames, so a slow frame rate is slow motion). SDL2's
// software renderer on X11's own shared-memory framebuffer shows the same
// frame for the price of a copy. Classic SDL 1.2 reads none of this.
#pragma once

#include <vector>

// What the choice depends on.
struct CompatFacts {
    bool sdl12compat;       // the SDL 1.2 library is sdl12-compat (1.2.50 and later)
    bool x11;               // SDL2 will show the window through X11 (DISPLAY set, no other driver asked for)
    bool gpu;               // a GPU render node this user may open (/dev/dri/renderD*)
    bool softwareGlForced;  // LIBGL_ALWAYS_SOFTWARE asks Mesa for software OpenGL
};

struct EnvSetting {
    const char* name;
    const char* value;
};

// The environment settings the game would make for these facts.
std::vector<EnvSetting> compatHints(const CompatFacts& facts);

// Sets them, unless the player has set any of them: then the choice is theirs
// and nothing is touched. Returns how many it set.
int applyEnvSettings(const std::vector<EnvSetting>& settings);

// Looks at this machine and library and applies the settings; call before SDL starts.
void applyCompatHints();

// Call after the last frame, with the exit status. On sdl12-compat 1.2.60 the
// audio thread goes on calling the mixer while exit unloads SDL2 underneath
// it, through a pointer exit has already cleared (about one exit in five
// crashed), and closing the audio device first crashes in SDL2 as well. So
// there the process ends at once, output flushed, without that teardown; the
// system closes the window and the sound device. Classic SDL 1.2 returns.
void endNowOnSdl12Compat(int status);
