#include "session/fresh_start.h"

#include "sprite.h"
#include "state/save.h"
#include "vexhollow.h"

void freshStart(App* app, unsigned seed) {
    // Sheets still being built would be written into the record meanwhile.
    sprite_sheets_finish();
    // As appInit, renderInit and start-up's new game leave it.
    clearGameState(app);
    seedGameRandom(&app->rng, seed);
    bindGame(app);
    app->mode = kModeMainMenu;
    app->menuSelection = 1;
    gameInit(app);
}
