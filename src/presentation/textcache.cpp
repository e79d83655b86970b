#include "presentation/textcache.h"

#include <array>
#include <string>

namespace {

// A few more slots than texts on any one screen (the menu has seven, play
// six, a credits page up to sixteen), so nothing drawn every frame is evicted
// by the others.
constexpr int kSlots = 32;

struct Entry {
    TTF_Font* font = nullptr;
    Uint32 colour = 0;
    std::string text;
    SDL_Surface* rendered = nullptr;
    unsigned long lastUse = 0;
};

std::array<Entry, kSlots> entries;
unsigned long useCount = 0;

Uint32 packed(SDL_Color c) { return (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b; }

}  // namespace

SDL_Surface* textcache_render(TTF_Font* font, const char* text, SDL_Color colour) {
    if (!font || !text) return nullptr;
    const Uint32 key = packed(colour);
    Entry* oldest = &entries[0];
    for (Entry& e : entries) {
        if (e.rendered && e.font == font && e.colour == key && e.text == text) {
            e.lastUse = ++useCount;
            return e.rendered;
        }
        if (e.lastUse < oldest->lastUse) oldest = &e;
    }
    SDL_Surface* rendered = TTF_RenderText_Solid(font, text, colour);
    if (!rendered) return nullptr;
    if (oldest->rendered) SDL_FreeSurface(oldest->rendered);
    oldest->font = font;
    oldest->colour = key;
    oldest->text = text;
    oldest->rendered = rendered;
    oldest->lastUse = ++useCount;
    return rendered;
}

void textcache_clear() {
    for (Entry& e : entries) {
        if (e.rendered) SDL_FreeSurface(e.rendered);
        e = Entry{};
    }
}
