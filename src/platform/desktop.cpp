#include "platform/desktop.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "config.h"
#include "platform/portable.h"
#include "render.h"
#include "resources.h"

int (*fullScreenToggler)(SDL_Surface* screen) = SDL_WM_ToggleFullScreen;

namespace {

// Half a second of frames: long enough for the window system to settle after
// a switch, too short for a player to notice a report being set aside.
constexpr int kSettleFrames = 15;
int settleFramesLeft = 0;

Uint32 videoFlags(ScreenMode mode) {
    Uint32 flags = SDL_HWSURFACE | SDL_DOUBLEBUF;
    if (mode == ScreenMode::FullScreen) flags |= SDL_FULLSCREEN;
    return flags;
}

// Setting the video mode releases every key in SDL's eyes, and sends a release
// for each, though the player is still holding them. This keeps what was held
// across it; the releases are then set aside as stale (screenSettling).
class HeldKeysKeeper {
public:
    HeldKeysKeeper() : mods_(SDL_GetModState()) {
        int count = 0;
        const Uint8* keys = SDL_GetKeyState(&count);
        count_ = std::min<int>(count, static_cast<int>(held_.size()));
        std::copy(keys, keys + count_, held_.begin());
    }
    ~HeldKeysKeeper() {
        int count = 0;
        Uint8* keys = SDL_GetKeyState(&count);
        std::copy(held_.begin(), held_.begin() + std::min(count, count_), keys);
        SDL_SetModState(mods_);
    }

private:
    std::array<Uint8, SDLK_LAST> held_{};
    int count_ = 0;
    SDLMod mods_;
};

constexpr Uint8 kFocusStates = SDL_APPINPUTFOCUS | SDL_APPACTIVE;

}  // namespace

SDL_Surface* openScreen(ScreenMode mode) {
    return SDL_SetVideoMode(kScreenW, kScreenH, 32, videoFlags(mode));
}

void nameWindow() {
    // The window system keeps its own copy of the icon.
    SDL_Surface* icon = loadEmbeddedImage(icon_png, icon_png_len, "icon_png");
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
    SDL_WM_SetCaption("Vexhollow", "Vexhollow");
}

void nameWindowClass() { setenv("SDL_VIDEO_X11_WMCLASS", "vexhollow", 0); }

bool isFullScreen(const App* app) { return app->screen && (app->screen->flags & SDL_FULLSCREEN); }

bool isScreenToggleKey(int key) {
    if (key != SDLK_F11) return false;
    for (int bound : keybind)
        if (bound == key) return false;
    return true;
}

void toggleScreenMode(App* app) {
    const bool wasFull = isFullScreen(app);
    settleFramesLeft = kSettleFrames;
    // In place: the same screen surface, nothing else to do.
    if (fullScreenToggler(app->screen) && isFullScreen(app) != wasFull) return;

    const HeldKeysKeeper keepHeldKeys;
    const ScreenMode wanted = wasFull ? ScreenMode::Windowed : ScreenMode::FullScreen;
    const ScreenMode before = wasFull ? ScreenMode::FullScreen : ScreenMode::Windowed;
    SDL_Surface* screen = openScreen(wanted);
    if (!screen) screen = openScreen(before);  // then stay as we were
    if (!screen) {
        fprintf(stderr, "vexhollow: cannot set the 1024x768 video mode again: %s\n", SDL_GetError());
        exit(1);
    }
    app->screen = screen;
    nameWindow();
    refitDisplaySurfaces(app);
    // The frame being built lost its grey background with the old screen.
    clearScreen(app);
}

bool screenSettling() { return settleFramesLeft > 0; }

void screenSettleStep() {
    if (settleFramesLeft > 0) --settleFramesLeft;
}

bool losesFocus(const SDL_ActiveEvent& event) { return !event.gain && (event.state & kFocusStates); }

bool gainsFocus(const SDL_ActiveEvent& event) { return event.gain && (event.state & kFocusStates); }
