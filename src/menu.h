// Main menu, paused menu and the credits pages.
#pragma once

#include "app.h"

void renderMenu(App* app);
void renderCredits(App* app);
void bindMenuKeys(App* app, int key);
void chooseMenu(App* app, int item);
