#include "font.h"

#include "resources.h"
#include "presentation/textcache.h"

TTF_Font* ttf_point_cache[kFontCacheSlots];
// Sizes whose font could not be opened: not tried again on every draw.
static bool fontOpenFailed[kFontCacheSlots];

const SDL_Color white = {255, 255, 255, 0};
const SDL_Color trueRed = {255, 0, 0, 0};
const SDL_Color red = {170, 85, 0, 0};
const SDL_Color black = {0, 0, 0, 0};

void init_font() {
    TTF_Init();
    for (TTF_Font*& slot : ttf_point_cache) slot = nullptr;
    for (bool& failed : fontOpenFailed) failed = false;
}

// The cache is keyed by point size alone: whichever font opens a size first
// serves every later request at that size.
static TTF_Font* cachedFont(int pointSize, const unsigned char* bytes, int length) {
    if (pointSize < 1 || pointSize >= kFontCacheSlots) return nullptr;
    TTF_Font*& slot = ttf_point_cache[pointSize];
    if (!slot && !fontOpenFailed[pointSize]) {
        // The font reads its stream whenever it renders new glyphs, so the
        // stream stays open with the font for the whole run.
        SDL_RWops* stream = SDL_RWFromConstMem(bytes, length);
        slot = stream ? TTF_OpenFontRW(stream, 0, pointSize) : nullptr;
        if (slot) {
            TTF_SetFontStyle(slot, TTF_STYLE_NORMAL);
        } else {
            if (stream) SDL_RWclose(stream);
            fontOpenFailed[pointSize] = true;
        }
    }
    return slot;
}

void text_write_raw_ttf(SDL_Surface* target, int x, int y, const char* text, SDL_Color colour,
                        int pointSize, const unsigned char* fontBytes, int fontLength) {
    if (!target || !text || !*text) return;
    TTF_Font* font = cachedFont(pointSize, fontBytes, fontLength);
    if (!font) return;
    // A text drawn unchanged since the last frame is copied, not rendered again.
    SDL_Surface* rendered = textcache_render(font, text, colour);
    if (!rendered) return;
    SDL_Rect dest = {static_cast<Sint16>(x), static_cast<Sint16>(y),
                     static_cast<Uint16>(rendered->w), static_cast<Uint16>(rendered->h)};
    SDL_BlitSurface(rendered, nullptr, target, &dest);
}

void text_write_raw(SDL_Surface* target, int x, int y, const char* text, SDL_Color colour,
                    int pointSize) {
    text_write_raw_ttf(target, x, y, text, colour, pointSize, marlow_ttf, marlow_ttf_len);
}

void text_write(SDL_Surface* target, int x, int y, const char* text, int highlighted) {
    text_write_raw(target, x, y, text, highlighted ? black : red, 72);
}
