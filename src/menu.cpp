/*
 * Draws the menu and credits screens and turns menu keys into changes of the game's mode. Three
 * fields of App carry the state: mode, menuSelection (0 resume, 1 new game, 2 credits, 3 exit) and
 * creditsPage, where 0 means the menu itself and 1 to 4 a credits page. A key goes through
 * bindMenuKeys to menuUp, menuDown or menuConfirm, and a confirmed item ends in chooseMenu. The
 * two render functions only read that state.
 */
#include "menu.h"

#include <string>

#include "ai/computer.h"

#include "config.h"
#include "font.h"
#include "vexhollow.h"

namespace {

// One line of a credits page.
struct CreditLine {
    int x;
    int y;
    int size;
    // Held by address, so the colour must outlive the table, and it must not be null because
    // renderCredits dereferences it.
    const SDL_Color* colour;
    const char* text;
};

// Headings 36 points in red; entries 20 points, what is credited in red and
// where it comes from in black.
#define HEADING(y, text) {100, y, 36, &red, text}
#define LABEL(y, text) {100, y, 20, &red, text}
#define SOURCE(y, text) {100, y, 20, &black, text}

const CreditLine kPage1[] = {
    HEADING(160, "team"),
    SOURCE(200, "game code: the Vexhollow developers, in C++ on SDL 1.2"),
    SOURCE(240, "pictures and level: drawn by the Python scripts in tools/assets"),
    SOURCE(280, "sound effects: synthesised by tools/assets/sfx.py"),
    HEADING(320, "chars based on:"),
    LABEL(360, "Mr. Rex K. and Mr. Osric V."),
    SOURCE(400, "drawn by tools/assets/characters.py"),
    LABEL(440, "the golden idol head"),
    SOURCE(470, "drawn by tools/assets/items.py"),
    LABEL(500, "the zombies, in eight looks"),
    SOURCE(530, "drawn by tools/assets/characters.py,"),
    SOURCE(575, "walking, biting and dying in three frames each"),
    HEADING(600, "tileset"),
    LABEL(640, "the arena"),
    SOURCE(670, "painted by tools/assets/arena.py from the level in tools/assets/level.py"),
};

const CreditLine kPage2[] = {
    HEADING(180, "music"),
    LABEL(230, "the menu and arena tune"),
    SOURCE(260, "composed and synthesised by tools/assets/music.py"),
    HEADING(290, "sfx"),
    LABEL(340, "Mr. Rex K.'s scream"),
    SOURCE(370, "synthesised by tools/assets/sfx.py"),
    LABEL(400, "Mr. Osric V.'s scream"),
    SOURCE(430, "synthesised by tools/assets/sfx.py"),
    LABEL(460, "Special attack"),
    SOURCE(490, "synthesised by tools/assets/sfx.py"),
    LABEL(520, "whip miss"),
    SOURCE(550, "synthesised by tools/assets/sfx.py"),
    LABEL(580, "whip hit"),
    SOURCE(610, "synthesised by tools/assets/sfx.py"),
    LABEL(630, "wake up"),
    SOURCE(650, "synthesised by tools/assets/sfx.py"),
};

const CreditLine kPage3[] = {
    HEADING(180, "fonts"),
    SOURCE(230, "text: Gentium Book Basic, from Debian's fonts-sil-gentium-basic"),
    SOURCE(260, "hint arrows: built by tools/assets/arrows_font.py"),
    SOURCE(290, "Gentium Book Basic by SIL International, used unchanged under the SIL Open Font License"),
};

// Both lines stay above y 250, where renderCredits places the sponsor picture on this page.
const CreditLine kPage4[] = {
    {130, 170, 20, &black, "thanks to the authors of SDL, SDL_image, SDL_ttf, SDL_mixer and SDL_gfx,"},
    {220, 210, 20, &black, "of iniparser, and of the free tools the assets were made with"},
};

#undef HEADING
#undef LABEL
#undef SOURCE

struct CreditPage {
    const CreditLine* lines;
    int count;
};

// Takes the line count from the array's type, so adding or removing a credit line needs no count
// changed by hand.
template <int N>
constexpr CreditPage page(const CreditLine (&lines)[N]) {
    return {lines, N};
}

// Indexed by creditsPage - 1. A further page also needs the upper bound in renderCredits and the
// last-page test in menuConfirm raised.
const CreditPage kCreditPages[4] = {page(kPage1), page(kPage2), page(kPage3), page(kPage4)};

constexpr Uint8 kBackR = 193, kBackG = 205, kBackB = 193;

void fillBackground(SDL_Surface* screen) {
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, kBackR, kBackG, kBackB));
}

// Places a picture's top-left corner at (x, y) through a negative source
// origin; the blit's clipping turns it into the destination offset and cuts
// the size down to the picture.
void blitPictureAt(SDL_Surface* picture, SDL_Surface* screen, int x, int y) {
    // A picture that is not there is skipped, and the rest of the screen is still drawn.
    if (!picture) return;
    // With x = 600 the source starts at -600; clipping moves the destination to 600 and takes 600
    // off the width.
    SDL_Rect source = {static_cast<Sint16>(-x), static_cast<Sint16>(-y),
                       static_cast<Uint16>(screen->w), static_cast<Uint16>(screen->h)};
    SDL_BlitSurface(picture, &source, screen, nullptr);
}

bool isAny(int key, int a, int b, int c) { return key == a || key == b || key == c; }

}  // namespace

void renderMenu(App* app) {
    SDL_Surface* screen = app->screen;
    fillBackground(screen);
    blitPictureAt(app->menuPicture, screen, 600, 450);
    // Who plays when the computer holds a seat; with two people, where the keys are set.
    const std::string computerLine = computerFooterLine(computerSeatsInUse());
    if (computerLine.empty())
        text_write_raw(screen, 380, 720, "keys are set in keys.ini", black, 20);
    else
        text_write_raw(screen, computerFooterX(computerLine), 720, computerLine.c_str(), black, 20);
    if (app->logoImage) {
        // SDL uses only the position of a destination rectangle, so the zero size does not shrink
        // the logo.
        SDL_Rect at = {450, 650, 0, 0};
        SDL_BlitSurface(app->logoImage, nullptr, screen, &at);
    }
    text_write_raw(screen, 200, 50, "Vexhollow", black, 96);
    // The row numbers stay the same in both menus; the main menu merely leaves out row 0, which is
    // why menuUp stops at 1 there.
    if (app->mode == kModePausedMenu) text_write(screen, 100, 200, "resume", app->menuSelection == 0);
    text_write(screen, 100, 350, "new game", app->menuSelection == 1);
    text_write(screen, 100, 450, "credits", app->menuSelection == 2);
    text_write(screen, 100, 550, "exit", app->menuSelection == 3);
}

void renderCredits(App* app) {
    SDL_Surface* screen = app->screen;
    fillBackground(screen);
    text_write_raw(screen, 300, 25, "Credits", black, 96);
    // Guards the table index below; a page number outside 1 to 4 leaves just the heading on the
    // screen.
    if (app->creditsPage < 1 || app->creditsPage > 4) return;
    const CreditPage& shown = kCreditPages[app->creditsPage - 1];
    for (int i = 0; i < shown.count; ++i) {
        const CreditLine& line = shown.lines[i];
        text_write_raw(screen, line.x, line.y, line.text, *line.colour, line.size);
    }
    if (app->creditsPage == 4) blitPictureAt(app->sponsorImage, screen, 220, 250);
}

void menuUp(App* app) {
    // "resume" only exists in the paused menu.
    const int lowest = app->mode == kModePausedMenu ? 0 : 1;
    // The selection stops at the top row and does not wrap round to "exit".
    if (app->menuSelection > lowest) app->menuSelection--;
}

void menuDown(App* app) {
    // From 2 the selection still moves to 3, the last row, and stays there.
    if (app->menuSelection <= 2) app->menuSelection++;
}

// Repeated confirming walks the credits 1, 2, 3, 4 and then back to 0, the menu. The current item
// is chosen only while no credits page is open.
void menuConfirm(App* app) {
    if (app->creditsPage == 4)
        app->creditsPage = 0;
    else if (app->creditsPage == 0)
        chooseMenu(app, app->menuSelection);
    else
        app->creditsPage++;
}

// Either player's keys work the menu, as do the arrows, Return and space. The three tests are
// independent, so a key bound to two of these roles does both, in this order.
void bindMenuKeys(App* app, int key) {
    if (isAny(key, keybind[1], keybind[7], SDLK_UP)) menuUp(app);
    if (isAny(key, keybind[2], keybind[8], SDLK_DOWN)) menuDown(app);
    if (isAny(key, keybind[5], keybind[11], SDLK_RETURN) || key == SDLK_SPACE) menuConfirm(app);
}

void chooseMenu(App* app, int item) {
    // Cleared before the choice, so that resuming or starting a game leaves no credits page open;
    // only item 2 sets it again.
    app->creditsPage = 0;
    switch (item) {
    case 0:
        // Resuming changes nothing but the mode, so the paused game goes on from the state it was
        // left in.
        app->mode = kModePlaying;
        break;
    case 1:
        // The game is set up afresh before the mode lets play begin.
        gameInit(app);
        app->mode = kModePlaying;
        break;
    case 2:
        app->creditsPage = 1;
        break;
    case 3:
        app->mode = kModeQuit;
        break;
    default:
        break;
    }
}
