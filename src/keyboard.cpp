#include "keyboard.h"

#include <SDL/SDL.h>

void bindKeyboard(App* app) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) app->mode = kModeQuit;
    }
}
void bindGameplayKeys(App*, int) {}
void bindGameplayKeyUp(App*, int) {}
void bindGameplayKeystate(App*) {}
