// Shared set-up for the tests: SDL with the dummy video and audio drivers,
// brought up once for the whole test program, and a fresh game per fixture.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app.h"

// The one App the tests share, with the screen, pictures and sheets loaded.
App* testApp();

// Starts a fresh game at a pinned clock with a fixed random seed.
void freshGame(App* app, Uint32 now = 100000, unsigned seed = 1);

// freshGame, and also what a new game leaves as it was (the idol's animation,
// the special projectiles) put back, so that two runs start alike.
void identicalStart(App* app);

// A fixture for tests that play: pinned clock, fixed seed, a new game.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    App* app = nullptr;
};

// A scratch directory that becomes the working directory for the test's life.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string oldCwd_;
};

// Frames through the real frame function, the pinned clock advanced 33 ms after each.
void runFrames(App* app, int frames);

// What a player could see or feel of the game, as one line, so two runs can be
// compared: mode, menu, credits page, both players (position, heading, state,
// frame, life, charge, carrying), the idol, the zombies out and the wave.
std::string gameStateLine(const App* app);

// Reads the pixel at (x, y) of a surface as r, g, b.
void readPixel(SDL_Surface* s, int x, int y, Uint8* r, Uint8* g, Uint8* b);

// Same size, same bytes per pixel and the same bytes in every row.
bool samePixels(SDL_Surface* a, SDL_Surface* b);

// Key presses and held keys come from the helpers the tools use:
// pushKeyEvent, holdKey and releaseAllKeys.
#include "tool_support.h"
