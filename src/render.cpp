#include "render.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <SDL/SDL_image.h>

#include "platform/desktop.h"
#include "font.h"
#include "gameplay.h"
#include "resources.h"
#include "sprite.h"

namespace {

constexpr int kHearts = 9;
constexpr int kHeartSpacing = 30;
constexpr int kHudTop = 10;
constexpr int kHeartsTop = 40;
constexpr int kBarTop = 70;
constexpr int kBarFillMax = 294;
constexpr int kBarFillMin = 7;
constexpr int kBlinkMs = 500;
constexpr float kHeadFullLife = 30.0f;

constexpr SDL_Color kNameColour = {255, 229, 213, 0};
constexpr SDL_Color kCountdownColour = {255, 255, 255, 0};

// Pictures drawn every frame are kept in the screen's own alpha format, so
// blitting them needs no per-pixel conversion.
SDL_Surface* withDisplayAlpha(SDL_Surface* image) {
    if (!SDL_GetVideoSurface()) return image;
    SDL_Surface* converted = SDL_DisplayFormatAlpha(image);
    if (!converted) return image;
    SDL_FreeSurface(image);
    // Per-pixel blending, run-length encoded: transparent runs are skipped and
    // opaque ones copied, and on the 32-bit screen the translucent pixels blend
    // to exactly the same colours as without the encoding.
    SDL_SetAlpha(converted, SDL_SRCALPHA | SDL_RLEACCEL, 255);
    return converted;
}

SDL_Surface* loadPicture(const unsigned char* bytes, int length, const char* name) {
    return withDisplayAlpha(loadEmbeddedImage(bytes, length, name));
}

// Texts and hints blink together on half-seconds of the frame's clock reading.
bool oddHalfSecond(const App* app) { return (app->view.clock / kBlinkMs) % 2 == 1; }

void fillRect(SDL_Surface* target, int x, int y, int w, int h, Uint32 colour) {
    if (w <= 0 || h <= 0) return;
    SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    SDL_FillRect(target, &r, colour);
}

void blitAt(SDL_Surface* picture, SDL_Surface* target, int x, int y) {
    if (!picture || !target) return;
    SDL_Rect at = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(picture, nullptr, target, &at);
}

void hintText(const App* app, int x, int y, const char* text, int points, const unsigned char* font,
              int fontLength) {
    text_write_raw_ttf(app->screen, x, y, text, trueRed, points, font, fontLength);
}

// The pictures that never change during a run, with where they come from.
struct FixedPicture {
    SDL_Surface* App::*member;
    const unsigned char* bytes;
    const int& length;
    const char* name;
};
const FixedPicture kFixedPictures[] = {
    {&App::bloodImage, blood_png, blood_png_len, "blood_png"},
    {&App::logoImage, logo_png, logo_png_len, "logo_png"},
    {&App::menuPicture, rex_idol_png, rex_idol_png_len, "rex_idol_png"},
    {&App::heartFull, fullheart_small_png, fullheart_small_png_len, "fullheart_small_png"},
    {&App::heartQuarter, __14heart_small_png, __14heart_small_png_len, "14heart_small_png"},
    {&App::heartHalf, __24heart_small_png, __24heart_small_png_len, "24heart_small_png"},
    {&App::heartThreeQuarters, __34heart_small_png, __34heart_small_png_len, "34heart_small_png"},
    {&App::heartEmpty, emptyheart_small_png, emptyheart_small_png_len, "emptyheart_small_png"},
    {&App::chargeBarImage, chargebarr_png, chargebarr_png_len, "chargebarr_png"},
};

// Decodes them for the current screen (again, after a new video mode: a
// picture encoded for one screen may not convert losslessly to another).
void loadFixedPictures(App* app) {
    for (const FixedPicture& p : kFixedPictures) {
        SDL_Surface*& picture = app->*p.member;
        if (picture) SDL_FreeSurface(picture);
        picture = loadPicture(p.bytes, p.length, p.name);
    }
    if (app->sponsorImage) SDL_FreeSurface(app->sponsorImage);
    app->sponsorImage =
        toDisplayFormat(loadEmbeddedImage(patrocinador_jpg, patrocinador_jpg_len, "patrocinador_jpg"));
}

}  // namespace

const SheetSource kSheetSources[kSheetSourceCount] = {
    {rex_png, &rex_png_len, 32, 96, 4},   {osric_png, &osric_png_len, 32, 96, 4},
    {zombie_png, &zombie_png_len, 32, 32, 24}, {head_png, &head_png_len, 32, 32, 3},
    {power_png, &power_png_len, 32, 32, 3}, {power_png, &power_png_len, 32, 32, 3},
};

void renderInit(App* app, ScreenMode mode) {
    app->screen = openScreen(mode);
    if (!app->screen) {
        fprintf(stderr, "vexhollow: cannot set the 1024x768 video mode: %s\n", SDL_GetError());
        exit(1);
    }
    nameWindow();

    // The sheets first: while start-up unpacks them in the background, the
    // helper starts on them as the pictures below are decoded.
    Sprite* const sprites[kSheetSourceCount] = {&app->player1.sprite,       &app->player2.sprite,
                                                &app->enemySprite,          &app->head.sprite,
                                                &app->player2.specialSprite, &app->player1.specialSprite};
    for (int i = 0; i < kSheetSourceCount; ++i) {
        const SheetSource& s = kSheetSources[i];
        sprite_init(sprites[i], 0, 0, s.frameW, s.frameH, s.frameCount, s.bytes, *s.length);
    }
    loadFixedPictures(app);
    app->player1.body.sprite = &app->player1.sprite;
    app->player2.body.sprite = &app->player2.sprite;
    app->enemyFramesPerVariant = 3;
    app->enemyVariantCount = 8;
    app->head.body.sprite = &app->head.sprite;
    app->player2.special.sprite = &app->player2.specialSprite;
    app->player1.special.sprite = &app->player1.specialSprite;
}

// Every picture renderInit and loadMap keep in the screen's format, made anew
// for a new screen.
void refitDisplaySurfaces(App* app) {
    if (app->mapImage) app->mapImage = toDisplayFormat(app->mapImage);
    if (app->cleanArena) {
        // Decoded again, not converted: from a 16-bit screen back to 32 bits a
        // converted picture would keep the coarser colours. The picture shown
        // is painted again from it, with this game's blood, when next drawn.
        SDL_FreeSurface(app->cleanArena);
        app->cleanArena = toDisplayFormat(loadEmbeddedImage(map01_png, map01_png_len, "map01_png"));
        app->painted.total = kRepaintArena;
    }
    loadFixedPictures(app);
    for (Sprite* sprite : {&app->player1.sprite, &app->player2.sprite, &app->enemySprite, &app->head.sprite,
                           &app->player1.specialSprite, &app->player2.specialSprite})
        sprite_refit_display(sprite);
}

// Builders still at work are waited for, so none outlives the game's data.
void renderTerminate(App*) { sprite_sheets_finish(); }

// ---- bodies ----------------------------------------------------------------

void renderBody(const App* app, const Body* b) {
    const Sprite* s = b->sprite;
    if (!s) return;
    // The first body drawn after start-up may find its sheet still being built.
    if (!s->sheet) sprite_sheets_finish();
    if (!s->sheet) return;
    SDL_Rect cell;
    sprite_rotated_rect(s, b->state, static_cast<int>(b->frame), static_cast<int>(b->angle), &cell);
    // Centred on the body; the half cell is an integer, the rest float.
    const int x = static_cast<Sint16>(static_cast<int>(b->x - s->rotW / 2));
    const int y = static_cast<Sint16>(static_cast<int>(b->y - s->rotH / 2));
    sprite_draw_cell(s, &cell, app->screen, x, y);
}

void renderPlayer(const App* app, const Player* p) {
    const PlayerView& view = app->view.players[p == &app->player1 ? 0 : 1];
    renderBody(app, &view.body);
    if (view.specialShown) renderBody(app, &view.special);
}

void renderHead(const App* app) {
    const Body* b = &app->head.body;
    renderBody(app, b);

    if (b->life < kHeadFullLife) {
        const int x = static_cast<int>(b->x - 16);
        const int y = static_cast<int>(b->y - 16);
        const SDL_PixelFormat* fmt = app->screen->format;
        fillRect(app->screen, x, y, 32, 2, SDL_MapRGBA(fmt, 0, 0, 0, 255));
        fillRect(app->screen, x, y, static_cast<int>(32 * (b->life / kHeadFullLife)), 2,
                 SDL_MapRGBA(fmt, 255, 0, 0, 255));
    }
}

void renderHints(const App* app) {
    if (!(app->head.body.life > 0) || app->winner) return;
    if (oddHalfSecond(app)) return;

    const Player& p1 = app->player1;
    const Player& p2 = app->player2;
    if (app->view.players[0].carrying) {
        hintText(app, p1.homeX, p1.homeY - 36, "I", 60, arrows_ttf, arrows_ttf_len);
        hintText(app, p1.homeX + 60, p1.homeY - 56, "DROP", 20, marlow_ttf, marlow_ttf_len);
    } else if (app->view.players[1].carrying) {
        hintText(app, p2.homeX - 76, p2.homeY - 36, "F", 60, arrows_ttf, arrows_ttf_len);
        hintText(app, p2.homeX - 148, p2.homeY + 24, "DROP", 20, marlow_ttf, marlow_ttf_len);
    } else {
        const Body& h = app->head.body;
        // Only player 1 being down turns the call to arms into "GUARD".
        const char* word = app->view.player1Down ? "GUARD" : "HOLD";
        hintText(app, static_cast<int>(h.x), static_cast<int>(h.y - 76), "I", 60, arrows_ttf,
                 arrows_ttf_len);
        hintText(app, static_cast<int>(h.x + 80), static_cast<int>(h.y - 76), word, 20, marlow_ttf,
                 marlow_ttf_len);
    }
}

void renderEnemies(const App* app) {
    for (const Enemy& e : app->enemies)
        if (e.active) renderBody(app, &e.body);
}

// ---- the arena and its blood ---------------------------------------------------

namespace {
bool paintedIsPrefix(const App* app) {
    const BloodLog& log = app->blood;
    const ArenaPainting& done = app->painted;
    if (done.total == 0) return true;
    if (done.total > log.total || log.total - done.total >= kBloodSplats) return false;
    return log.splats[(done.total - 1) % kBloodSplats].trail == done.trail;
}

void paintSplat(const App* app, const BloodSplat& s) {
    SDL_Rect src = {static_cast<Sint16>(32 * s.column), static_cast<Sint16>(32 * s.row), 32, 32};
    SDL_Rect dest = {s.x, s.y, 0, 0};
    SDL_UpperBlit(app->bloodImage, &src, app->mapImage, &dest);
}
}  // namespace

void showArena(const App* app) {
    if (!app->mapImage) return;
    const BloodLog& log = app->blood;
    ArenaPainting& done = app->painted;
    if (!paintedIsPrefix(app)) {
        if (app->cleanArena) SDL_BlitSurface(app->cleanArena, nullptr, app->mapImage, nullptr);
        done = ArenaPainting{};
        // Splats that have left the ring cannot be painted again.
        if (log.total > kBloodSplats) done.total = log.total - kBloodSplats;
    }
    if (!app->bloodImage) return;
    for (; done.total < log.total; ++done.total) {
        const BloodSplat& s = log.splats[done.total % kBloodSplats];
        paintSplat(app, s);
        done.trail = s.trail;
    }
}

// ---- heads-up display --------------------------------------------------------

void renderPlayerLife(const App* app, SDL_Surface* target, const Player* p, int x) {
    const float life = p->body.life;
    const int whole = static_cast<int>(life);
    const float frac = life - whole;

    // Low life: the whole block blinks, opposite to the hints.
    if (life <= 3.87 && !oddHalfSecond(app)) return;

    if (p->name) text_write_raw(target, x + 35, kHudTop, p->name, kNameColour, 20);
    char kills[32];
    snprintf(kills, sizeof kills, "kills %d", p->body.kills);
    text_write_raw(target, x + 220, kHudTop, kills, white, 12);

    for (int i = 0; i < kHearts; ++i) {
        SDL_Surface* heart;
        if (life <= i)
            heart = app->heartEmpty;
        else if (whole > i)
            heart = app->heartFull;
        else if (frac <= 0.25)
            heart = app->heartQuarter;
        else if (frac <= 0.5)
            heart = app->heartHalf;
        else if (frac <= 0.75)
            heart = app->heartThreeQuarters;
        else
            heart = app->heartFull;
        blitAt(heart, target, x + kHeartSpacing * (i + 1), kHeartsTop);
    }
}

void renderPlayerSpecialBar(const App* app, SDL_Surface* target, const Player* p, int x) {
    blitAt(app->chargeBarImage, target, x + 35, kBarTop);
    int w = 3 * p->charge;
    if (w > kBarFillMax)
        w = kBarFillMax;
    else if (w < kBarFillMin)
        w = 0;
    fillRect(target, x + 38, kBarTop + 3, w, 10, SDL_MapRGB(target->format, 255, 255, 0));
}

void renderSpawnCountdown(const App* app) {
    const int seconds = (app->nextWaveTime - static_cast<int>(app->view.clock)) / 1000;
    char text[48];
    snprintf(text, sizeof text, "more zombies in %d", seconds);
    text_write_raw(app->screen, 400, kHudTop, text, kCountdownColour, 20);
}

void renderWinner(const App* app) {
    if (!app->winner) return;
    char text[128];
    snprintf(text, sizeof text, "The winner is: %s", app->winner->name ? app->winner->name : "");
    text_write_raw(app->screen, 20, 330, text, white, 61);
}

void renderGameOver(const App* app) { text_write_raw(app->screen, 150, 330, "Draw. Game Over.", white, 61); }

// ---- pictures ----------------------------------------------------------------

void clearScreen(const App* app) { SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, 64, 64, 64)); }

bool arenaCoversScreen(const App* app) {
    const SDL_Surface* map = app->mapImage;
    const SDL_Surface* screen = app->screen;
    if (!map || !screen) return false;
    // Through alpha or a colour key the grey would show.
    if ((map->flags & SDL_SRCCOLORKEY) || map->format->Amask) return false;
    if ((map->flags & SDL_SRCALPHA) && map->format->alpha != SDL_ALPHA_OPAQUE) return false;
    return map->w >= screen->w && map->h >= screen->h;
}

SDL_Surface* displayFormatCopy(SDL_Surface* image) {
    if (!SDL_GetVideoSurface()) return nullptr;
    SDL_Surface* converted = SDL_DisplayFormat(image);
    if (!converted) return nullptr;
    // The conversion keeps a picture's SRCALPHA flag although the screen's
    // format has no alpha. Classic SDL 1.2 copies such a surface anyway;
    // sdl12-compat blends it pixel by pixel (22 ms for the arena instead of
    // 0.2 ms), so the flag goes: the pixels drawn are the same.
    SDL_SetAlpha(converted, 0, SDL_ALPHA_OPAQUE);
    return converted;
}

SDL_Surface* toDisplayFormat(SDL_Surface* image) {
    SDL_Surface* converted = displayFormatCopy(image);
    if (!converted) return image;
    SDL_FreeSurface(image);
    return converted;
}

SDL_Surface* loadEmbeddedImage(const unsigned char* bytes, int length, const char* name) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, length);
    SDL_Surface* image = IMG_Load_RW(stream, 0);
    SDL_RWclose(stream);
    if (!image) {
        fprintf(stderr, "vexhollow: cannot decode the embedded picture %s: %s\n", name, IMG_GetError());
        exit(1);
    }
    return image;
}
