// The twelve bound keys and the keys.ini file they are read from.
#pragma once

constexpr int kKeyCount = 12;
constexpr int kKeyNameCount = 323;  // SDL 1.2 key codes 0 to 322

// 0..5 player 1 start, up, down, left, right, attack; 6..11 the same for player 2.
extern int keybind[kKeyCount];
// The built-in bindings keybind starts with.
extern const int keybindDefaults[kKeyCount];
// SDL 1.2's key name for each code, "" where a code has none we accept.
extern const char* const keyNameTable[kKeyNameCount];

void conf_keys_load(const char* path);
void conf_keys_write(const char* path);
int My_SDL_GetKeyFromName(const char* name);
