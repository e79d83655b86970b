// How the game sits on a desktop: a window or the full screen, F11 switching
// between the two at any moment, and what losing the keyboard focus does.
#pragma once

#include "app.h"
#include "platform/options.h"

// Sets the 1024 x 768 x 32 video mode, full screen or windowed; null when SDL
// refuses.
SDL_Surface* openScreen(ScreenMode mode);
// The window's icon and caption ("Vexhollow" for both).
void nameWindow();
// Before SDL starts: the window's class (WM_CLASS) is "vexhollow", which the
// desktop entry names (StartupWMClass) so desktops tie the window to it. SDL
// 1.2 and sdl12-compat would take the executable's file name; a class the
// player set in SDL_VIDEO_X11_WMCLASS is kept.
void nameWindowClass();
bool isFullScreen(const App* app);

// F11 switches modes unless a player has bound it in keys.ini: then it is theirs.
bool isScreenToggleKey(int key);

// Switches between window and full screen, keeping everything: where the
// window system cannot switch in place, the mode is set again and every
// picture kept in the screen's format is converted to the new screen. If
// neither mode can be set, the game ends with a message (status 1).
void toggleScreenMode(App* app);
// How the switch is tried first; tests replace it. Normally SDL_WM_ToggleFullScreen.
extern int (*fullScreenToggler)(SDL_Surface* screen);

// Right after a switch the window system may report the held keys as released
// and the focus as lost for a moment, though the player did neither. For a few
// frames such reports are not taken as the player's.
bool screenSettling();
// Called once a frame, before the events are read.
void screenSettleStep();

// Whether an SDL_ACTIVEEVENT means the player has left the window (keyboard
// focus lost or the window minimised) or come back to it. The mouse leaving
// the window is neither.
bool losesFocus(const SDL_ActiveEvent& event);
bool gainsFocus(const SDL_ActiveEvent& event);
