// The short cuts that make frames and start-up cheaper change nothing the
// players see: sheets unpacked in the background, rendered texts kept, the grey
// left out under the arena.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "font.h"
#include "render.h"
#include "resources.h"
#include "sound.h"
#include "sprite.h"
#include "support.h"
#include "platform/helper_thread.h"
#include "presentation/textcache.h"
#include "vexhollow.h"

namespace {

class FirstArena : public GameTest {};

void freeSprite(Sprite* s) {
    SDL_FreeSurface(s->sheet);
    SDL_FreeSurface(s->source);
}

TEST(BackgroundSheets, AreTheSheetsBuiltInPlaceByteForByte) {
    // A tall player sheet (turned frames spill into their neighbours, so the
    // order of the copies matters) and a square one.
    struct Case {
        const char* name;
        int w, h, frames;
        const unsigned char* bytes;
        int length;
    } cases[] = {
        {"rex", 32, 96, 4, rex_png, rex_png_len},
        {"head", 32, 32, 3, head_png, head_png_len},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite later{}, now{};
        sprite_build_in_background(true);
        sprite_init(&later, 0, 0, c.w, c.h, c.frames, c.bytes, c.length);
        sprite_build_in_background(false);
        EXPECT_EQ(later.sheet, nullptr) << "still being built";
        EXPECT_EQ(later.rotW, c.h == 96 ? 92 : 46) << "the cell size is known at once";
        sprite_sheets_finish();
        ASSERT_NE(later.sheet, nullptr);
        EXPECT_TRUE(sprite_sheet_packed(&later));
        now = later;  // the same picture and cut, rotated in this run
        now.sheet = nullptr;
        sprite_gen_rotation(&now);
        EXPECT_TRUE(samePixels(later.sheet, now.sheet));
        EXPECT_EQ(later.sheet->flags & SDL_SRCALPHA, now.sheet->flags & SDL_SRCALPHA);
        SDL_FreeSurface(later.sheet);
        freeSprite(&now);
    }
}

TEST(BackgroundEffects, AreTheEffectsDecodedInPlace) {
    Mix_Chunk** slots[] = {&rex_die_ptr,   &osric_die_ptr, &bite_ptr,      &special_ptr,   &wakeup_ptr[0],
                           &wakeup_ptr[1], &wakeup_ptr[2], &attack_ptr[0], &attack_ptr[1], &attack_ptr[2],
                           &attack_ptr[3], &attack_ptr[4], &wave_ptr[0],   &wave_ptr[1],   &wave_ptr[2]};
    auto current = [&slots] {
        std::vector<Mix_Chunk*> chunks;
        for (Mix_Chunk** slot : slots) chunks.push_back(*slot);
        return chunks;
    };
    const std::vector<Mix_Chunk*> before = current();

    sound_effects_in_background(true);
    loadSFX();
    sound_effects_in_background(false);
    soundEffectsFinish();
    const std::vector<Mix_Chunk*> later = current();

    loadSFX();  // in place, for comparison
    const std::vector<Mix_Chunk*> inPlace = current();
    for (size_t i = 0; i < inPlace.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(later[i], nullptr);
        EXPECT_NE(later[i], before[i]) << "decoded anew";
        ASSERT_EQ(later[i]->alen, inPlace[i]->alen);
        EXPECT_EQ(0, std::memcmp(later[i]->abuf, inPlace[i]->abuf, later[i]->alen));
    }
    for (size_t i = 0; i < before.size(); ++i) {
        Mix_FreeChunk(before[i]);
        Mix_FreeChunk(later[i]);
    }

    // The first effect played waits for the decoding and plays the new sample.
    sound_effects_in_background(true);
    loadSFX();
    sound_effects_in_background(false);
    App* game = boundGame();
    game->sounds.count = 0;
    playBite();
    EXPECT_EQ(game->sounds.count, 1);
    playRequestedSounds(game);
    EXPECT_NE(bite_ptr, inPlace[2]);
    ASSERT_NE(bite_ptr, nullptr);
    Mix_HaltChannel(-1);
    for (Mix_Chunk* old : inPlace) Mix_FreeChunk(old);
}

TEST_F(FirstArena, DecodedInTheBackgroundIsTheSamePictureAndKeptForLaterGames) {
    SDL_Surface* want = toDisplayFormat(loadEmbeddedImage(map01_png, map01_png_len, "map01_png"));
    // As at start-up: no arena picture yet.
    SDL_FreeSurface(app->cleanArena);
    SDL_FreeSurface(app->mapImage);
    app->cleanArena = app->mapImage = nullptr;
    arenaDecodeInBackground(true);
    loadMap(app);
    arenaDecodeInBackground(false);
    EXPECT_EQ(app->mapImage, nullptr) << "still being decoded";
    runFrame(app);  // play waits for it
    ASSERT_NE(app->mapImage, nullptr);
    EXPECT_TRUE(samePixels(app->mapImage, want));
    EXPECT_EQ(app->mapImage->format->BitsPerPixel, want->format->BitsPerPixel);

    // Later games decode nothing: they start from the same clean picture.
    SDL_Surface* clean = app->cleanArena;
    SDL_Surface* shown = app->mapImage;
    loadMap(app);
    showArena(app);
    EXPECT_EQ(app->cleanArena, clean);
    EXPECT_EQ(app->mapImage, shown);
    EXPECT_TRUE(samePixels(app->mapImage, want));
    SDL_FreeSurface(want);
}

// The picture shown is kept from game to game (a 3 MB picture made and freed
// every game let the process grow); each new game shows the clean arena in
// it, byte for byte what decoding it afresh would give.
TEST_F(FirstArena, EveryNewGameCopiesTheCleanPictureIntoTheOneShown) {
    SDL_Surface* want = toDisplayFormat(loadEmbeddedImage(map01_png, map01_png_len, "map01_png"));
    SDL_Surface* shown = app->mapImage;
    ASSERT_NE(shown, nullptr);
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(game);
        SDL_Rect splat = {static_cast<Sint16>(100 + 300 * game), 200, 32, 32};
        SDL_FillRect(app->mapImage, &splat, SDL_MapRGB(app->mapImage->format, 200, 16, 24));
        gameInit(app);
        showArena(app);  // as the game's first frame draws it
        EXPECT_EQ(app->mapImage, shown) << "kept, not made again";
        EXPECT_TRUE(samePixels(app->mapImage, want));
    }

    // A picture the clean one cannot fill is made again, whole.
    app->mapImage = SDL_CreateRGBSurface(SDL_SWSURFACE, 1024, 700, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FreeSurface(shown);
    gameInit(app);
    showArena(app);
    ASSERT_NE(app->mapImage, nullptr);
    EXPECT_TRUE(samePixels(app->mapImage, want));
    SDL_FreeSurface(want);
}

TEST(TextCache, GivesWhatTheFontRendersEvenPastItsSlots) {
    text_write_raw(testApp()->screen, 0, 0, "warm", white, 20);  // opens the font
    TTF_Font* font = ttf_point_cache[20];
    ASSERT_NE(font, nullptr);
    // More different texts than slots, twice over, in two colours.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 50; ++i) {
            const std::string text = "kills " + std::to_string(i);
            const SDL_Color colour = i % 2 ? white : trueRed;
            SCOPED_TRACE(text);
            SDL_Surface* fresh = TTF_RenderText_Solid(font, text.c_str(), colour);
            SDL_Surface* kept = textcache_render(font, text.c_str(), colour);
            ASSERT_NE(kept, nullptr);
            EXPECT_TRUE(samePixels(fresh, kept));
            SDL_Color a = kept->format->palette->colors[1], b = fresh->format->palette->colors[1];
            EXPECT_EQ((a.r << 16) | (a.g << 8) | a.b, (b.r << 16) | (b.g << 8) | b.b);
            SDL_FreeSurface(fresh);
        }
    // The same text asked again is the kept one; a changed one is not.
    EXPECT_EQ(textcache_render(font, "kills 7", white), textcache_render(font, "kills 7", white));
    EXPECT_NE(textcache_render(font, "kills 7", white), textcache_render(font, "kills 7", trueRed));
}

class GreyUnderTheArena : public GameTest {};

TEST_F(GreyUnderTheArena, IsLeftOutOnlyWhereTheArenaHidesIt) {
    EXPECT_TRUE(arenaCoversScreen(app)) << "the shipped arena is opaque and fills the screen";

    // Closing the window in play: nothing of the arena is drawn, the frame is grey.
    runFrame(app);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    runFrame(app);
    ASSERT_EQ(app->mode, kModeQuit);
    for (const auto& [x, y] : {std::pair{0, 0}, {512, 384}, {1023, 767}}) {
        Uint8 r, g, b;
        readPixel(app->screen, x, y, &r, &g, &b);
        EXPECT_EQ((r << 16) | (g << 8) | b, 0x404040) << x << "," << y;
    }
    app->mode = kModePlaying;

    // A picture the grey could show through, or one too small, needs it.
    SDL_Surface* arena = app->mapImage;
    SDL_Surface* small = SDL_CreateRGBSurface(SDL_SWSURFACE, 1024, 700, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_Surface* keyed = SDL_CreateRGBSurface(SDL_SWSURFACE, 1024, 768, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_SetColorKey(keyed, SDL_SRCCOLORKEY, 0);
    SDL_Surface* alpha = SDL_CreateRGBSurface(SDL_SWSURFACE, 1024, 768, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    for (SDL_Surface* s : {small, keyed, alpha}) {
        app->mapImage = s;
        EXPECT_FALSE(arenaCoversScreen(app));
        SDL_FreeSurface(s);
    }
    app->mapImage = arena;
}

}  // namespace

// A helper thread that cannot get on (a busy machine) holds back only the
// piece it has in hand: whoever needs the work runs the rest itself.
TEST(HelperWork, TheCallerDoesWhatTheHelperHasNotStarted) {
    struct Shared {
        std::thread::id caller;
        std::atomic<bool> helperStarted{false};
        std::atomic<bool> helperMayGoOn{false};
        std::thread::id ranOn[3];
    } shared;
    shared.caller = std::this_thread::get_id();
    struct Piece {
        Shared* shared;
        int index;
    } pieces[3] = {{&shared, 0}, {&shared, 1}, {&shared, 2}};
    auto job = [](void* data) {
        Piece* p = static_cast<Piece*>(data);
        Shared& s = *p->shared;
        s.ranOn[p->index] = std::this_thread::get_id();
        if (p->index == 0 && std::this_thread::get_id() != s.caller) {
            // The helper's piece: stuck until the caller's last piece lets it go.
            s.helperStarted = true;
            while (!s.helperMayGoOn) std::this_thread::yield();
        }
        if (p->index == 2) s.helperMayGoOn = true;
    };
    const int first = helperWorkAdd(job, &pieces[0]);
    while (!shared.helperStarted) std::this_thread::yield();
    helperWorkAdd(job, &pieces[1]);
    const int last = helperWorkAdd(job, &pieces[2]);
    ASSERT_GE(first, 0);
    helperWorkFinish(last);
    EXPECT_NE(shared.ranOn[0], shared.caller);
    EXPECT_EQ(shared.ranOn[1], shared.caller);
    EXPECT_EQ(shared.ranOn[2], shared.caller);
}
