/*
 * Checks how key names map to SDL codes and how the bindings in the global keybind array travel to
 * and from keys.ini. A file test creates a TempDir, puts something at keys.ini or leaves the place
 * empty, and runs conf_keys_load. It then judges the outcome by the array, by what is left on disk
 * and by the number of warnings on the error stream. As keybind outlives a test, the fixture
 * restores it around each one, and the loops over cases restore it again before every load.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A default-constructed iterator marks the end of the stream. A file that cannot be opened
    // gives an empty string, so a missing file and an empty one look alike here.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the caller goes on. Binary mode keeps zero bytes and "\r\n" as given.
    std::ofstream(path, std::ios::binary) << text;
}

// The game's own warnings: lines it writes to the error stream, apart from
// what iniparser says in its own words.
int ownWarnings(const std::string& err) {
    int count = 0;
    // Counts occurrences of the prefix, not lines; searching on from at + 1 keeps the same one
    // from being found twice.
    for (size_t at = err.find("vexhollow: "); at != std::string::npos; at = err.find("vexhollow: ", at + 1))
        ++count;
    return count;
}

std::vector<int> currentBindings() { return std::vector<int>(keybind, keybind + kKeyCount); }
std::vector<int> defaults() { return std::vector<int>(keybindDefaults, keybindDefaults + kKeyCount); }

// The built-in bindings with some entries changed.
std::vector<int> defaultsWith(std::initializer_list<std::pair<int, int>> changes) {
    // Indexes 0 to 5 are player 1's start, up, down, left, right and attack; player 2's follow in
    // the same order, so 7 is up and 11 is attack. An index is not range-checked.
    std::vector<int> v = defaults();
    for (auto [index, code] : changes) v[index] = code;
    return v;
}

class KeyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();  // key names need SDL's video up, as in the game
        memcpy(keybind, keybindDefaults, sizeof(keybind));
    }
    void TearDown() override { memcpy(keybind, keybindDefaults, sizeof(keybind)); }
};

}  // namespace

TEST(KeyNames, TableHoldsExactlySdlsNamesWithoutTheWorldKeys) {
    // No fixture here, so SDL has to be brought up before the first name is asked for.
    testApp();
    int named = 0;
    EXPECT_STREQ(keyNameTable[0], "");
    for (int code = 1; code < kKeyNameCount; ++code) {
        const char* sdl = SDL_GetKeyName(static_cast<SDLKey>(code));
        // SDL does name codes 160 to 255, "world 0" to "world 95", but the table must leave them
        // blank, just like codes SDL calls unknown.
        const bool expected = !strstr(sdl, "unknown") && !(code >= 160 && code <= 255);
        EXPECT_STREQ(keyNameTable[code], expected ? sdl : "") << "code " << code;
        named += keyNameTable[code][0] != '\0';
    }
    // The written file lists 231 names, 96 of them world keys: 231 - 96 = 135.
    EXPECT_EQ(named, 135);
}

// Case and blanks count: "escape" is 27 while "Escape" gives 0, and so does "left  alt" with two
// blanks. A null name must be accepted and also gives 0.
TEST(KeyNames, LookupIsExactAndUnknownNamesGiveZero) {
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"backspace", 8}, {"escape", 27}, {"space", 32}, {"\"", 34}, {"#", 35}, {";", 59},
        {"a", 97}, {"w", 119}, {"delete", 127}, {"[0]", 256}, {"[.]", 266}, {"enter", 271},
        {"equals", 272}, {"up", 273}, {"page up", 280}, {"f15", 296}, {"numlock", 300},
        {"right shift", 303}, {"left alt", 308}, {"alt gr", 313}, {"undo", 322},
        {"Escape", 0}, {"W", 0}, {"left  alt", 0}, {" w", 0}, {"", 0}, {"world 0", 0},
        {"world 95", 0}, {"unknown key", 0}, {"jump", 0}, {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(My_SDL_GetKeyFromName(c.name), c.code) << (c.name ? c.name : "(null)");
}

TEST_F(KeyFileTest, FirstStartWritesTheDefaultFileAndTheSecondReadsItBack) {
    TempDir dir;
    testing::internal::CaptureStderr();
    conf_keys_load("keys.ini");
    EXPECT_EQ(ownWarnings(testing::internal::GetCapturedStderr()), 0);
    EXPECT_EQ(currentBindings(), defaults());
    const std::string written = readFile("keys.ini");
    EXPECT_EQ(written, readFile(VX_TEST_DATA "/keys_default.ini"));

    // Every line, the last one included, ends with "\n": 250 lines.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 250);

    // With the defaults still in place, a load that read nothing would pass; zeroed entries can
    // only come right if the load sets them.
    memset(keybind, 0, sizeof(keybind));
    conf_keys_load("keys.ini");
    EXPECT_EQ(currentBindings(), defaults());
    EXPECT_EQ(readFile("keys.ini"), written);
}

TEST_F(KeyFileTest, WriteUsesTheCurrentBindings) {
    TempDir dir;
    keybind[0] = SDLK_p;
    keybind[11] = SDLK_KP_PERIOD;
    conf_keys_write("keys.ini");
    std::istringstream lines(readFile("keys.ini"));
    std::vector<std::string> v;
    for (std::string line; std::getline(lines, line);) v.push_back(line);
    // Fatal on a wrong size, because the next checks index into the lines. Index 0 stands at v[2]
    // but index 11 at v[15], not v[13], since other lines lie between the entries.
    ASSERT_EQ(v.size(), 250u);
    EXPECT_EQ(v[2], "start = p");
    EXPECT_EQ(v[15], "attack = [.]");
    // Drops the two changes from memory, so that they can only come back from the file.
    memcpy(keybind, keybindDefaults, sizeof(keybind));
    conf_keys_load("keys.ini");
    EXPECT_EQ(currentBindings(), defaultsWith({{0, SDLK_p}, {11, SDLK_KP_PERIOD}}));
}

// Whatever sits at keys.ini, the game starts, binds what the reader makes of
// it, and never replaces what the player put there.
TEST_F(KeyFileTest, AnyExistingFileIsReadAsItStandsAndNeverRewritten) {
    const std::string golden = readFile(VX_TEST_DATA "/keys_default.ini");
    // A refused file leaves every default in place, while an entry that is read but names no key
    // binds 0. Cutting the default file after "left a" therefore clears index 5 with one warning,
    // but cutting it at "lef" leaves a line without "=" and changes nothing. The binary text needs
    // its explicit length of 22, since the string would otherwise stop at the first zero byte.
    const struct Case {
        const char* what;
        std::string text;
        std::vector<int> expected;
        int warnings;  // one when the reader refuses it, else one per name that binds nothing
    } cases[] = {
        {"empty", "", defaults(), 0},
        {"only comments", "; nothing here\n# nor here\n", defaults(), 0},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\x01\x02=\x03\n\x80\x81\n", 22),
         defaults(), 1},
        {"truncated inside a name", golden.substr(0, golden.find("left alt") + 6),
         defaultsWith({{5, 0}}), 1},
        {"truncated inside a line", golden.substr(0, golden.find("left = a") + 3), defaults(), 1},
        {"enormous single line", std::string(3 << 20, 'x'), defaults(), 1},
        {"enormous single value", "[player1]\nup = " + std::string(3 << 20, 'q') + "\n", defaults(), 1},
        {"player 2 up set to w only", "[player2]\nup = w\n", defaultsWith({{7, SDLK_w}}), 0},
        {"unknown and mis-cased names", "[player1]\nstart = Escape\nup = jump\ndown = world 0\nleft = A\n",
         defaultsWith({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), 4},
        {"sections and keys in capitals", "[PLAYER1]\nUP = i\n[Player2]\nAttack = space\n",
         defaultsWith({{1, SDLK_i}, {11, SDLK_SPACE}}), 0},
        {"empty values", "[player1]\nup =\ndown = \"\"\nleft = ''\n", defaultsWith({{1, 0}, {2, 0}, {3, 0}}),
         3},
        {"# and ; bare and quoted",
         "[player1]\nstart = #\nup = \"#\"\ndown = ;\nleft = ';'\nright = \"'\"\nattack = '\"'\n",
         defaultsWith({{0, 0}, {1, SDLK_HASH}, {2, 0}, {3, SDLK_SEMICOLON}, {4, SDLK_QUOTE},
                       {5, SDLK_QUOTEDBL}}),
         2},
        {"comments after values", "[player1]\nup = i ; north\ndown = k # south\nleft = \"left alt\"  ; x\n",
         defaultsWith({{1, SDLK_i}, {2, SDLK_k}, {3, SDLK_LALT}}), 0},
        {"blanks inside names", "[player2]\nattack =   right ctrl   \nup=page up\n",
         defaultsWith({{11, SDLK_RCTRL}, {7, SDLK_PAGEUP}}), 0},
        {"duplicate sections and keys, the last wins", "[player1]\nup = i\nup = o\n[player2]\n[player1]\nup = p\n",
         defaultsWith({{1, SDLK_p}}), 0},
        {"both players on one key", "[player1]\nattack = space\n[player2]\nattack = space\n",
         defaultsWith({{5, SDLK_SPACE}, {11, SDLK_SPACE}}), 0},
        {"an entry outside any section", "up = i\n[player1]\n", defaults(), 0},
        {"a line without =", "[player1]\nup w\n", defaults(), 1},
        {"CRLF line ends", "[player1]\r\nup = i\r\n", defaultsWith({{1, SDLK_i}}), 0},
        // A line ending in a backslash does not swallow the next one.
        {"backslash bare and quoted", "[player1]\nup = \\\ndown = k\nleft = \"\\\"\nright = l\n",
         defaultsWith({{1, SDLK_BACKSLASH}, {2, SDLK_k}, {3, SDLK_BACKSLASH}, {4, SDLK_l}}), 0},
        {"backslash just before a section", "[player1]\nattack = \\\n[player2]\nup = i\n",
         defaultsWith({{5, SDLK_BACKSLASH}, {7, SDLK_i}}), 0},
        {"a quote between quotes of its kind", "[player2]\nup = \"\"\"\ndown = '''\n",
         defaultsWith({{7, SDLK_QUOTEDBL}, {8, SDLK_QUOTE}}), 0},
        {"a name continued on the next line", "[player1]\nup = lef\\\nt\n", defaultsWith({{1, SDLK_LEFT}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile("keys.ini", c.text);
        // The array still holds the previous case's result, and entries a file does not mention
        // are expected at their defaults.
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        testing::internal::CaptureStderr();
        conf_keys_load("keys.ini");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(currentBindings(), c.expected);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which can exceed
        // 3 << 20 = 3,145,728 bytes.
        EXPECT_TRUE(readFile("keys.ini") == c.text) << "keys.ini was changed";
        EXPECT_EQ(ownWarnings(err), c.warnings) << err;
    }
}

// Every name the written file lists, written the way the list shows it (and
// bare, where a bare name can be read), binds its key, even as the last entry
// of a section. The world keys bind nothing, and say so.
TEST_F(KeyFileTest, EveryListedNameReadsBackAsItsKey) {
    std::istringstream golden(readFile(VX_TEST_DATA "/keys_default.ini"));
    std::vector<std::string> listed;
    // The default file lists names in comment lines such as ; "space". Dropping the first two
    // characters leaves the name with its quotes.
    for (std::string line; std::getline(golden, line);)
        if (line.rfind("; \"", 0) == 0) listed.push_back(line.substr(2));
    ASSERT_EQ(listed.size(), 231u);
    int checked = 0;
    for (int code = 1; code < kKeyNameCount; ++code) {
        const std::string name = SDL_GetKeyName(static_cast<SDLKey>(code));
        if (name.find("unknown") != std::string::npos) continue;
        // The list must follow the order of the codes. Unknown codes are skipped before checked
        // advances, which keeps the two in step.
        const std::string asListed = listed[checked++];
        ASSERT_EQ(asListed, "\"" + name + "\"");
        const bool world = code >= 160 && code <= 255;
        const bool bareCut = name == "#" || name == ";";  // a bare ; or # starts a comment
        for (const std::string& form : {asListed, name}) {
            SCOPED_TRACE("code " + std::to_string(code) + " written as " + form);
            const bool binds = !world && !(form == name && bareCut);
            TempDir dir;
            // The name stands once before another entry and once as the very last line. The "down
            // = k" in between shows that a bare backslash does not swallow the line after it.
            writeFile("keys.ini", "[player1]\nup = " + form + "\ndown = k\n[player2]\nattack = " + form + "\n");
            memcpy(keybind, keybindDefaults, sizeof(keybind));
            testing::internal::CaptureStderr();
            conf_keys_load("keys.ini");
            const std::string err = testing::internal::GetCapturedStderr();
            const int want = binds ? code : 0;
            EXPECT_EQ(currentBindings(), defaultsWith({{1, want}, {2, SDLK_k}, {11, want}}));
            // Both entries carry the name, so one that binds nothing is reported twice.
            EXPECT_EQ(ownWarnings(err), binds ? 0 : 2) << err;
            if (!binds) {
                // The warning quotes the value as read: a world key shows its name without the
                // file's quotes, a bare # or ; shows an empty value.
                EXPECT_NE(err.find("player1 up = \"" + (bareCut ? std::string() : name) + "\""), std::string::npos)
                    << err;
                EXPECT_NE(err.find("player2 attack"), std::string::npos) << err;
            }
        }
    }
    EXPECT_EQ(checked, 231);
}

TEST_F(KeyFileTest, WhatIsNotAPlainReadableFileIsNeverWrittenThrough) {
    const struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    } cases[] = {
        {"a directory", [] { fs::create_directory("keys.ini"); },
         [] { EXPECT_TRUE(fs::is_directory("keys.ini")); EXPECT_TRUE(fs::is_empty("keys.ini")); }},
        {"a dangling link", [] { fs::create_symlink("elsewhere.ini", "keys.ini"); },
         [] {
             EXPECT_TRUE(fs::is_symlink("keys.ini"));
             // exists() follows links, so this fails if the load created the file the link points
             // to.
             EXPECT_FALSE(fs::exists("elsewhere.ini"));
         }},
        {"an unreadable file",
         [] {
             writeFile("keys.ini", "[player1]\nup = w\n");
             chmod("keys.ini", 0);
         },
         [] {
             // Permission has to come back first; otherwise readFile would give an empty string.
             chmod("keys.ini", 0600);
             EXPECT_EQ(readFile("keys.ini"), "[player1]\nup = w\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make();
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        testing::internal::CaptureStderr();
        conf_keys_load("keys.ini");
        const std::string err = testing::internal::GetCapturedStderr();
        // A ceiling, not an exact count: root, for example, can read a file of mode 0 and then has
        // nothing to warn about.
        EXPECT_LE(ownWarnings(err), 1) << err;
        EXPECT_EQ(currentBindings(), defaults());
        c.check();
    }
}

// A disk that fills up halfway through the first start's file: what was written
// is removed again (read back, it would unbind keys), with a warning. The file
// size limit applies in a child process only.
TEST_F(KeyFileTest, AHalfWrittenFileIsRemoved) {
    TempDir dir;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The default file has 250 line ends alone, so a limit of 200 bytes is sure to cut it
        // short.
        const rlimit limit = {200, 200};
        // By default SIGXFSZ would end the child at the limit; ignored, it lets the write fail
        // with an error the loader can handle.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) _exit(2);
        // The parent counts the warnings from this file later. The same 200-byte limit applies to
        // it.
        if (!freopen("err.txt", "w", stderr)) _exit(2);
        conf_keys_load("keys.ini");
        // _exit does not flush stdio buffers, so a buffered warning would be lost without this.
        fflush(stderr);
        // Failed expectations in the child would not reach the parent's test result, so the
        // outcome travels as the exit code.
        _exit(memcmp(keybind, keybindDefaults, sizeof(keybind)) == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no limit could be set, 3: the built-in keys were not kept";
    EXPECT_FALSE(fs::exists("keys.ini")) << readFile("keys.ini").size() << " bytes left behind";
    EXPECT_EQ(ownWarnings(readFile("err.txt")), 1) << readFile("err.txt");
}

TEST_F(KeyFileTest, AFileThatCannotBeCreatedLeavesTheBuiltInKeysWithAWarning) {
    TempDir dir;
    writeFile("plain", "");
    // The first path lacks its folder; the second treats a regular file as one.
    for (const char* path : {"no-such-dir/keys.ini", "plain/keys.ini"}) {
        SCOPED_TRACE(path);
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        testing::internal::CaptureStderr();
        conf_keys_load(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(currentBindings(), defaults());
        EXPECT_EQ(ownWarnings(err), 1) << err;
    }
    // The loader must not create missing folders on its own.
    EXPECT_FALSE(fs::exists("no-such-dir"));

    // A read-only working directory (root writes there anyway).
    if (geteuid() != 0) {
        fs::create_directory("ro");
        // Mode 0500 lets the owner enter the folder but create nothing in it.
        chmod("ro", 0500);
        testing::internal::CaptureStderr();
        conf_keys_load("ro/keys.ini");
        EXPECT_EQ(ownWarnings(testing::internal::GetCapturedStderr()), 1);
        EXPECT_EQ(currentBindings(), defaults());
        chmod("ro", 0700);
    }
}
