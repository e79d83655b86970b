/*
 * Turns the command line into an Options record and a verdict, and prints the help, the version or
 * a one-line error. answerCommandLine calls parseOptions, which walks the words once from left to
 * right: plain switches go straight into Options, while the computer's values are kept as text.
 * After the last word applyComputerWords decodes those, and then the rules about which options go
 * together are checked. The first mistake found ends the parse with its message in *error, so the
 * order of the checks decides which message is seen.
 */
#include "platform/options.h"

#include <cstdio>
#include <cstring>

#include "session/net_discovery.h"
#include "session/net_protocol.h"

#ifndef VX_VERSION
// Used when the build does not define VX_VERSION. A definition has to be a string, since
// versionText joins it to text; with this one --version prints "Vexhollow unknown".
#define VX_VERSION "unknown"
#endif

namespace {

// shortName is null for an option without a short form; it is tested first because strcmp must not
// be given a null pointer.
bool isOneOf(const char* arg, const char* shortName, const char* longName) {
    return (shortName && strcmp(arg, shortName) == 0) || strcmp(arg, longName) == 0;
}

// An option that takes a file: "--record FILE" or "--record=FILE". Returns true
// when arg is this option; *value is then the file, or *error says what is wrong.
bool takeFileOption(const char* name, int argc, const char* const* argv, int* i,
                    std::string* value, std::string* error) {
    const char* arg = argv[*i];
    const size_t len = strlen(name);
    // Once the first len characters match, arg[len] can be read: at worst it is the terminating
    // zero.
    if (strncmp(arg, name, len) != 0) return false;
    const char* file = nullptr;
    if (arg[len] == '=') {
        file = arg + len + 1;
    } else if (arg[len] == '\0') {
        // Moving *i on makes the caller's loop skip the value. The next word is taken even when it
        // starts with '-', so "--seed -5" hands "-5" to parseCount, which refuses it. With no word
        // left, file stays null and is reported below.
        if (*i + 1 < argc) file = argv[++*i];
    } else {
        return false;  // a longer option that merely starts with this name
    }
    // An empty value, as in "--play=", is refused, so an empty *value can stand for "not given".
    // That also exposes a repeat: a second --seed finds *value already filled.
    if (!file || !*file)
        *error = std::string(name) + " needs a file name";
    else if (!value->empty())
        *error = std::string(name) + " given twice";
    else
        *value = file;
    // True even when *error was set: the option was recognised, so the caller must look at *error
    // before it uses the value.
    return true;
}

// "A" or "A,B": one value for every computer seat, or seat 1's then seat 2's.
bool splitPair(const std::string& value, std::string* first, std::string* second) {
    // For "rival,partner" the comma is at 5, which gives "rival" and "partner". A missing half, as
    // in "rival,", or a second comma fails, and the outputs may have been written by then.
    const size_t comma = value.find(',');
    if (comma == std::string::npos) {
        *first = *second = value;
        return !value.empty();
    }
    *first = value.substr(0, comma);
    *second = value.substr(comma + 1);
    return !first->empty() && !second->empty() && second->find(',') == std::string::npos;
}

// A whole decimal number that fits 32 bits.
bool parseCount(const std::string& text, uint32_t* value) {
    // Ten digits are enough for 4294967295 and keep v at 9999999999 or less, so the 64-bit sum
    // cannot overflow. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // "4294967296" has ten digits and gets this far, but is one too large for 32 bits.
    if (v > 0xFFFFFFFFull) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// The computer's options, read once the whole line is in.
struct ComputerWords {
    // Each is the text as typed, or empty when its option was not given.
    std::string computer, role, skill, seed, frames;
};

// The seats are decoded first, because the checks on --role and --skill need to know which ones
// the computer holds. A failure can leave *options partly changed, for instance with a seat
// already turned on.
bool applyComputerWords(const ComputerWords& w, Options* options, std::string* error) {
    if (!w.computer.empty()) {
        if (w.computer == "1") options->computer[0].on = true;
        else if (w.computer == "2") options->computer[1].on = true;
        else if (w.computer == "both") options->computer[0].on = options->computer[1].on = true;
        else {
            *error = "--computer takes 1, 2 or both, not '" + w.computer + "'";
            return false;
        }
    } else if (!w.role.empty() || !w.skill.empty()) {
        *error = std::string(!w.role.empty() ? "--role" : "--skill") + " goes with --computer";
        return false;
    }
    // Two values name both seats: each must be the computer's.
    const bool bothSeats = options->computer[0].on && options->computer[1].on;
    // A value with a comma is accepted only when the computer has both seats. With no seat at all,
    // both words are empty here, since the branch above refused anything else. So a word that gets
    // past the next line belongs to exactly one seat, and testing computer[0] alone is enough to
    // name it.
    for (const std::string* given : {&w.role, &w.skill}) {
        if (bothSeats || given->find(',') == std::string::npos) continue;
        // The loop holds pointers to the two words themselves, so comparing addresses tells the
        // options apart even when their texts are equal.
        const char* name = given == &w.role ? "--role" : "--skill";
        const char* seat = options->computer[0].on ? "player 1" : "player 2";
        *error = std::string(name) + " " + *given + " gives a value to each player, but the computer plays only " +
                 seat + ": give one value";
        return false;
    }
    std::string a, b;
    if (!w.role.empty()) {
        // One value fills both seats' entries, including a seat the computer does not hold, whose
        // .on stays false. So "--computer 2 --role partner" sets computer[1].role without a case
        // of its own.
        if (!splitPair(w.role, &a, &b) || !parseComputerRole(a, &options->computer[0].role) ||
            !parseComputerRole(b, &options->computer[1].role)) {
            *error = "--role takes rival or partner, or two of them separated by a comma, not '" + w.role + "'";
            return false;
        }
    }
    if (!w.skill.empty()) {
        if (!splitPair(w.skill, &a, &b) || !parseComputerSkill(a, &options->computer[0].skill) ||
            !parseComputerSkill(b, &options->computer[1].skill)) {
            *error = "--skill takes novice, easy, normal or hard, or two of them separated by a comma, not '" + w.skill +
                     "'";
            return false;
        }
    }
    if (!w.seed.empty()) {
        if (!parseCount(w.seed, &options->seed)) {
            *error = "--seed takes a whole number from 0 to 4294967295, not '" + w.seed + "'";
            return false;
        }
        // A flag of its own, because 0 is a valid seed and could not mean "not given".
        options->seedGiven = true;
    }
    if (!w.frames.empty()) {
        // Here 0 does mean "not given": parseOptions takes frames != 0 as the sign that --frames
        // was used, so a typed 0 has to be refused.
        if (!parseCount(w.frames, &options->frames) || options->frames == 0) {
            *error = "--frames takes a whole number of frames above 0, not '" + w.frames + "'";
            return false;
        }
    }
    return true;
}

bool computerAnywhere(const Options& o) { return o.computer[0].on || o.computer[1].on; }

}  // namespace

OptionsVerdict parseOptions(int argc, const char* const* argv, Options* options,
                            std::string* error) {
    *options = Options{};
    // Has to start empty: after takeFileOption returns true, any text in *error is the sign of
    // failure.
    error->clear();
    // Help and version are noted, not answered at once, so an unknown word anywhere on the line
    // still wins: "--help --bogus" is an error. They are answered before the computer's values are
    // decoded, though, so "--help --computer 3" prints the help.
    bool help = false;
    bool version = false;
    ComputerWords words;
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
        } else if (isOneOf(arg, nullptr, "--synctest")) {
            options->synctest = true;
        } else if (isOneOf(arg, nullptr, "--host")) {
            if (options->host) {
                *error = "--host given twice";
                return OptionsVerdict::BadCommandLine;
            }
            options->host = true;
            // Set before looking for a port, so a bare --host gets the default.
            options->port = kNetDefaultPort;
            // The port is optional: the next word is it when it is a number.
            uint16_t port = 0;
            // Parsed into a local, so a word that is no port leaves the default in options->port.
            // Such a word is not skipped either: in "--host --mute" the loop reads --mute next as
            // an option of its own.
            if (i + 1 < argc && parseNetPort(argv[i + 1], &port)) {
                options->port = port;
                ++i;
            }
        } else if (isOneOf(arg, nullptr, "--join") || strncmp(arg, "--join=", 7) == 0) {
            if (options->join) {
                *error = "--join given twice";
                return OptionsVerdict::BadCommandLine;
            }
            options->join = true;
            // Without an address (nothing follows, or another option does)
            // the game searches the local network for a host.
            std::string target;
            // arg[6] is '=' or the terminating zero here, as both accepted forms begin with the
            // six characters "--join". A following word that starts with '-' is left for the loop,
            // so "--join --mute" searches for a host and also turns the sound off.
            if (arg[6] == '=') target = arg + 7;
            else if (i + 1 < argc && argv[i + 1][0] != '-') target = argv[++i];
            // Without this test "--join=" would leave target empty and pass for a bare --join,
            // which starts a search.
            if (arg[6] == '=' && target.empty()) {
                *error = "--join= needs HOST or HOST:PORT";
                return OptionsVerdict::BadCommandLine;
            }
            if (!target.empty()) {
                std::string host;
                // The host goes through a local and reaches joinHost only on success. On failure
                // the parser's own message becomes the tail of the one reported.
                if (!parseJoinTarget(target, &host, &options->port, error)) {
                    *error = "--join " + *error;
                    return OptionsVerdict::BadCommandLine;
                }
                options->joinHost = host;
            }
        } else if (isOneOf(arg, nullptr, "--find")) {
            options->find = true;
        } else if (isOneOf(arg, nullptr, "--no-upnp")) {
            options->noUpnp = true;
        } else if (takeFileOption("--name", argc, argv, &i, &options->hostName, error)) {
            if (!error->empty()) {
                // takeFileOption words its message for files. Just that ending is swapped; a
                // "given twice" message passes unchanged.
                const size_t at = error->find(" needs a file name");
                if (at != std::string::npos) error->replace(at, std::string::npos, " needs a name");
                return OptionsVerdict::BadCommandLine;
            }
            if (!validHostName(options->hostName)) {
                *error = "--name takes 1 to " + std::to_string(kHostNameMax) +
                         " printable characters (letters, digits, spaces, punctuation), not '" + options->hostName +
                         "'";
                return OptionsVerdict::BadCommandLine;
            }
        } else if (takeFileOption("--computer", argc, argv, &i, &words.computer, error) ||
                   takeFileOption("--role", argc, argv, &i, &words.role, error) ||
                   takeFileOption("--skill", argc, argv, &i, &words.skill, error) ||
                   takeFileOption("--seed", argc, argv, &i, &words.seed, error) ||
                   takeFileOption("--frames", argc, argv, &i, &words.frames, error)) {
            // The || chain stops at the first option that matches, so i moves on for one of them
            // at most. The values stay text until the whole line is read, which lets --role come
            // before --computer.
            if (!error->empty()) {
                const size_t at = error->find(" needs a file name");
                if (at != std::string::npos) error->replace(at, std::string::npos, " needs a value");
                return OptionsVerdict::BadCommandLine;
            }
        } else if (takeFileOption("--record", argc, argv, &i, &options->recordPath, error) ||
                   takeFileOption("--play", argc, argv, &i, &options->playPath, error)) {
            if (!error->empty()) return OptionsVerdict::BadCommandLine;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            *error = std::string("unknown option '") + arg + "'";
            return OptionsVerdict::BadCommandLine;
        } else {
            *error = std::string("unexpected argument '") + arg + "'";
            // A lone "-" and an empty word end up here too, since the test for unknown options
            // wants a character after the dash.
            return OptionsVerdict::BadCommandLine;
        }
    }
    // Help wins when both were asked for.
    if (help) return OptionsVerdict::PrintHelp;
    if (version) return OptionsVerdict::PrintVersion;
    // Has to run before the checks below, because computerAnywhere reads the seats it turns on.
    if (!applyComputerWords(words, options, error)) return OptionsVerdict::BadCommandLine;
    if (computerAnywhere(*options) && (options->host || options->join)) {
        *error = "--computer cannot be used in network play";
        return OptionsVerdict::BadCommandLine;
    }
    if (computerAnywhere(*options) && !options->playPath.empty()) {
        *error = "--computer cannot be used with --play (the replay holds what the computer did)";
        return OptionsVerdict::BadCommandLine;
    }
    if (options->headless && options->playPath.empty() && !computerAnywhere(*options)) {
        *error = "--headless only goes with --play FILE or --computer";
        return OptionsVerdict::BadCommandLine;
    }
    // Both are needed: "--frames 100 --computer 1" is refused for want of --headless, and
    // "--frames 100 --headless --play FILE" because the computer holds no seat.
    if (options->frames != 0 && !(options->headless && computerAnywhere(*options))) {
        *error = "--frames only goes with --computer and --headless";
        return OptionsVerdict::BadCommandLine;
    }
    // Comes before the check on --host with --join, so "--host --join --seed 5" is answered with
    // the message about the seed.
    if (options->seedGiven && (!options->playPath.empty() || options->host || options->join)) {
        *error = "--seed cannot be used with --play or in network play";
        return OptionsVerdict::BadCommandLine;
    }
    // "--headless --computer 1" satisfies the check on --headless above, but adding --synctest
    // fails here, since there is no replay to step through.
    if (options->synctest && (options->playPath.empty() || !options->headless)) {
        *error = "--synctest only goes with --play FILE --headless";
        return OptionsVerdict::BadCommandLine;
    }
    if (!options->recordPath.empty() && !options->playPath.empty()) {
        *error = "--record and --play cannot be used together";
        return OptionsVerdict::BadCommandLine;
    }
    if (options->host && options->join) {
        *error = "--host and --join cannot be used together";
        return OptionsVerdict::BadCommandLine;
    }
    if ((options->host || options->join) && !options->playPath.empty()) {
        *error = "--play cannot be used in network play";
        return OptionsVerdict::BadCommandLine;
    }
    // Switches that are not listed, such as --mute, may stand beside --find.
    if (options->find && (options->host || options->join || !options->playPath.empty() || options->headless ||
                          computerAnywhere(*options))) {
        *error = "--find goes alone: it searches, prints the hosts found and exits";
        return OptionsVerdict::BadCommandLine;
    }
    // An empty hostName can stand for "no --name" because takeFileOption refuses an empty value.
    if (!options->hostName.empty() && !options->host) {
        *error = "--name goes with --host";
        return OptionsVerdict::BadCommandLine;
    }
    if (options->noUpnp && !options->host) {
        *error = "--no-upnp goes with --host";
        return OptionsVerdict::BadCommandLine;
    }
    // *options is complete at this point; with any other verdict it may be half filled.
    return OptionsVerdict::Run;
}

namespace {
// Where --desktop keeps keys.ini (platform/config_folder).
#ifdef _WIN32
constexpr const char* kDesktopOptionHelp =
    "      --desktop      keep keys.ini in %APPDATA%\\vexhollow, as the Start menu\n"
    "                     entries do\n";
#else
// usageText puts this between the lines for --mute and --record, so it has to bring its own indent
// and end with a line break.
constexpr const char* kDesktopOptionHelp =
    "      --desktop      keep keys.ini in $XDG_CONFIG_HOME/vexhollow (by default\n"
    "                     ~/.config/vexhollow), as the desktop menu entry does\n";
#endif
}  // namespace

// A null or empty programName falls back to "vexhollow". The text is built in pieces because the
// --desktop lines differ by platform and one port number comes from a constant.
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
        "      --mute         play without sound (no sound device needed)\n";
    text += kDesktopOptionHelp;
    text +=
        "      --record FILE  record the session into a replay file\n"
        "      --play FILE    play a recorded replay back\n"
        "      --headless     with --play: no window or sound; print the frame count\n"
        "                     and a digest of the final game state\n"
        "      --synctest     with --play FILE --headless: check every frame that the\n"
        "                     game steps alike from a saved state; exit 1 if not\n"
        "      --computer 1|2|both  the computer plays player 1, player 2 or both\n"
        "      --role rival|partner  a computer rival plays to win for itself (the\n"
        "                     default); a partner plays on the other player's side\n"
        "      --skill novice|easy|normal|hard  how well the computer plays (default\n"
        "                     normal; novice plays as a beginner does); with --computer\n"
        "                     both, --role and --skill take one value for both or two,\n"
        "                     player 1's then player 2's: --role rival,partner\n"
        "      --seed N       the match's random seed (a number); only a headless match\n"
        "                     repeats exactly from its seed, since live play reads the\n"
        "                     clock\n"
        "      --frames F     with --computer and --headless: play at most F frames\n"
        "                     (default 9000, five minutes)\n"
        "  With --computer and --headless a match starts at once, with no window or\n"
        "  sound, plays at full speed until it is decided, and prints one line:\n"
        "  frames F digest D winner 0|1|2 idol alive|destroyed kills K1 K2 downs N1 N2\n"
        "      --host [PORT]  host network matches, one after another, and play\n"
        "                     player 1; waits for the other player on UDP port PORT\n"
        "                     (default 24680), answers searches on UDP port ";
    // Taken from the constant, so the help follows a change to it. Other figures in the text are
    // typed out: a new kComputerMatchFrames, for one, means changing the 9000 above by hand.
    text += std::to_string(kFindPort);
    text +=
        "\n"
        "                     while at its main menu, and asks the home router to\n"
        "                     forward PORT (UPnP) for a friend on the internet\n"
        "      --name TEXT    with --host: the name a search shows (up to 24\n"
        "                     printable characters; default: this computer's name)\n"
        "      --no-upnp      with --host: leave the router alone\n"
        "      --join         search the local network for a waiting host (at most\n"
        "                     2 s) and join it, or choose among those found\n"
        "      --join HOST[:PORT]  join the match hosted on HOST and play player 2\n"
        "                     (an IPv6 address in brackets: [ADDRESS]:PORT)\n"
        "      --find         print the hosts waiting on the local network, one a\n"
        "                     line; exit 1 when none answers within 2 s\n"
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
    // argv[0] is not read when argc is 0.
    const char* program = argc > 0 ? argv[0] : "vexhollow";
    switch (parseOptions(argc, argv, options, &error)) {
    case OptionsVerdict::Run:
        // Cannot be mistaken for an exit status, which is 0 or 2 here.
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
    // One line: what is wrong and where to read more; --help prints the rest.
    fprintf(stderr, "vexhollow: %s; try 'vexhollow --help'\n", error.c_str());
    return 2;
}
