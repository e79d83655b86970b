// The embedded resources decode and have the geometry the game relies on.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include "resources.h"
#include "sound.h"
#include "support.h"

namespace {

// One embedded picture and what it must decode to.
struct Picture {
    const char* name;
    const unsigned char* bytes;
    int len;
    int w, h;
    bool png;  // PNGs must decode to 32 bits with alpha
};

// Name, bytes and length all come from the one identifier, so an entry cannot pair a picture with
// another one's length.
#define PIC(n, w, h, png) {#n, n, n##_len, w, h, png}
// The hit map has one pixel per tile, 32 x 24, and the arena picture 32 pixels per tile, which
// makes 1024 x 768.
const Picture kPictures[] = {
    PIC(map01_png, 1024, 768, true),       PIC(map01_hit_png, 32, 24, true),
    PIC(icon_png, 32, 32, true),           PIC(rex_png, 128, 288, true),
    PIC(osric_png, 128, 288, true),        PIC(zombie_png, 768, 96, true),
    PIC(head_png, 96, 96, true),           PIC(power_png, 96, 96, true),
    PIC(blood_png, 96, 96, true),          PIC(fullheart_small_png, 30, 26, true),
    PIC(__34heart_small_png, 30, 26, true), PIC(__24heart_small_png, 30, 26, true),
    PIC(__14heart_small_png, 30, 26, true), PIC(emptyheart_small_png, 30, 26, true),
    PIC(chargebarr_png, 300, 16, true),    PIC(rex_idol_png, 320, 240, true),
    PIC(logo_png, 70, 70, true),           PIC(patrocinador_jpg, 600, 450, false),
};
#undef PIC

// The 0 tells IMG_Load_RW not to close the stream, so it is closed here. The surface does not
// depend on it afterwards; the caller frees the surface and must check for null.
SDL_Surface* decode(const unsigned char* bytes, int len) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, len);
    SDL_Surface* s = IMG_Load_RW(rw, 0);
    SDL_RWclose(rw);
    return s;
}

// Works only on surfaces with 32 bits per pixel, because it steps through the pixels as Uint32. In
// this file that means the PNGs, not the JPEG.
Uint8 alphaAt(SDL_Surface* s, int x, int y) {
    Uint32 p = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Uint8 r, g, b, a;
    SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
    return a;
}

// Counts pixels with any opacity inside a rectangle.
int opaqueIn(SDL_Surface* s, int x0, int y0, int w, int h) {
    // The alpha must be above 32 to count, so a faint pixel of 32 or less passes as see-through.
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) n += alphaAt(s, x, y) > 32;
    return n;
}

}  // namespace

TEST(Assets, EveryPictureDecodesWithItsSizeAndFormat) {
    testApp();
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        SDL_Surface* s = decode(p.bytes, p.len);
        // Stops the test here, since the checks below would read through a null surface.
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_EQ(s->w, p.w);
        EXPECT_EQ(s->h, p.h);
        if (p.png) {
            EXPECT_EQ(s->format->BitsPerPixel, 32);
            EXPECT_NE(s->format->Amask, 0u);
        } else {
            EXPECT_EQ(s->format->BytesPerPixel, 3);  // a three-component JPEG
        }
        SDL_FreeSurface(s);
    }
}

TEST(Assets, ArenaPictureIsFullyOpaque) {
    SDL_Surface* s = decode(map01_png, map01_png_len);
    ASSERT_NE(s, nullptr);
    SDL_LockSurface(s);
    // Counting first gives one result for the picture instead of 786432 separate expectations.
    int seeThrough = 0;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) seeThrough += alphaAt(s, x, y) != 255;
    SDL_UnlockSurface(s);
    EXPECT_EQ(seeThrough, 0);
    SDL_FreeSurface(s);
}

TEST(Assets, ChargeBarIsSeeThroughWhereTheFillGoes) {
    SDL_Surface* s = decode(chargebarr_png, chargebarr_png_len);
    ASSERT_NE(s, nullptr);
    SDL_LockSurface(s);
    // The fill covers x 3 to 296 and y 3 to 12 of the 300 x 16 bar, which leaves a border of 3
    // pixels on each side. The probes below sit in that border at the top, the left and the right.
    EXPECT_EQ(opaqueIn(s, 3, 3, 294, 10), 0);  // the largest fill, 294 x 10 from (3, 3)
    EXPECT_GT(alphaAt(s, 150, 1), 200);        // the frame itself
    EXPECT_GT(alphaAt(s, 1, 8), 200);
    EXPECT_GT(alphaAt(s, 298, 8), 200);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
}

// Each sheet has three rows of cols frames, fw x fh pixels each. The players' frames are 32 x 96,
// so their sheets measure 128 x 288; the zombie's 24 columns of 32 make 768 x 96.
TEST(Assets, SpriteFramesAreDrawnWhereTheGameReadsThem) {
    struct Sheet {
        const char* name;
        const unsigned char* bytes;
        int len, fw, fh, cols;
    } sheets[] = {
        {"rex", rex_png, rex_png_len, 32, 96, 4},
        {"osric", osric_png, osric_png_len, 32, 96, 4},
        {"zombie", zombie_png, zombie_png_len, 32, 32, 24},
        {"head", head_png, head_png_len, 32, 32, 3},
        {"power", power_png, power_png_len, 32, 32, 3},
    };
    for (const Sheet& sh : sheets) {
        SDL_Surface* s = decode(sh.bytes, sh.len);
        ASSERT_NE(s, nullptr);
        SDL_LockSurface(s);
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < sh.cols; col++) {
                // Names the sheet and the frame in a failure, as the same expectations run for
                // each of them.
                SCOPED_TRACE(testing::Message() << sh.name << " row " << row << " col " << col);
                // every frame the game can show has a figure in it
                EXPECT_GT(opaqueIn(s, col * sh.fw, row * sh.fh, sh.fw, sh.fh), 20);
                if (sh.fh == 96) {
                    // players stand in the middle third of their tall frame
                    EXPECT_GT(opaqueIn(s, col * 32, row * 96 + 32, 32, 32), 200);
                }
            }
        if (sh.fh == 96) {
            // the whip stroke reaches into the lower third, toward the player's front
            int reach = 0;
            for (int col = 0; col < 4; col++) reach += opaqueIn(s, col * 32, 96 + 66, 32, 30);
            EXPECT_GT(reach, 20) << sh.name;
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    }
}

TEST(Assets, FontsOpenAndTheArrowGlyphsExist) {
    testApp();
    ASSERT_TRUE(TTF_WasInit());
    // The 1 hands the stream to the font, which closes it in TTF_CloseFont. The font reads from it
    // until then.
    TTF_Font* text = TTF_OpenFontRW(VX_RW(marlow_ttf), 1, 12);
    ASSERT_NE(text, nullptr) << TTF_GetError();
    // The printable ASCII characters, 32 to 126.
    for (char c = ' '; c <= '~'; c++) EXPECT_TRUE(TTF_GlyphIsProvided(text, c)) << c;
    TTF_CloseFont(text);

    TTF_Font* arrows = TTF_OpenFontRW(VX_RW(arrows_ttf), 1, 60);
    ASSERT_NE(arrows, nullptr) << TTF_GetError();
    for (Uint16 c : {Uint16('I'), Uint16('F')}) {
        EXPECT_TRUE(TTF_GlyphIsProvided(arrows, c));
        SDL_Color red = {255, 0, 0, 0};
        // TTF_RenderText_Solid takes a string, so the single character gets a terminating zero.
        char s[2] = {static_cast<char>(c), 0};
        SDL_Surface* g = TTF_RenderText_Solid(arrows, s, red);
        ASSERT_NE(g, nullptr);
        EXPECT_GT(g->w, 30);  // a bold symbol, not an empty box
        SDL_FreeSurface(g);
    }
    TTF_CloseFont(arrows);
}

TEST(Assets, EverySoundAndTheMusicDecode) {
    testApp();
    struct Sound {
        const char* name;
        const unsigned char* bytes;
        int len;
    } sounds[] = {
#define SND(n) {#n, n, n##_len}
        SND(zombie_1_ogg), SND(zombie_2_ogg), SND(zombie_3_ogg), SND(whip_1_ogg),
        SND(whip_2_ogg),   SND(whip_3_ogg),   SND(whip_4_ogg),   SND(whip_5_ogg),
        SND(wakeup_1_ogg), SND(wakeup_2_ogg), SND(wakeup_3_ogg), SND(bite_ogg),
        SND(special_whip_ogg), SND(zelko_scream_ogg), SND(dravik_scream_ogg),
#undef SND
    };
    // An effect is decoded in full while it loads, so its stream can be closed before the chunk is
    // checked.
    for (const Sound& s : sounds) {
        SDL_RWops* rw = SDL_RWFromConstMem(s.bytes, s.len);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
        SDL_RWclose(rw);
        ASSERT_NE(chunk, nullptr) << s.name << ": " << Mix_GetError();
        // at the 22050 Hz stereo 16-bit device, 0.2 s is 17640 bytes
        EXPECT_GT(chunk->alen, 17640u) << s.name;
        Mix_FreeChunk(chunk);
    }
    // Music is decoded as it plays and keeps reading from its stream, so the stream is closed only
    // after the music is freed.
    SDL_RWops* rw = SDL_RWFromConstMem(marlow_low_ogg, marlow_low_ogg_len);
    Mix_Music* music = Mix_LoadMUS_RW(rw);
    ASSERT_NE(music, nullptr) << Mix_GetError();
    Mix_FreeMusic(music);
    SDL_RWclose(rw);
}

// The mix: every effect is heard (none set silent), bites sit under the whips and
// the screams they must not drown, and the music under the effects.
TEST(Assets, EveryEffectIsHeardAtItsLevel) {
    testApp();
    // Must come before the effect pointers are read below.
    soundEffectsFinish();
    // A volume of -1 asks for the level without changing it. A missing effect counts as 0 and so
    // fails the check that it is heard.
    auto level = [](Mix_Chunk* c) { return c ? Mix_VolumeChunk(c, -1) : 0; };
    Mix_Chunk* const all[] = {rex_die_ptr,   osric_die_ptr, bite_ptr,      special_ptr,   wakeup_ptr[0],
                              wakeup_ptr[1], wakeup_ptr[2], attack_ptr[0], attack_ptr[1], attack_ptr[2],
                              attack_ptr[3], attack_ptr[4], wave_ptr[0],   wave_ptr[1],   wave_ptr[2]};
    for (Mix_Chunk* c : all) EXPECT_GT(level(c), 0);
    // The comparison is strict, so a bite at the same level as one of these fails too. The first
    // whip sound stands for the whips.
    for (Mix_Chunk* loud : {attack_ptr[0], special_ptr, rex_die_ptr, osric_die_ptr})
        EXPECT_GT(level(loud), level(bite_ptr));
    // Here too -1 only reads the level. Music and effects share the scale of 0 to 128, so the two
    // can be compared directly.
    const int music = Mix_VolumeMusic(-1);
    EXPECT_GT(music, 0);
    EXPECT_LT(music, level(attack_ptr[0]));
}
