#include "render.h"

#include <cstdio>
#include <cstdlib>

void renderInit(App* app) {
    app->screen = SDL_SetVideoMode(kScreenW, kScreenH, 32, SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    if (!app->screen) {
        fprintf(stderr, "Vexhollow: cannot set the 1024x768 video mode: %s\n", SDL_GetError());
        exit(1);
    }
    SDL_WM_SetCaption("Vexhollow", "Vexhollow");
    app->enemyFramesPerVariant = 3;
    app->enemyVariantCount = 8;
}
void renderTerminate(App*) {}
void renderBody(App*, Body*) {}
void renderPlayer(App*, Player*) {}
void renderHead(App*) {}
void renderHints(App*) {}
void renderEnemies(App*) {}
void renderPlayerLife(App*, SDL_Surface*, Player*, int) {}
void renderPlayerSpecialBar(App*, SDL_Surface*, Player*, int) {}
void renderSpawnCountdown(App*) {}
void renderWinner(App*) {}
void renderGameOver(App*) {}
void renderLifeBars(App*) {}

#include <SDL/SDL_image.h>

SDL_Surface* loadEmbeddedImage(const unsigned char* bytes, int length, const char* name) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, length);
    SDL_Surface* image = IMG_Load_RW(stream, 0);
    SDL_RWclose(stream);
    if (!image) {
        fprintf(stderr, "Vexhollow: cannot decode the embedded picture %s: %s\n", name, IMG_GetError());
        exit(1);
    }
    return image;
}
