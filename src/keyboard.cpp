#include "keyboard.h"

#include <SDL/SDL.h>

#include "config.h"
#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "gameplay.h"
#include "menu.h"
#include "movement.h"
#include "session/net.h"
#include "session/replay.h"
#include "state/frame_input.h"

const KeyActions defaultKeyActions = {playerAttack, playerChargeSpecialAttack, movePlayer};
KeyActions keyActions = defaultKeyActions;

namespace {

// Held state of a bound key, 0 or 1; codes outside SDL's array are never held.
int held(const Uint8* keys, int count, int code) {
    return (code >= 0 && code < count && keys[code]) ? 1 : 0;
}

// A screen switch is this machine's alone: in a network match the releases
// and focus reports it brings are set aside before the input is sent, so both
// games handle the same input.
bool settlingHere() { return screenSettling() && !netActive(); }

App* liveGame = nullptr;  // the game whose live input is being read

// Live input that belongs to this machine rather than to the game, dropped
// before a recording or the frame's input sees it: the full-screen key (acted
// on here), and the releases and focus losses a window or full-screen switch
// brings. After a switch the window system may send releases for keys that
// are still held; they are not the player letting go (that would fire a
// charged whip). Judged on the live keyboard, so a playback or a re-run of
// the frame never has to judge it again.
bool machineOnly(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && isScreenToggleKey(event.key.keysym.sym)) {
        if (liveGame) toggleScreenMode(liveGame);
        return true;
    }
    if (!settlingHere()) return false;
    if (event.type == SDL_ACTIVEEVENT) return losesFocus(event.active);
    if (event.type != SDL_KEYUP) return false;
    int count = 0;
    const Uint8* keys = SDL_GetKeyState(&count);
    return held(keys, count, event.key.keysym.sym) != 0;
}

// The frame's next event: from the frame's input when the step is run again,
// else live (through the replay session, which records or plays back).
int nextFrameEvent(SDL_Event* event) {
    FrameEvent scripted;
    switch (scriptedFrameEvent(&scripted)) {
    case ScriptAnswer::Given: *event = replayEventToSdl(scripted); return 1;
    case ScriptAnswer::Exhausted: return 0;
    case ScriptAnswer::Live: break;
    }
    if (!pollGameEvent(event, machineOnly)) return 0;
    FrameEvent kept;
    if (replayEventFromSdl(*event, &kept)) captureFrameEvent(kept);
    return 1;
}

// The held state of the bound keys, as a key array.
const Uint8* frameHeldKeys(int* count) {
    static Uint8 fromScript[SDLK_LAST];
    uint16_t bits = 0;
    if (scriptedFrameHeld(&bits)) {
        keysOfHeldBits(bits, fromScript);
        *count = SDLK_LAST;
        return fromScript;
    }
    const Uint8* keys = gameKeyState(count);
    captureFrameHeld(heldBitsOfKeys(keys, *count));
    return keys;
}

void keyDown(App* app, int key) {
    if (isScreenToggleKey(key)) return;  // the machine's, never the game's
    if (inMenus(app)) {
        bindMenuKeys(app, key);
    } else if (app->mode == kModePlaying) {
        bindGameplayKeys(app, key);
    }
}

}  // namespace

void bindKeyboard(App* app) {
    liveGame = app;
    // A focus loss that is back within the same frame is the window system
    // shuffling windows, not the player leaving.
    bool focusLost = false;
    SDL_Event event;
    while (nextFrameEvent(&event)) {
        switch (event.type) {
        case SDL_KEYUP:
            // Releases count in menus too: an attack key confirms on its way
            // down and whips on its way up.
            bindGameplayKeyUp(app, event.key.keysym.sym);
            break;
        case SDL_QUIT:
            app->mode = kModeQuit;
            break;
        case SDL_KEYDOWN:
            keyDown(app, event.key.keysym.sym);
            break;
        case SDL_ACTIVEEVENT:
            if (losesFocus(event.active)) focusLost = true;
            if (gainsFocus(event.active)) focusLost = false;
            break;
        case SDL_JOYAXISMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            gamepadEvent(app, event);
            break;
        default:
            break;
        }
    }
    liveGame = nullptr;
    // Leaving the window in play pauses exactly as Escape does, so nobody is
    // bitten to death while away.
    if (focusLost && inPlay(app)) bindGameplayKeys(app, SDLK_ESCAPE);
    // Judged after the events: a frame that paused or quit polls nothing.
    if (app->mode == kModePlaying) bindGameplayKeystate(app);
}

void bindGameplayKeys(App* app, int key) {
    if (key != keybind[0] && key != keybind[6] && key != SDLK_ESCAPE) return;
    if (app->winner || app->head.body.life <= 0) {
        // A decided game cannot be resumed: land on "new game" so confirming
        // starts afresh instead of walking back into the finished one.
        app->mode = kModeMainMenu;
        app->menuSelection = 1;
    } else {
        app->mode = kModePausedMenu;
        app->menuSelection = 0;
    }
}

void bindGameplayKeyUp(App* app, int key) {
    if (key == keybind[5]) keyActions.attack(app, &app->player1);
    if (key == keybind[11]) keyActions.attack(app, &app->player2);
}

void bindGameplayKeystate(App* app) {
    int count = 0;
    const Uint8* keys = frameHeldKeys(&count);
    // Keyboard and pads work together: a player's pad adds to their keys.
    const PadHeld pad1 = gamepadHeld(app, 1);
    const PadHeld pad2 = gamepadHeld(app, 2);
    if (held(keys, count, keybind[5]) || pad1.attack) keyActions.charge(app, &app->player1);
    if (held(keys, count, keybind[11]) || pad2.attack) keyActions.charge(app, &app->player2);
    keyActions.move(app, &app->player1, held(keys, count, keybind[1]) | pad1.up,
                    held(keys, count, keybind[4]) | pad1.right, held(keys, count, keybind[2]) | pad1.down,
                    held(keys, count, keybind[3]) | pad1.left, 0);
    keyActions.move(app, &app->player2, held(keys, count, keybind[7]) | pad2.up,
                    held(keys, count, keybind[10]) | pad2.right, held(keys, count, keybind[8]) | pad2.down,
                    held(keys, count, keybind[9]) | pad2.left, 0);
}
