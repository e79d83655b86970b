// A smoke check of the static Windows libraries (scripts/windows/check-libs builds it against
// the prefix and runs it under Wine): every library the game links is called once, headless.
// Arguments: a PNG, an Ogg Vorbis sound and a TrueType font (read into memory first, as the
// game's embedded assets are). Prints one line per library and "libs-smoke: ok" at the end.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#if __has_include(<SDL/SDL_image.h>)
#include <SDL/SDL_image.h>
#define HAVE_IMAGE 1
#endif
#if __has_include(<SDL/SDL_ttf.h>)
#include <SDL/SDL_ttf.h>
#define HAVE_TTF 1
#endif
#if __has_include(<SDL/SDL_rotozoom.h>)
#include <SDL/SDL_rotozoom.h>
#define HAVE_GFX 1
#endif
#include <enet/enet.h>
#include <iniparser.h>
#include <lz4.h>
#include <miniupnpc/miniupnpc.h>

// SDL_main.h renames main to SDL_main on Windows for libSDLmain's WinMain; this check, like
// the game, has its own entry point and links no SDLmain.
#ifdef main
#undef main
#endif

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char *what) {
    std::printf("libs-smoke: %-28s %s\n", what, ok ? "ok" : "FAILED");
    if (!ok) ++failures;
}

std::vector<char> readFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef HAVE_IMAGE
// A 2x2 baseline JPEG, made once with libjpeg for this check.
const unsigned char kTinyJpeg[] = {
#include "tiny_jpeg.inc"
};
#endif

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: libs_smoke PNG OGG TTF\n");
        return 2;
    }
    std::vector<char> png = readFile(argv[1]), ogg = readFile(argv[2]), ttf = readFile(argv[3]);

    check(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER) == 0, "SDL_Init");
    SDL_Surface *screen = SDL_SetVideoMode(64, 48, 32, SDL_SWSURFACE);
    check(screen != nullptr, "SDL_SetVideoMode");
    char driver[32] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    std::printf("libs-smoke: video driver %s\n", driver);

#ifdef HAVE_IMAGE
    SDL_Surface *fromPng = IMG_Load_RW(SDL_RWFromConstMem(png.data(), int(png.size())), 1);
    check(fromPng != nullptr, "IMG_Load_RW png");
    SDL_Surface *fromJpeg = IMG_Load_RW(SDL_RWFromConstMem(kTinyJpeg, sizeof kTinyJpeg), 1);
    check(fromJpeg != nullptr, "IMG_Load_RW jpeg");
#else
    SDL_Surface *fromPng = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 32, 0, 0, 0, 0);
    std::printf("libs-smoke: SDL_image                    not in the prefix\n");
#endif

#ifdef HAVE_TTF
    check(TTF_Init() == 0, "TTF_Init");
    TTF_Font *font = TTF_OpenFontRW(SDL_RWFromConstMem(ttf.data(), int(ttf.size())), 1, 16);
    check(font != nullptr, "TTF_OpenFontRW");
#else
    std::printf("libs-smoke: SDL_ttf                      not in the prefix\n");
#endif

    check(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 512) == 0, "Mix_OpenAudio");
    check((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) != 0, "Mix_Init(MIX_INIT_OGG)");
    Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(ogg.data(), int(ogg.size())), 1);
    check(chunk != nullptr && chunk->alen > 0, "Mix_LoadWAV_RW ogg");

#ifdef HAVE_GFX
    SDL_Surface *turned = rotozoomSurface(fromPng, 30.0, 1.5, SMOOTHING_ON);
    check(turned != nullptr && turned->w > fromPng->w, "rotozoomSurface");
#else
    std::printf("libs-smoke: SDL_gfx                      not in the prefix\n");
#endif

    check(enet_initialize() == 0, "enet_initialize");
    ENetAddress address;
    check(enet_address_set_host(&address, "127.0.0.1") == 0, "enet_address_set_host");
    enet_deinitialize();

    {
        std::FILE *f = std::fopen("libs_smoke.ini", "w");
        std::fputs("[keys]\nfire = 42\n", f);
        std::fclose(f);
        dictionary *ini = iniparser_load("libs_smoke.ini");
        check(ini != nullptr && iniparser_getint(ini, "keys:fire", 0) == 42, "iniparser_load");
        if (ini) iniparser_freedict(ini);
        std::remove("libs_smoke.ini");
    }

    {
        const char text[] = "vexhollow vexhollow vexhollow vexhollow";
        char packed[128], unpacked[128];
        int n = LZ4_compress_default(text, packed, int(sizeof text), int(sizeof packed));
        int m = LZ4_decompress_safe(packed, unpacked, n, int(sizeof unpacked));
        check(m == int(sizeof text) && std::memcmp(text, unpacked, sizeof text) == 0,
              "LZ4_decompress_safe");
    }

    // Linked, not called: discovery would send multicast beyond the machine.
    volatile auto discover = &upnpDiscover;
    check(discover != nullptr, "upnpDiscover linked");

    int fromThread = 0;
    std::thread worker([&fromThread] { fromThread = 7; });
    worker.join();
    check(fromThread == 7, "std::thread");

    Mix_CloseAudio();
    SDL_Quit();
    std::printf("libs-smoke: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
