#include "session/fresh_start.h"

#include <cstring>

#include "aStarLibrary.h"
#include "sprite.h"
#include "vexhollow.h"

namespace {

// What renderInit and loadMap put into the record: the screen, the pictures
// and the sprite sheets, and which sheet each body is drawn with. `from` is
// a copy of `to` as it was.
void keepPictures(const App& from, App* to) {
    to->screen = from.screen;
    to->enemySprite = from.enemySprite;
    to->heartFull = from.heartFull;
    to->heartEmpty = from.heartEmpty;
    to->heartQuarter = from.heartQuarter;
    to->heartHalf = from.heartHalf;
    to->heartThreeQuarters = from.heartThreeQuarters;
    to->mapImage = from.mapImage;
    to->hitMapImage = from.hitMapImage;
    to->menuPicture = from.menuPicture;
    to->logoImage = from.logoImage;
    to->chargeBarImage = from.chargeBarImage;
    to->bloodImage = from.bloodImage;
    to->sponsorImage = from.sponsorImage;
    to->enemyFramesPerVariant = from.enemyFramesPerVariant;
    to->enemyVariantCount = from.enemyVariantCount;
    // The bodies' sheets are the players' own, in this same record.
    for (Player App::*p : {&App::player1, &App::player2, &App::head}) {
        (to->*p).sprite = (from.*p).sprite;
        (to->*p).specialSprite = (from.*p).specialSprite;
        (to->*p).body.sprite = (from.*p).body.sprite;
        (to->*p).special.sprite = (from.*p).special.sprite;
    }
}

// The path finder's tables as a fresh process has them: a later search can
// read what an earlier one left behind.
void freshPathFinder() {
    std::memset(walkability, 0, sizeof walkability);
    std::memset(whichList, 0, sizeof whichList);
    onClosedList = 10;
    std::memset(Gcost, 0, sizeof Gcost);
    std::memset(parentX, 0, sizeof parentX);
    std::memset(parentY, 0, sizeof parentY);
    std::memset(openList, 0, sizeof openList);
    std::memset(openX, 0, sizeof openX);
    std::memset(openY, 0, sizeof openY);
    std::memset(Fcost, 0, sizeof Fcost);
    std::memset(Hcost, 0, sizeof Hcost);
    std::memset(pathStatus, 0, sizeof pathStatus);
    std::memset(pathLength, 0, sizeof pathLength);
    std::memset(pathLocation, 0, sizeof pathLocation);
    std::memset(xPath, 0, sizeof xPath);
    std::memset(yPath, 0, sizeof yPath);
    std::memset(pathBank, 0, sizeof pathBank);
}

}  // namespace

void freshStart(App* app) {
    // Sheets still being built would be written into the record meanwhile.
    sprite_sheets_finish();
    static App before;  // the record is large: static storage, as the game's own
    before = *app;
    // As appInit, renderInit and start-up's new game leave it.
    std::memset(app, 0, sizeof *app);
    keepPictures(before, app);
    app->mode = kModeMainMenu;
    app->menuSelection = 1;
    freshPathFinder();
    gameInit(app);
}
