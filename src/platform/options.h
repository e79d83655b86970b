// The command line. Options change how the game is shown, heard and fed
// (window or full screen, sound, replays), never a rule of the game.
#pragma once

#include <cstdint>
#include <string>

#include "ai/computer.h"

enum class ScreenMode { FullScreen, Windowed };

struct Options {
    ScreenMode screen = ScreenMode::FullScreen;
    bool mute = false;          // SDL's dummy audio driver instead of a sound device
    bool desktop = false;       // started from the desktop entry: keys.ini in ~/.config/vexhollow
    bool showHelp = false;
    bool showVersion = false;
    std::string recordPath;     // empty: not recording
    std::string playPath;       // empty: not playing a replay back
    bool headless = false;      // with playPath: no window, no sound, as fast as possible
    bool synctest = false;      // with playPath and headless: check determinism every frame
    bool host = false;          // network play: wait for a player to join, play player 1
    bool join = false;          // network play: join a host as player 2...
    std::string joinHost;       // ...this one (empty: search the local network for one)
    bool find = false;          // --find: search the local network, print the hosts found, exit
    std::string hostName;       // --name: what a search shows of this host (empty: the computer's name)
    bool noUpnp = false;        // --no-upnp: the host leaves the router alone
    uint16_t port = 0;          // the port to listen on or to join (0 with --host: any free one)
    ComputerSeat computer[2];   // --computer, --role, --skill: the seats the computer holds (player 1's first)
    bool seedGiven = false;     // --seed N: the match's random seed
    uint32_t seed = 0;
    uint32_t frames = 0;        // --frames F: with --computer and --headless, play at most F frames (0: the default)
};

// Frames a headless match with the computer plays at most without --frames: five minutes.
constexpr uint32_t kComputerMatchFrames = 9000;

// What the program should do after reading its command line.
enum class OptionsVerdict { Run, PrintHelp, PrintVersion, BadCommandLine };

// Reads argv[1..argc-1] into *options. On BadCommandLine, *error says why in
// one line (without the program name).
OptionsVerdict parseOptions(int argc, const char* const* argv, Options* options,
                            std::string* error);

// The usage text for --help (and, after an error, for standard error).
std::string usageText(const char* programName);
std::string versionText();

// Handles --help, --version and bad command lines the way a command-line
// program should: prints and returns the exit status (0 or 2). Returns -1
// when the game should run.
int answerCommandLine(int argc, const char* const* argv, Options* options);
