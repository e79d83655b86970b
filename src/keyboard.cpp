#include "keyboard.h"

#include <SDL/SDL.h>

#include "config.h"
#include "gameplay.h"
#include "menu.h"
#include "movement.h"
#include "replay.h"

const KeyActions defaultKeyActions = {playerAttack, playerChargeSpecialAttack, movePlayer};
KeyActions keyActions = defaultKeyActions;

namespace {

// Held state of a bound key, 0 or 1; codes outside SDL's array are never held.
int held(const Uint8* keys, int count, int code) {
    return (code >= 0 && code < count && keys[code]) ? 1 : 0;
}

}  // namespace

void bindKeyboard(App* app) {
    SDL_Event event;
    // Through the replay session, which records the events or plays them back.
    while (pollGameEvent(&event)) {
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
            if (app->mode == kModeMainMenu || app->mode == kModePausedMenu || app->creditsPage != 0)
                bindMenuKeys(app, event.key.keysym.sym);
            else if (app->mode == kModePlaying)
                bindGameplayKeys(app, event.key.keysym.sym);
            break;
        default:
            break;
        }
    }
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
    const Uint8* keys = gameKeyState(&count);
    if (held(keys, count, keybind[5])) keyActions.charge(app, &app->player1);
    if (held(keys, count, keybind[11])) keyActions.charge(app, &app->player2);
    keyActions.move(app, &app->player1, held(keys, count, keybind[1]), held(keys, count, keybind[4]),
                    held(keys, count, keybind[2]), held(keys, count, keybind[3]), 0);
    keyActions.move(app, &app->player2, held(keys, count, keybind[7]), held(keys, count, keybind[10]),
                    held(keys, count, keybind[8]), held(keys, count, keybind[9]), 0);
}
