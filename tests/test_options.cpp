/*
 * Checks the verdict parseOptions gives for whole command lines, the values it leaves in Options,
 * and the texts for usage, version and errors. The first test runs a table of lines and looks at
 * verdicts and error texts; the second reads the fields after a few chosen lines. Both go through
 * parse(), which puts the program name in front. The last test calls answerCommandLine instead,
 * which prints, so it captures both output streams.
 */
#include <gtest/gtest.h>

#include <vector>

#include "session/net_protocol.h"
#include "platform/options.h"

namespace {

// One row of the verdict table. The arguments are string literals, so the pointers stay good for
// the whole run.
struct Line {
    std::vector<const char*> args;  // without the program name
    OptionsVerdict verdict;
};

// Builds an argument array with the program name at index 0, as main gets it. Unlike main's array
// it has no null pointer at the end, so the parser must go by the count.
OptionsVerdict parse(const std::vector<const char*>& args, Options* options, std::string* error) {
    std::vector<const char*> argv{"vexhollow"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

}  // namespace

// Many rows come in pairs that pin a rule from both sides. A name of 24 characters runs and one of
// 25 is refused; --headless is good with --play and refused alone; --name and --no-upnp are good
// with --host and refused with --join.
TEST(Options, VerdictsOfGoodAndBadCommandLines) {
    const Line lines[] = {
        {{}, OptionsVerdict::Run},
        {{"-w"}, OptionsVerdict::Run},
        {{"--windowed", "--mute"}, OptionsVerdict::Run},
        {{"--desktop", "-w"}, OptionsVerdict::Run},
        {{"--desktop=yes"}, OptionsVerdict::BadCommandLine},
        {{"-f"}, OptionsVerdict::Run},
        {{"--record", "a.vxr"}, OptionsVerdict::Run},
        {{"--record=a.vxr", "-w"}, OptionsVerdict::Run},
        {{"--play", "a.vxr", "--headless"}, OptionsVerdict::Run},
        {{"--help"}, OptionsVerdict::PrintHelp},
        {{"-h", "--bogus"}, OptionsVerdict::BadCommandLine},  // errors are not hidden by help
        {{"-w", "-h"}, OptionsVerdict::PrintHelp},
        {{"--version"}, OptionsVerdict::PrintVersion},
        {{"--bogus"}, OptionsVerdict::BadCommandLine},
        {{"-x"}, OptionsVerdict::BadCommandLine},
        {{"stray"}, OptionsVerdict::BadCommandLine},
        {{"-"}, OptionsVerdict::BadCommandLine},
        {{"--record"}, OptionsVerdict::BadCommandLine},
        {{"--record="}, OptionsVerdict::BadCommandLine},
        {{"--recording", "x"}, OptionsVerdict::BadCommandLine},
        {{"--record", "a", "--record", "b"}, OptionsVerdict::BadCommandLine},
        {{"--headless"}, OptionsVerdict::BadCommandLine},
        {{"--record", "a", "--play", "b"}, OptionsVerdict::BadCommandLine},
        {{"--windowed=yes"}, OptionsVerdict::BadCommandLine},
        {{"--host"}, OptionsVerdict::Run},
        {{"--host", "7000", "-w"}, OptionsVerdict::Run},
        {{"--host", "-w"}, OptionsVerdict::Run},  // the port is optional
        {{"--host", "70000"}, OptionsVerdict::BadCommandLine},  // not a port, so a stray word
        {{"--host", "--host"}, OptionsVerdict::BadCommandLine},
        {{"--join", "example.org"}, OptionsVerdict::Run},
        {{"--join=[::1]:7000", "--record", "a.vxr"}, OptionsVerdict::Run},
        {{"--join"}, OptionsVerdict::Run},  // searches the local network
        {{"--join="}, OptionsVerdict::BadCommandLine},
        {{"--find"}, OptionsVerdict::Run},
        {{"--find", "--join"}, OptionsVerdict::BadCommandLine},
        {{"--host", "--name", "Den PC", "--no-upnp"}, OptionsVerdict::Run},
        {{"--host", "--name", "123456789012345678901234"}, OptionsVerdict::Run},
        {{"--host", "--name", "1234567890123456789012345"}, OptionsVerdict::BadCommandLine},  // 25
        {{"--host", "--name", "tab\there"}, OptionsVerdict::BadCommandLine},
        {{"--host", "--name", "caf\xc3\xa9"}, OptionsVerdict::BadCommandLine},
        {{"--host", "--name", ""}, OptionsVerdict::BadCommandLine},
        {{"--host", "--name"}, OptionsVerdict::BadCommandLine},
        {{"--join", "--name", "x"}, OptionsVerdict::BadCommandLine},
        {{"--join", "--no-upnp"}, OptionsVerdict::BadCommandLine},
        {{"--join", "host:port"}, OptionsVerdict::BadCommandLine},
        {{"--join", "a", "--join", "b"}, OptionsVerdict::BadCommandLine},
        {{"--host", "--join", "a"}, OptionsVerdict::BadCommandLine},
        {{"--join", "a", "--play", "b.vxr"}, OptionsVerdict::BadCommandLine},
    };
    for (const Line& line : lines) {
        // A new record and error text for each row, so no row depends on the one before.
        Options options;
        std::string error;
        std::string shown;
        // Only for the failure message; an empty argument shows up there as an extra space.
        for (const char* a : line.args) shown += std::string(a) + " ";
        const OptionsVerdict verdict = parse(line.args, &options, &error);
        EXPECT_EQ(verdict, line.verdict) << shown;
        // Holds both ways: a bad line must come with an error text, and running, help and version
        // must leave it empty.
        EXPECT_EQ(error.empty(), verdict != OptionsVerdict::BadCommandLine) << shown << error;
    }
}

TEST(Options, ValuesReachTheRecord) {
    // One record serves all the parses below, so the checks also show that each parse starts again
    // from the defaults.
    Options options;
    std::string error;
    ASSERT_EQ(parse({}, &options, &error), OptionsVerdict::Run);
    EXPECT_EQ(options.screen, ScreenMode::FullScreen);  // full screen stays the default
    EXPECT_FALSE(options.mute);
    EXPECT_FALSE(options.desktop);  // keys.ini in the working folder

    // The final -w is taken as the file name, so the windowed mode below comes from --windowed
    // overriding -f.
    ASSERT_EQ(parse({"-f", "--windowed", "--mute", "--desktop", "--record", "-w"}, &options, &error),
              OptionsVerdict::Run);
    EXPECT_EQ(options.screen, ScreenMode::Windowed);  // the last of -w and -f wins
    EXPECT_TRUE(options.mute);
    EXPECT_TRUE(options.desktop);
    EXPECT_EQ(options.recordPath, "-w");  // the word after --record is its file, whatever it is

    // The previous parse left a record path behind, and --record with --play is refused, so this
    // line runs only if the old path no longer counts.
    ASSERT_EQ(parse({"-w", "--fullscreen", "--play=some dir/x.vxr", "--headless"}, &options, &error),
              OptionsVerdict::Run);
    EXPECT_EQ(options.screen, ScreenMode::FullScreen);
    EXPECT_EQ(options.playPath, "some dir/x.vxr");
    EXPECT_TRUE(options.headless);

    ASSERT_EQ(parse({"--host"}, &options, &error), OptionsVerdict::Run);
    EXPECT_TRUE(options.host);
    // No word follows --host, so the port falls back to the default.
    EXPECT_EQ(options.port, kNetDefaultPort);
    // A given 0 must be kept and not mistaken for a missing port.
    ASSERT_EQ(parse({"--host", "0"}, &options, &error), OptionsVerdict::Run);
    EXPECT_EQ(options.port, 0);  // the system chooses
    ASSERT_EQ(parse({"--join", "[2001:db8::5]:4000"}, &options, &error), OptionsVerdict::Run);
    // The parse before this one set host; it must not carry over.
    EXPECT_FALSE(options.host);
    // The brackets are stripped, and the number after them becomes the port.
    EXPECT_EQ(options.joinHost, "2001:db8::5");
    EXPECT_EQ(options.port, 4000);
    // An option after --join is not taken for an address: the game searches.
    ASSERT_EQ(parse({"--join", "-w"}, &options, &error), OptionsVerdict::Run);
    EXPECT_TRUE(options.join);
    // Searching is expressed as join set with an empty host. The address of the earlier parse must
    // be gone, or the game would connect there instead of searching.
    EXPECT_EQ(options.joinHost, "");
    // The -w after --join is still handled as an option of its own.
    EXPECT_EQ(options.screen, ScreenMode::Windowed);
}

TEST(Options, UsageNamesEveryOptionAndTheKeyFile) {
    // The words are looked for anywhere in the text, so its layout may change freely as long as
    // each of them stays.
    const std::string usage = usageText("vexhollow");
    for (const char* word : {"--windowed", "--fullscreen", "--mute", "--record", "--play",
                             "--headless", "--host", "--join", "--find", "--name", "--no-upnp", "24694", "--desktop", "--help", "--version", "keys.ini",
                             ".config/vexhollow", "F11", "Gamepads"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    // This pins an exact phrase: rewording that sentence of the usage text means changing it here
    // too.
    EXPECT_NE(usage.find("only a headless match"), std::string::npos) << "a seed repeats only headless";
    // rfind from position 0 can only match at the very start, so this tests that the text begins
    // with the name.
    EXPECT_EQ(versionText().rfind("Vexhollow ", 0), 0u);
}

// A bad command line gets one line: what is wrong, and where the rest is.
TEST(Options, ABadCommandLineGetsOneLine) {
    // These rows carry the program name themselves, because they do not go through parse(). In the
    // last one -h does not rescue the line: --record lacks its file.
    for (std::vector<const char*> argv : {std::vector<const char*>{"vexhollow", "--bogus"},
                                          std::vector<const char*>{"vexhollow", "--computer", "3"},
                                          std::vector<const char*>{"vexhollow", "-h", "--record"}}) {
        Options o;
        // Capturing must begin before the call. Each Get call below ends its capture and returns
        // the text, which leaves the streams restored for the next row.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        // 2 is the result for a bad command line, whichever way it is bad.
        EXPECT_EQ(answerCommandLine(static_cast<int>(argv.size()), argv.data(), &o), 2);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(out.empty()) << out;
        EXPECT_EQ(err.rfind("vexhollow: ", 0), 0u) << err;
        // The first line break is also the last character, so there is exactly one line and it is
        // finished. Empty text would slip through here, since npos equals 0 - 1 in size_t, but the
        // check before this one catches it.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find("try 'vexhollow --help'"), std::string::npos) << err;
    }
}
