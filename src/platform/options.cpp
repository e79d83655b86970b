#include "platform/options.h"

#include <cstdio>
#include <cstring>

#include "session/net_protocol.h"

#ifndef VX_VERSION
#define VX_VERSION "unknown"
#endif

namespace {

bool isOneOf(const char* arg, const char* shortName, const char* longName) {
    return (shortName && strcmp(arg, shortName) == 0) || strcmp(arg, longName) == 0;
}

// An option that takes a file: "--record FILE" or "--record=FILE". Returns true
// when arg is this option; *value is then the file, or *error says what is wrong.
bool takeFileOption(const char* name, int argc, const char* const* argv, int* i,
                    std::string* value, std::string* error) {
    const char* arg = argv[*i];
    const size_t len = strlen(name);
    if (strncmp(arg, name, len) != 0) return false;
    const char* file = nullptr;
    if (arg[len] == '=') {
        file = arg + len + 1;
    } else if (arg[len] == '\0') {
        if (*i + 1 < argc) file = argv[++*i];
    } else {
        return false;  // a longer option that merely starts with this name
    }
    if (!file || !*file)
        *error = std::string(name) + " needs a file name";
    else if (!value->empty())
        *error = std::string(name) + " given twice";
    else
        *value = file;
    return true;
}

}  // namespace

OptionsVerdict parseOptions(int argc, const char* const* argv, Options* options,
                            std::string* error) {
    *options = Options{};
    error->clear();
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (isOneOf(arg, "-w", "--windowed")) {
            options->screen = ScreenMode::Windowed;  // the last of -w and -f wins
        } else if (isOneOf(arg, "-f", "--fullscreen")) {
            options->screen = ScreenMode::FullScreen;
        } else if (isOneOf(arg, nullptr, "--mute")) {
            options->mute = true;
        } else if (isOneOf(arg, nullptr, "--desktop")) {
            options->desktop = true;
        } else if (isOneOf(arg, "-h", "--help")) {
            help = true;
        } else if (isOneOf(arg, nullptr, "--version")) {
            version = true;
        } else if (isOneOf(arg, nullptr, "--headless")) {
            options->headless = true;
        } else if (isOneOf(arg, nullptr, "--host")) {
            if (options->host) {
                *error = "--host given twice";
                return OptionsVerdict::BadCommandLine;
            }
            options->host = true;
            options->port = kNetDefaultPort;
            // The port is optional: the next word is it when it is a number.
            uint16_t port = 0;
            if (i + 1 < argc && parseNetPort(argv[i + 1], &port)) {
                options->port = port;
                ++i;
            }
        } else if (takeFileOption("--join", argc, argv, &i, &options->joinHost, error)) {
            if (!error->empty()) {
                if (error->find("file name") != std::string::npos) *error = "--join needs HOST or HOST:PORT";
                return OptionsVerdict::BadCommandLine;
            }
            std::string host;
            if (!parseJoinTarget(options->joinHost, &host, &options->port, error)) {
                *error = "--join " + *error;
                return OptionsVerdict::BadCommandLine;
            }
            options->joinHost = host;
        } else if (takeFileOption("--record", argc, argv, &i, &options->recordPath, error) ||
                   takeFileOption("--play", argc, argv, &i, &options->playPath, error)) {
            if (!error->empty()) return OptionsVerdict::BadCommandLine;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            *error = std::string("unknown option '") + arg + "'";
            return OptionsVerdict::BadCommandLine;
        } else {
            *error = std::string("unexpected argument '") + arg + "'";
            return OptionsVerdict::BadCommandLine;
        }
    }
    if (help) return OptionsVerdict::PrintHelp;
    if (version) return OptionsVerdict::PrintVersion;
    if (options->headless && options->playPath.empty()) {
        *error = "--headless only goes with --play FILE";
        return OptionsVerdict::BadCommandLine;
    }
    if (!options->recordPath.empty() && !options->playPath.empty()) {
        *error = "--record and --play cannot be used together";
        return OptionsVerdict::BadCommandLine;
    }
    if (options->host && !options->joinHost.empty()) {
        *error = "--host and --join cannot be used together";
        return OptionsVerdict::BadCommandLine;
    }
    if ((options->host || !options->joinHost.empty()) && !options->playPath.empty()) {
        *error = "--play cannot be used in network play";
        return OptionsVerdict::BadCommandLine;
    }
    return OptionsVerdict::Run;
}

std::string usageText(const char* programName) {
    std::string text = "Usage: ";
    text += programName && *programName ? programName : "vexhollow";
    text +=
        " [OPTION]...\n"
        "Two adventurers, one keyboard, a golden idol and a great many zombies.\n"
        "\n"
        "Options:\n"
        "  -w, --windowed     start in a 1024 x 768 window\n"
        "  -f, --fullscreen   start full screen (the default)\n"
        "      --mute         play without sound (no sound device needed)\n"
        "      --desktop      keep keys.ini in $XDG_CONFIG_HOME/vexhollow (by default\n"
        "                     ~/.config/vexhollow), as the desktop menu entry does\n"
        "      --record FILE  record the session into a replay file\n"
        "      --play FILE    play a recorded replay back\n"
        "      --headless     with --play: no window or sound; print the frame count\n"
        "                     and a digest of the final game state\n"
        "      --host [PORT]  host a network match and play player 1; waits for the\n"
        "                     other player on UDP port PORT (default 24680)\n"
        "      --join HOST[:PORT]  join the match hosted on HOST and play player 2\n"
        "                     (an IPv6 address in brackets: [ADDRESS]:PORT)\n"
        "  -h, --help         show this help and exit\n"
        "      --version      show the version and exit\n"
        "\n"
        "Keys (built in):   Player 1 (Mr. Rex K.)   Player 2 (Mr. Osric V.)\n"
        "  move             W A S D                 cursor keys\n"
        "  attack / charge  Left Alt                Right Shift\n"
        "  pause            Escape                  Escape\n"
        "F11 switches between a window and full screen.\n"
        "In network play each player may use either side's keys; the host's menus\n"
        "run the match, the joiner's Escape pauses it.\n"
        "Gamepads: the d-pad or the left stick moves, a face button attacks (hold to\n"
        "charge), Start pauses. One pad plays player 2; with two, the first plays\n"
        "player 1 and the second player 2. Plug them in before starting the game.\n"
        "\n"
        "The keys live in keys.ini in the directory the game is started from (with\n"
        "--desktop, in the folder above); the first start writes it with the built-in\n"
        "keys and every key name it accepts.\n";
    return text;
}

std::string versionText() { return std::string("Vexhollow ") + VX_VERSION + "\n"; }

int answerCommandLine(int argc, const char* const* argv, Options* options) {
    std::string error;
    const char* program = argc > 0 ? argv[0] : "vexhollow";
    switch (parseOptions(argc, argv, options, &error)) {
    case OptionsVerdict::Run:
        return -1;
    case OptionsVerdict::PrintHelp:
        fputs(usageText(program).c_str(), stdout);
        return 0;
    case OptionsVerdict::PrintVersion:
        fputs(versionText().c_str(), stdout);
        return 0;
    case OptionsVerdict::BadCommandLine:
        break;
    }
    fprintf(stderr, "vexhollow: %s\n", error.c_str());
    fputs(usageText(program).c_str(), stderr);
    return 2;
}
