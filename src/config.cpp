#include "config.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>

#include "platform/portable.h"

#include <SDL/SDL.h>
#include <iniparser.h>

const int keybindDefaults[kKeyCount] = {
    SDLK_ESCAPE, SDLK_w,  SDLK_s,    SDLK_a,    SDLK_d,     SDLK_LALT,
    SDLK_ESCAPE, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RSHIFT,
};

int keybind[kKeyCount] = {
    SDLK_ESCAPE, SDLK_w,  SDLK_s,    SDLK_a,    SDLK_d,     SDLK_LALT,
    SDLK_ESCAPE, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RSHIFT,
};

// Names a player may write in keys.ini. The "world" keys are left out: no
// ordinary keyboard sends them, and their names would only invite typos.
const char* const keyNameTable[kKeyNameCount] = {
    /*   0 */ "", "", "", "", "", "", "", "",
    /*   8 */ "backspace", "tab", "", "", "clear", "return", "", "",
    /*  16 */ "", "", "", "pause", "", "", "", "",
    /*  24 */ "", "", "", "escape", "", "", "", "",
    /*  32 */ "space", "!", "\"", "#", "$", "", "&", "'",
    /*  40 */ "(", ")", "*", "+", ",", "-", ".", "/",
    /*  48 */ "0", "1", "2", "3", "4", "5", "6", "7",
    /*  56 */ "8", "9", ":", ";", "<", "=", ">", "?",
    /*  64 */ "@", "", "", "", "", "", "", "",
    /*  72 */ "", "", "", "", "", "", "", "",
    /*  80 */ "", "", "", "", "", "", "", "",
    /*  88 */ "", "", "", "[", "\\", "]", "^", "_",
    /*  96 */ "`", "a", "b", "c", "d", "e", "f", "g",
    /* 104 */ "h", "i", "j", "k", "l", "m", "n", "o",
    /* 112 */ "p", "q", "r", "s", "t", "u", "v", "w",
    /* 120 */ "x", "y", "z", "", "", "", "", "delete",
    /* 128 */ "", "", "", "", "", "", "", "",
    /* 136 */ "", "", "", "", "", "", "", "",
    /* 144 */ "", "", "", "", "", "", "", "",
    /* 152 */ "", "", "", "", "", "", "", "",
    /* 160 */ "", "", "", "", "", "", "", "",
    /* 168 */ "", "", "", "", "", "", "", "",
    /* 176 */ "", "", "", "", "", "", "", "",
    /* 184 */ "", "", "", "", "", "", "", "",
    /* 192 */ "", "", "", "", "", "", "", "",
    /* 200 */ "", "", "", "", "", "", "", "",
    /* 208 */ "", "", "", "", "", "", "", "",
    /* 216 */ "", "", "", "", "", "", "", "",
    /* 224 */ "", "", "", "", "", "", "", "",
    /* 232 */ "", "", "", "", "", "", "", "",
    /* 240 */ "", "", "", "", "", "", "", "",
    /* 248 */ "", "", "", "", "", "", "", "",
    /* 256 */ "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]",
    /* 264 */ "[8]", "[9]", "[.]", "[/]", "[*]", "[-]", "[+]", "enter",
    /* 272 */ "equals", "up", "down", "right", "left", "insert", "home", "end",
    /* 280 */ "page up", "page down", "f1", "f2", "f3", "f4", "f5", "f6",
    /* 288 */ "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14",
    /* 296 */ "f15", "", "", "", "numlock", "caps lock", "scroll lock", "right shift",
    /* 304 */ "left shift", "right ctrl", "left ctrl", "right alt", "left alt", "right meta", "left meta", "left super",
    /* 312 */ "right super", "alt gr", "compose", "help", "print screen", "sys req", "break", "menu",
    /* 320 */ "power", "euro", "undo",
};

namespace {

const char* const kEntryNames[6] = {"start", "up", "down", "left", "right", "attack"};

// iniparser looks entries up as "section:key", in lower case.
const char* const kLookupKeys[kKeyCount] = {
    "player1:start", "player1:up", "player1:down", "player1:left", "player1:right", "player1:attack",
    "player2:start", "player2:up", "player2:down", "player2:left", "player2:right", "player2:attack",
};

const char* keyName(int code) { return SDL_GetKeyName(static_cast<SDLKey>(code)); }

// Writes the whole file; false when any write failed.
bool writeKeyFile(FILE* f) {
    for (int player = 0; player < 2; ++player) {
        fprintf(f, "\n[player%d]\n", player + 1);
        for (int entry = 0; entry < 6; ++entry)
            fprintf(f, "%s = %s\n", kEntryNames[entry], keyName(keybind[player * 6 + entry]));
    }
    fputs("\n; available keys:\n", f);
    for (int code = 1; code < kKeyNameCount; ++code) {
        const char* name = keyName(code);
        if (!strstr(name, "unknown")) fprintf(f, "; \"%s\"\n", name);
    }
    fputs("\n", f);
    return !ferror(f);
}

// Makes a fresh keys.ini, refusing to replace anything that appeared at the
// path in the meantime (O_EXCL also refuses a dangling link).
bool createKeyFile(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0644);
    if (fd < 0) return false;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(path);
        return false;
    }
    const bool written = writeKeyFile(f);
    if (fclose(f) != 0 || !written) {
        // A half-written file would be read back as bindings next time.
        unlink(path);
        return false;
    }
    return true;
}

// ---- reading the entries line by line ------------------------------------------
//
// iniparser takes a line ending in a bare backslash as continued on the next
// one (which is then lost), and finds nothing between two quotes of the same
// kind as the character inside, so a bare \ and the names """ and ''' would not
// read back. Once iniparser has accepted the file, each line is read again on
// its own, the way iniparser reads a single line.

std::string stripped(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && isspace(static_cast<unsigned char>(s[begin]))) ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(s[end - 1]))) --end;
    return s.substr(begin, end - begin);
}

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The name in the text after "=": one character between two quotes of its kind
// is that character; otherwise quotes hold the text up to the next one of their
// kind, and a bare value ends at a ";" or "#".
std::string nameInValue(const std::string& text) {
    const bool quoted = !text.empty() && (text[0] == '"' || text[0] == '\'');
    if (quoted && text.size() == 3 && text[2] == text[0]) return text.substr(1, 1);
    if (quoted) {
        const size_t close = text.find(text[0], 1);
        const std::string inside = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (!inside.empty()) return inside;
    }
    std::string name = stripped(text.substr(0, text.find_first_of(";#")));
    if (name == "\"\"" || name == "''") name.clear();
    return name;
}

// The last value written for each of the twelve entries; found[i] false where
// the file has none.
void readEntryLines(const char* path, std::string names[kKeyCount], bool found[kKeyCount]) {
    std::ifstream in(path, std::ios::binary);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        line = stripped(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            section = lowered(stripped(line.substr(1, line.find(']') - 1)));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string lookup = section + ":" + lowered(stripped(line.substr(0, eq)));
        for (int i = 0; i < kKeyCount; ++i) {
            if (lookup != kLookupKeys[i]) continue;
            names[i] = nameInValue(stripped(line.substr(eq + 1)));
            found[i] = true;
        }
    }
}

}  // namespace

int My_SDL_GetKeyFromName(const char* name) {
    if (!name) return 0;
    for (int code = 1; code < kKeyNameCount; ++code) {
        if (keyNameTable[code][0] != '\0' && strcmp(keyNameTable[code], name) == 0) return code;
    }
    return 0;
}

void conf_keys_write(const char* path) {
    FILE* f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "vexhollow: cannot write %s (%s)\n", path, strerror(errno));
        return;
    }
    const bool written = writeKeyFile(f);
    if (fclose(f) != 0 || !written) fprintf(stderr, "vexhollow: writing %s failed\n", path);
}

void conf_keys_load(const char* path) {
    dictionary* ini = iniparser_load(path);
    if (!ini) {
        // Only a file that is really missing gets written; anything else at
        // the path (a file iniparser rejects, one we may not read) is the
        // player's and stays as it is.
        struct stat st;
        if (lstat(path, &st) == 0 || errno != ENOENT) {
            fprintf(stderr, "vexhollow: %s cannot be read; it is left untouched and the built-in keys are used\n",
                    path);
            return;
        }
        if (!createKeyFile(path))
            fprintf(stderr, "vexhollow: cannot create %s (%s); the built-in keys are used\n", path,
                    strerror(errno));
        return;
    }
    std::string names[kKeyCount];
    bool found[kKeyCount] = {};
    readEntryLines(path, names, found);
    int loaded[kKeyCount];
    for (int i = 0; i < kKeyCount; ++i) {
        // A missing entry falls back to the current binding's own name.
        if (!found[i]) {
            loaded[i] = My_SDL_GetKeyFromName(keyName(keybind[i]));
            continue;
        }
        loaded[i] = My_SDL_GetKeyFromName(names[i].c_str());
        // A name iniparser joined across lines on purpose ("lef\" then "t").
        if (!loaded[i]) loaded[i] = My_SDL_GetKeyFromName(iniparser_getstring(ini, kLookupKeys[i], ""));
        if (!loaded[i])
            fprintf(stderr, "vexhollow: %s: player%d %s = \"%s\" is not a key name; that action has no key\n",
                    path, i / 6 + 1, kEntryNames[i % 6], names[i].c_str());
    }
    memcpy(keybind, loaded, sizeof(loaded));
    iniparser_freedict(ini);
}
