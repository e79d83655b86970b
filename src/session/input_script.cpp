// Test aid: keys typed by a script instead of a person, so two real games can
// play a network match unattended.
#include "session/input_script.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "platform/portable.h"

namespace {

// One parsed line. key is filled in for Down and Up only, and NextMatch makes no use of frame.
struct ScriptLine {
    uint32_t frame;
    enum Verb { Down, Up, Quit, Crash, NextMatch } verb;
    int key;
};
std::vector<ScriptLine> script;
size_t scriptNext = 0;
uint32_t loopFrames = 0;  // main-loop turns, the script's clock
uint32_t clockFrom = 0;   // the turn the script's frame numbers count from
uint32_t matchStart = 0;  // the turn the last network match began
int matchesBegun = 0;
int matchLinesPassed = 0;
bool scriptLoaded = false;

void loadScript() {
    // Set before anything can fail, so an unset variable or an unreadable file is tried once, not
    // on each turn.
    scriptLoaded = true;
    const char* path = getenv("VEXHOLLOW_INPUT_SCRIPT");
    if (!path || !*path) return;
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "vexhollow: cannot read the input script %s\n", path);
        return;
    }
    char line[256];
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "match", 5) == 0) {
            script.push_back(ScriptLine{0, ScriptLine::NextMatch, 0});
            continue;
        }
        unsigned frame = 0;
        char verb[16] = {};
        int used = 0;
        // %n is not counted in sscanf's result, so 2 means that a frame and a verb were read;
        // blank lines are dropped here. In "30 down left alt" used becomes 8, and the rest of the
        // line is the key name, spaces included.
        if (sscanf(line, "%u %15s %n", &frame, verb, &used) < 2) continue;
        std::string name = line + used;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
        ScriptLine l{frame, ScriptLine::Down, 0};
        if (strcmp(verb, "down") == 0 || strcmp(verb, "up") == 0) {
            l.verb = verb[0] == 'd' ? ScriptLine::Down : ScriptLine::Up;
            l.key = My_SDL_GetKeyFromName(name.c_str());
            if (l.key == 0) {
                fprintf(stderr, "vexhollow: input script: no key is called '%s'\n", name.c_str());
                continue;
            }
        } else if (strcmp(verb, "quit") == 0) {
            l.verb = ScriptLine::Quit;
        } else if (strcmp(verb, "crash") == 0) {
            l.verb = ScriptLine::Crash;
        } else {
            continue;
        }
        script.push_back(l);
    }
    fclose(f);
}

}  // namespace

void inputScriptFeed() {
    if (!scriptLoaded) loadScript();
    ++loopFrames;
    while (scriptNext < script.size()) {
        const ScriptLine& l = script[scriptNext];
        // The first "match" line goes on once matchesBegun is 2, the second once it is 3; until
        // then it holds back the whole script.
        if (l.verb == ScriptLine::NextMatch) {
            // The first match is the one the game starts with.
            if (matchesBegun < matchLinesPassed + 2) return;
            ++matchLinesPassed;
            ++scriptNext;
            clockFrom = matchStart;
            continue;
        }
        // Lines are taken strictly in file order: one that is not due holds back those after it,
        // even if their frame numbers are smaller. With clockFrom at 200, a line for frame 30 runs
        // on turn 230.
        if (l.frame > loopFrames - clockFrom) return;
        ++scriptNext;
        SDL_Event e{};
        if (l.verb == ScriptLine::Crash) endAbruptly();  // a player's machine dying
        if (l.verb == ScriptLine::Quit) {
            e.type = SDL_QUIT;
        } else {
            int count = 0;
            Uint8* keys = SDL_GetKeyState(&count);
            // SDL_PushEvent leaves SDL's held-key table alone, so code that polls the keys would
            // miss a key sent only as an event.
            if (l.key < count) keys[l.key] = l.verb == ScriptLine::Down;
            e.type = l.verb == ScriptLine::Down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = l.verb == ScriptLine::Down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = static_cast<SDLKey>(l.key);
        }
        SDL_PushEvent(&e);
    }
}

void inputScriptNewMatch() {
    ++matchesBegun;
    // The next feed adds one before it compares, so it is turn 1 of the new match.
    matchStart = loopFrames;
}
