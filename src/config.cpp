#include "config.h"

int keybind[kKeyCount] = {27, 119, 115, 97, 100, 308, 27, 273, 274, 276, 275, 303};
const char* const keyNameTable[kKeyNameCount] = {};

void conf_keys_load(const char*) {}
void conf_keys_write(const char*) {}
int My_SDL_GetKeyFromName(const char*) { return 0; }
