#include "menu.h"

void renderMenu(App*) {}
void renderCredits(App*) {}
void bindMenuKeys(App*, int) {}
void chooseMenu(App*, int) {}
