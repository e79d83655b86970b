// Routing keyboard events by mode, and held-key polling in play.
#pragma once

#include "app.h"

void bindKeyboard(App* app);
void bindGameplayKeys(App* app, int key);
void bindGameplayKeyUp(App* app, int key);
void bindGameplayKeystate(App* app);

// What the keys set off in the game. The routing goes through this table so
// it can be watched on its own; it normally holds playerAttack,
// playerChargeSpecialAttack and movePlayer.
struct KeyActions {
    void (*attack)(App* app, Player* p);
    void (*charge)(App* app, Player* p);
    void (*move)(App* app, Player* p, int up, int right, int down, int left, int turnOnly);
};
extern KeyActions keyActions;
extern const KeyActions defaultKeyActions;
