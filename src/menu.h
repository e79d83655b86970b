// Main menu, paused menu and the credits pages.
#pragma once

#include "app.h"

void renderMenu(App* app);
void renderCredits(App* app);
void bindMenuKeys(App* app, int key);
void chooseMenu(App* app, int item);
// The three things a menu key does; keys and gamepads both come here.
void menuUp(App* app);
void menuDown(App* app);
void menuConfirm(App* app);
