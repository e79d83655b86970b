#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/compat.h"
#include "platform/fpslog.h"
#include "render.h"
#include "support.h"

TEST(CompatHints, SoftwarePresentOnlyForSdl12CompatWithoutGpu) {
    struct Case {
        CompatFacts facts;
        bool software;
    };
    const Case cases[] = {
        // sdl12-compat, X11, GPU, software OpenGL forced
        {{false, true, false, false}, false},  // classic SDL 1.2 reads none of it
        {{false, true, true, true}, false},
        {{true, true, false, false}, true},    // sdl12-compat on X11 without a GPU
        {{true, true, true, false}, false},    // with a GPU: OpenGL is cheap
        {{true, true, true, true}, true},      // GPU present but Mesa told to use software
        {{true, false, false, false}, false},  // Wayland or KMS: no framebuffer for the software renderer
    };
    for (const Case& c : cases) {
        const auto hints = compatHints(c.facts);
        SCOPED_TRACE(testing::Message() << c.facts.sdl12compat << c.facts.x11 << c.facts.gpu
                                        << c.facts.softwareGlForced);
        if (!c.software) {
            EXPECT_TRUE(hints.empty());
            continue;
        }
        ASSERT_EQ(hints.size(), 2u);
        EXPECT_STREQ(hints[0].name, "SDL_RENDER_DRIVER");
        EXPECT_STREQ(hints[0].value, "software");
        EXPECT_STREQ(hints[1].name, "SDL_FRAMEBUFFER_ACCELERATION");
        EXPECT_STREQ(hints[1].value, "0");
    }
}

TEST(CompatHints, ThePlayersOwnSettingIsNeverOverridden) {
    const std::vector<EnvSetting> settings = {{"VX_TEST_HINT_A", "software"}, {"VX_TEST_HINT_B", "0"}};
    unsetenv("VX_TEST_HINT_A");
    unsetenv("VX_TEST_HINT_B");
    EXPECT_EQ(applyEnvSettings(settings), 2);
    EXPECT_STREQ(getenv("VX_TEST_HINT_A"), "software");
    EXPECT_STREQ(getenv("VX_TEST_HINT_B"), "0");

    // One of them set by the player: the pair is theirs, the other stays unset.
    unsetenv("VX_TEST_HINT_A");
    setenv("VX_TEST_HINT_B", "1", 1);
    EXPECT_EQ(applyEnvSettings(settings), 0);
    EXPECT_EQ(getenv("VX_TEST_HINT_A"), nullptr);
    EXPECT_STREQ(getenv("VX_TEST_HINT_B"), "1");
    unsetenv("VX_TEST_HINT_B");
}

TEST(FpsLog, OneLineASecondFromTheSecondFrameOn) {
    TempDir dir;
    FpsLog log;
    ASSERT_TRUE(fpsLogOpen(&log, dir.file("fps.log").c_str()));
    // Start-up ends at 5000 ms; then 24 frames of 50 ms, the window closing on
    // the first frame at or past a second (the 20th, at 6000 ms).
    fpsLogFrame(&log, 5000.0, "menu");
    for (int i = 1; i <= 24; ++i) fpsLogFrame(&log, 5000.0 + i * 50.0, i < 15 ? "menu" : "playing");
    // A slow second: 8 frames of 110 ms after those 4 of 50 ms, closing at 7080 ms.
    for (int i = 1; i <= 8; ++i) fpsLogFrame(&log, 6200.0 + i * 110.0, "paused");
    fpsLogClose(&log);

    std::ifstream in(dir.file("fps.log"));
    std::string lines[3];
    std::getline(in, lines[0]);
    std::getline(in, lines[1]);
    EXPECT_EQ(lines[0], "fps 20.0 frames 20 ms 1000.0 screen playing");
    EXPECT_EQ(lines[1], "fps 11.1 frames 12 ms 1080.0 screen paused");
    EXPECT_FALSE(std::getline(in, lines[2]));
}

TEST(FpsLog, TheFirstFrameOfEachScreenOnceAfterMain) {
    TempDir dir;
    FpsLog log;
    ASSERT_TRUE(fpsLogOpen(&log, dir.file("fps.log").c_str()));
    fpsLogShown(&log, 100.5, 140.25, "menu");
    fpsLogShown(&log, 100.5, 173.0, "menu");
    fpsLogShown(&log, 100.5, 206.0, "playing");
    fpsLogShown(&log, 100.5, 239.0, "menu");
    fpsLogClose(&log);

    std::ifstream in(dir.file("fps.log"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"main at 100.500", "first menu at 140.250",
                                                "first playing at 206.000"}));
}

TEST(FpsLog, OffWithoutAFileName) {
    FpsLog log;
    EXPECT_FALSE(fpsLogOpen(&log, nullptr));
    EXPECT_FALSE(fpsLogOpen(&log, ""));
    fpsLogFrame(&log, 0.0, "menu");  // harmless when off
    fpsLogFrame(&log, 2000.0, "menu");
    EXPECT_EQ(log.file, nullptr);
}

// sdl12-compat blends a surface that keeps SRCALPHA pixel by pixel even when
// its format has no alpha; the opaque pictures drawn every frame must not.
TEST(CompatHints, OpaquePicturesLoseTheirAlphaFlag) {
    testApp();  // the screen, so there is a display format
    SDL_Surface* rgba = SDL_CreateRGBSurface(SDL_SWSURFACE | SDL_SRCALPHA, 8, 8, 32, 0x000000ff, 0x0000ff00,
                                             0x00ff0000, 0xff000000);
    ASSERT_NE(rgba, nullptr);
    SDL_FillRect(rgba, nullptr, SDL_MapRGBA(rgba->format, 10, 20, 30, 255));
    SDL_Surface* opaque = toDisplayFormat(rgba);
    EXPECT_EQ(opaque->flags & SDL_SRCALPHA, 0u);
    Uint8 r, g, b;
    readPixel(opaque, 3, 3, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    SDL_FreeSurface(opaque);
}
