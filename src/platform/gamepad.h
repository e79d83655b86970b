// Gamepads through SDL 1.2's joystick interface. The d-pad (hat 0) and the
// left stick (axes 0 and 1) move a player like the arrow keys, the face
// buttons (0 to 3) are the attack key, Start pauses like Escape; in the menus
// a pad moves the selection and confirms. Which player a pad drives depends
// only on how many pads there are (gamepadPlayer).
//
// What each pad holds is kept in the game's state (App::pads) and changes only
// when a joystick event is handled, never by asking the device, so the events
// alone decide what the pads do.
#pragma once

#include "app.h"

constexpr int kMaxPads = 8;
// The stick counts as pushed beyond this (of 32767) on either axis.
constexpr int kStickDeadZone = 8000;
constexpr int kFaceButtons = 4;  // buttons 0 to 3
// Start on most pads; Xbox pads number it 7 (gamepadInit tells them by name).
constexpr int kStartButton = 9;
constexpr int kXboxStartButton = 7;

// The player (1 or 2) pad number `pad` drives when `padCount` pads are
// plugged in, or 0 for none. One pad is player 2's, so player 1 keeps the
// keyboard's left side and nobody has to share a corner of the keyboard;
// with two or more, the first is player 1's and the second player 2's;
// further pads are not used.
//
// A seat the computer plays (src/ai/) is driven by a pad number of its own,
// kComputerPad + seat - 1, which no real pad ever has; the real pads then
// drive only the seats people hold: with one seat left to people, the first
// pad drives it (so when the computer holds seat 2, one pad plays player 1)
// and further pads drive nobody.
int gamepadPlayer(int pad, int padCount);

constexpr int kComputerPad = kMaxPads - 2;  // pads 6 and 7: the computer's seats 1 and 2
constexpr int kRealPads = kComputerPad;     // real pads opened, at most
// Which seats the computer holds: bit 0 seat 1, bit 1 seat 2.
void setComputerSeats(int seats);
int computerSeats();

// Opens every pad SDL finds (after SDL_Init) and notes how many there are.
void gamepadInit();
// The pad count the assignment uses; tests set it without any hardware. Also
// forgets what every pad of the bound game held and sets every Start button
// back to kStartButton.
void setGamepadCount(int count);
int gamepadCount();
void setGamepadStartButton(int pad, int button);
int gamepadStartButton(int pad);

// One SDL_JOYAXISMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN or SDL_JOYBUTTONUP.
void gamepadEvent(App* app, const SDL_Event& event);

// What the pads of one player (1 or 2) hold now, all of them together.
struct PadHeld {
    int up;
    int right;
    int down;
    int left;
    int attack;
};
PadHeld gamepadHeld(const App* app, int player);
