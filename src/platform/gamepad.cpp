#include "platform/gamepad.h"

#include <cctype>
#include <cstring>
#include <string>

#include "keyboard.h"
#include "menu.h"

namespace {

static_assert(kPadSlots == kMaxPads, "the game state keeps every pad's hold");

// Which button is each pad's Start: how the pads are set up, not game state.
int startButtons[kMaxPads];
int padCount = 0;
int computerSeatBits = 0;

int vertical(const PadHold& p) {
    const int hat = (p.hat & SDL_HAT_DOWN ? 1 : 0) - (p.hat & SDL_HAT_UP ? 1 : 0);
    return hat != 0 ? hat : p.stickY;
}

int stickDirection(int value) {
    if (value < -kStickDeadZone) return -1;
    if (value > kStickDeadZone) return 1;
    return 0;
}

Player* playerOfPad(App* app, int pad) {
    switch (gamepadPlayer(pad, padCount)) {
    case 1: return &app->player1;
    case 2: return &app->player2;
    default: return nullptr;
    }
}

// In the menus a push up or down moves the selection one step, like a key
// press: holding it does not repeat.
void menuDirection(App* app, int before, int after) {
    if (after == before || after == 0 || !inMenus(app)) return;
    if (after < 0)
        menuUp(app);
    else
        menuDown(app);
}

void button(App* app, int pad, Player* player, int which, bool down) {
    PadHold& p = app->pads[pad];
    if (which == startButtons[pad]) {
        // Start is Escape: it pauses a game in play and does nothing in the menus.
        if (down && inPlay(app)) bindGameplayKeys(app, SDLK_ESCAPE);
        return;
    }
    if (which < 0 || which >= kFaceButtons) return;
    const Uint32 before = p.face;
    if (down)
        p.face |= 1u << which;
    else
        p.face &= ~(1u << which);
    // The face buttons together are one attack key: the first one down
    // presses it, the last one up releases it.
    if (!before && p.face && inMenus(app)) menuConfirm(app);
    if (before && !p.face) keyActions.attack(app, player);
}

bool isXbox(const char* name) {
    std::string lower = name ? name : "";
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower.find("xbox") != std::string::npos || lower.find("x-box") != std::string::npos;
}

}  // namespace

int gamepadPlayer(int pad, int count) {
    if (pad >= kComputerPad && pad < kComputerPad + 2) {
        const int seat = pad - kComputerPad + 1;
        return (computerSeatBits >> (seat - 1)) & 1 ? seat : 0;
    }
    if (pad < 0 || pad >= count) return 0;
    if (computerSeatBits == 0) {
        if (count == 1) return 2;
        return pad < 2 ? pad + 1 : 0;
    }
    // One seat (or none) is left to people: the first pad drives it.
    if (pad != 0 || computerSeatBits == 3) return 0;
    return computerSeatBits == 1 ? 2 : 1;
}

void setComputerSeats(int seats) {
    computerSeatBits = seats & 3;
    // A new seating starts with the computer's pads let go.
    if (App* game = boundGame())
        for (int i = kComputerPad; i < kMaxPads; ++i) game->pads[i] = PadHold{};
}

int computerSeats() { return computerSeatBits; }

void setGamepadCount(int count) {
    padCount = count < 0 ? 0 : count > kMaxPads ? kMaxPads : count;
    if (App* game = boundGame()) memset(game->pads, 0, sizeof(game->pads));
    for (int& start : startButtons) start = kStartButton;
}

int gamepadCount() { return padCount; }

void setGamepadStartButton(int pad, int buttonNumber) {
    if (pad >= 0 && pad < kMaxPads) startButtons[pad] = buttonNumber;
}

int gamepadStartButton(int pad) { return pad >= 0 && pad < kMaxPads ? startButtons[pad] : kStartButton; }

void gamepadInit() {
    int opened = 0;
    const int found = SDL_NumJoysticks();
    for (int i = 0; i < found && opened < kRealPads; ++i)
        if (SDL_JoystickOpen(i)) opened = i + 1;
    setGamepadCount(opened);
    for (int i = 0; i < opened; ++i)
        if (isXbox(SDL_JoystickName(i))) setGamepadStartButton(i, kXboxStartButton);
    SDL_JoystickEventState(SDL_ENABLE);
}

void gamepadEvent(App* app, const SDL_Event& event) {
    const int pad = event.jaxis.which;  // `which` sits in the same place in every joystick event
    Player* player = pad < kMaxPads ? playerOfPad(app, pad) : nullptr;
    if (!player) return;
    PadHold& p = app->pads[pad];
    const int before = vertical(p);
    switch (event.type) {
    case SDL_JOYAXISMOTION:
        if (event.jaxis.axis == 0) p.stickX = stickDirection(event.jaxis.value);
        if (event.jaxis.axis == 1) p.stickY = stickDirection(event.jaxis.value);
        break;
    case SDL_JOYHATMOTION:
        if (event.jhat.hat == 0) p.hat = event.jhat.value;
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        button(app, pad, player, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
        return;
    default:
        return;
    }
    menuDirection(app, before, vertical(p));
}

PadHeld gamepadHeld(const App* app, int player) {
    PadHeld held{};
    for (int i = 0; i < kMaxPads; ++i) {
        if (gamepadPlayer(i, padCount) != player) continue;
        const PadHold& p = app->pads[i];
        held.up |= (p.hat & SDL_HAT_UP) || p.stickY < 0;
        held.down |= (p.hat & SDL_HAT_DOWN) || p.stickY > 0;
        held.left |= (p.hat & SDL_HAT_LEFT) || p.stickX < 0;
        held.right |= (p.hat & SDL_HAT_RIGHT) || p.stickX > 0;
        held.attack |= p.face != 0;
    }
    return held;
}
