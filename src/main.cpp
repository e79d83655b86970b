/*
 * Starts the game through SDL_main, which Windows reaches by way of runOnWindows.
 */
#include "vexhollow.h"

#ifdef _WIN32
#include "platform/windows_start.h"

int main() { return runOnWindows(SDL_main); }
#else
int main(int argc, char** argv) { return SDL_main(argc, argv); }
#endif
