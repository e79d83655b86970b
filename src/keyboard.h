// Routing keyboard events by mode, and held-key polling in play.
#pragma once

#include "app.h"

void bindKeyboard(App* app);
void bindGameplayKeys(App* app, int key);
void bindGameplayKeyUp(App* app, int key);
void bindGameplayKeystate(App* app);
