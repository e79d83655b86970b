// Replays: the encoding, the loader's verdict on bad files, and recording a
// session then playing it back to the same final state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "aStarLibrary.h"
#include "config.h"
#include "session/digest.h"
#include "platform/gamepad.h"
#include "session/replay.h"
#include "session/replay_format.h"
#include "support.h"
#include "vexhollow.h"

namespace {

// Tests recorded sessions at two levels. The format tests build headers, frames and end records in
// memory, then decode them or write them to a temporary file for the loader to judge, good and
// damaged alike. The session tests run the real game frame by frame while recording, play the file
// back, and compare digests of the two final states. Recording or playback has to begin before the
// game is seeded, because the seed passes through the replay session. The session, the key
// bindings and the gamepad setup are global, so the fixture puts them back after each test.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two pads with different Start buttons and a nonzero computer seat value, so a decoder that swaps
// the buttons or leaves a field at its default gives a visible mismatch.
ReplayHeader sampleHeader() {
    ReplayHeader h;
    h.gameVersion = "1.1.0";
    h.seed = 0xDEADBEEF;
    for (int i = 0; i < kKeyCount; ++i) h.keys[i] = keybindDefaults[i];
    h.padCount = 2;
    h.startButtons = {kXboxStartButton, kStartButton};
    h.computerSeats = 2;
    return h;
}

// The order is type, value, pad, index, second value. A stick event such as (SDL_JOYAXISMOTION,
// -32768, 1, 3) is pad 1, axis 3, fully negative; a button event leaves value at 0 and puts the
// button number in index; only the ball uses value2, for its second direction.
ReplayEvent event(uint8_t type, int value = 0, uint8_t which = 0, uint8_t index = 0, int value2 = 0) {
    ReplayEvent e;
    e.type = type;
    e.value = value;
    e.which = which;
    e.index = index;
    e.value2 = value2;
    return e;
}

// Three frames: a start-up frame with many readings, one of play with every
// kind of event and held keys, and one whose clock went backwards (wrapped).
std::vector<ReplayFrame> sampleFrames() {
    std::vector<ReplayFrame> frames(3);
    // Repeated readings form runs: two of 100000, three of 100001, one of 100040. The first
    // reading of the next frame, 100073, is 33 past the last one here, so the time carried between
    // frames is tested too.
    frames[0].ticks = {100000, 100000, 100001, 100001, 100001, 100040};
    frames[1].ticks = {100073, 100073, 100074};
    frames[1].events = {event(SDL_KEYDOWN, SDLK_w), event(SDL_KEYUP, SDLK_RSHIFT), event(SDL_QUIT),
                        event(SDL_ACTIVEEVENT, 0, 0, SDL_APPINPUTFOCUS),
                        event(SDL_JOYAXISMOTION, -32768, 1, 3), event(SDL_JOYHATMOTION, SDL_HAT_LEFTUP, 0, 1),
                        event(SDL_JOYBUTTONDOWN, 0, 1, 200), event(SDL_JOYBUTTONUP, 0, 0, 7),
                        event(SDL_JOYBALLMOTION, 5, 0, 2, -9)};
    frames[1].heldRead = true;
    // Bits 0, 5, 9 and 11. Bit 11 is the highest of the twelve a frame may hold, so this covers
    // both ends of the range.
    frames[1].held = 0x0A21;
    // From 0xFFFFFFF0 to 3 is a step of 19 in 32-bit unsigned arithmetic: 16 to reach zero, then 3
    // more. The difference has to wrap the same way in the encoder and the decoder.
    frames[2].ticks = {0xFFFFFFF0u, 3};
    return frames;
}

// Without the end record the bytes look like a recording that was interrupted, which the loader
// accepts as incomplete. With it, the frame count written must equal the frames before it or the
// file is refused.
std::string encodeSample(const std::vector<ReplayFrame>& frames, bool withEnd = true) {
    std::string bytes;
    encodeReplayHeader(sampleHeader(), &bytes);
    // Carried from frame to frame by the encoder, so frames must be encoded in playing order,
    // starting from 0 for each file.
    uint32_t last = 0;
    for (const ReplayFrame& f : frames) encodeReplayFrame(f, &last, &bytes);
    if (withEnd) encodeReplayEnd(static_cast<uint32_t>(frames.size()), 0x0123456789ABCDEFULL, &bytes);
    return bytes;
}

// Measured by encoding rather than fixed as a number, so the tests that cut a file exactly at the
// end of its header stay right when a field is added.
size_t headerSize() {
    std::string h;
    encodeReplayHeader(sampleHeader(), &h);
    return h.size();
}

TEST(ReplayFormat, HeaderAndFramesDecodeToWhatWasEncoded) {
    const auto frames = sampleFrames();
    const std::string bytes = encodeSample(frames);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 0, used = 0;
    ReplayHeader h;
    std::string error;
    ASSERT_EQ(decodeReplayHeader(data, bytes.size(), &used, &h, &error), ReplayDecode::Ok) << error;
    EXPECT_EQ(h.gameVersion, "1.1.0");
    EXPECT_EQ(h.seed, 0xDEADBEEFu);
    for (int i = 0; i < kKeyCount; ++i) EXPECT_EQ(h.keys[i], keybindDefaults[i]);
    EXPECT_EQ(h.padCount, 2);
    EXPECT_EQ(h.startButtons[0], kXboxStartButton);
    EXPECT_EQ(h.startButtons[1], kStartButton);
    EXPECT_EQ(h.computerSeats, 2);
    at += used;
    // One decoder reads all the records in order, as one `last` ran through all the encoding. Each
    // call reports in `used` how many bytes it took, and `at` moves on by that much to the next
    // record.
    ReplayRecordDecoder decoder;
    for (const ReplayFrame& want : frames) {
        ReplayFrame got;
        ReplayRecordDecoder::Kind kind{};
        ASSERT_EQ(decoder.next(data + at, bytes.size() - at, &used, &kind, &got, &error), ReplayDecode::Ok) << error;
        ASSERT_EQ(kind, ReplayRecordDecoder::Kind::Frame);
        EXPECT_EQ(got.ticks, want.ticks);
        EXPECT_EQ(got.events, want.events);
        EXPECT_EQ(got.heldRead, want.heldRead);
        EXPECT_EQ(got.held, want.held);
        at += used;
    }
    ReplayRecordDecoder::Kind kind{};
    ReplayFrame ignored;
    ASSERT_EQ(decoder.next(data + at, bytes.size() - at, &used, &kind, &ignored, &error), ReplayDecode::Ok);
    EXPECT_EQ(kind, ReplayRecordDecoder::Kind::End);
    EXPECT_EQ(decoder.finalDigest(), 0x0123456789ABCDEFULL);
    // The end record was not added to `at`, so its length is added here; equality means that no
    // byte was skipped or left over.
    EXPECT_EQ(at + used, bytes.size());
}

// Files from before the gamepad setup was kept were recorded as with no pads.
TEST(ReplayFormat, AVersionOneHeaderReadsAsNoGamepads) {
    ReplayHeader old = sampleHeader();
    // The encoder lays the header out for the version it is told, which lets the test make an old
    // file without keeping one. The sample's two pads are dropped on writing, so the 0 read back
    // below is the decoder's own default.
    old.formatVersion = 1;
    std::string bytes;
    encodeReplayHeader(old, &bytes);
    std::string current;
    encodeReplayHeader(sampleHeader(), &current);
    EXPECT_LT(bytes.size(), current.size());  // no pad fields written
    size_t used = 0;
    ReplayHeader h;
    std::string error;
    ASSERT_EQ(decodeReplayHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &used, &h, &error),
              ReplayDecode::Ok)
        << error;
    // The decoder must stop where the old layout stops. Reading on for the newer fields would take
    // the first record's bytes as header.
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(h.formatVersion, 1u);
    EXPECT_EQ(h.padCount, 0);
}

// The computer's seats came with version 3: older files had people only, and
// the computer's pads (6 and 7) are kept like the first two real ones.
TEST(ReplayFormat, ComputerSeatsAndPadsAreKeptFromVersionThree) {
    ReplayHeader v2 = sampleHeader();
    v2.formatVersion = 2;
    std::string bytes;
    encodeReplayHeader(v2, &bytes);
    size_t used = 0;
    ReplayHeader h;
    std::string error;
    ASSERT_EQ(decodeReplayHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &used, &h, &error),
              ReplayDecode::Ok)
        << error;
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(h.computerSeats, 0);
    // The numbers lie on both sides of each limit: 1 is kept and 2 is not, 5 is not and 6 is, 7 is
    // and 8 is not.
    for (int pad : {0, 1, 2, 5, 6, 7, 8}) {
        SDL_Event e{};
        e.type = SDL_JOYBUTTONDOWN;
        e.jbutton.which = static_cast<Uint8>(pad);
        ReplayEvent kept;
        EXPECT_EQ(replayEventFromSdl(e, &kept), pad < 2 || pad == 6 || pad == 7) << "pad " << pad;
    }
}

TEST(ReplayFormat, SdlEventsSurviveTheTripThroughTheFileAndOthersAreNotKept) {
    const auto frames = sampleFrames();
    // The second sample frame is used because it holds an event of every kind that is kept,
    // including those with negative values and a high button number.
    for (const ReplayEvent& e : frames[1].events) {
        ReplayEvent back;
        ASSERT_TRUE(replayEventFromSdl(replayEventToSdl(e), &back)) << int(e.type);
        EXPECT_EQ(back, e);
    }
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEMOTION;
    ReplayEvent out;
    EXPECT_FALSE(replayEventFromSdl(mouse, &out));
    SDL_Event thirdPad{};
    thirdPad.type = SDL_JOYBUTTONDOWN;
    thirdPad.jbutton.which = 2;
    EXPECT_FALSE(replayEventFromSdl(thirdPad, &out));
}

// ---- the loader's verdict on files ---------------------------------------------------

struct BadFile {
    const char* name;
    std::string bytes;
    const char* says;  // a phrase the one-line reason contains
};

// The result is a header with no records after it. Such a file would also be refused for having no
// frame, so the phrase expected in the table shows that the bad field is noticed first.
std::string withHeaderField(const std::function<void(ReplayHeader*)>& change) {
    ReplayHeader h = sampleHeader();
    change(&h);
    std::string bytes;
    encodeReplayHeader(h, &bytes);
    return bytes;
}

// The header followed by raw record bytes.
std::string records(const std::string& raw) {
    std::string bytes;
    encodeReplayHeader(sampleHeader(), &bytes);
    return bytes + raw;
}

std::vector<BadFile> badFiles() {
    const std::string good = encodeSample(sampleFrames());
    std::string newer = good;
    newer[8] = static_cast<char>(kReplayFormatVersion + 1);  // the format version follows the magic
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    // The version string's length sits after magic and format version.
    std::string hugeVersion = good.substr(0, 9) + std::string("\xFF\xFF\xFF\xFF\x0F", 5) + good.substr(10);
    // Lengths are given because the bytes contain zeros, at which a plain C string would end. The
    // record reads: tag 3, no clock readings, one event, type 2, then the key. Numbers are stored
    // seven bits at a time, lowest first, so 0x90 0x03 is 16 + 3 * 128 = 400.
    std::string badKeyEvent = records(std::string("\x03\x00\x01\x02\x90\x03", 6));           // key-down 400
    std::string noSuchKey = records(std::string("\x03\x00\x01\x02\x05", 5));                 // key-down 5
    std::string thirdPad = records(std::string("\x03\x00\x01\x0A\x02\x00", 6));              // pad 2 button
    std::string mouse = records(std::string("\x03\x00\x01\x04\x00\x00", 6));                 // mouse motion
    // Hat positions are stored doubled, so the byte 0x40, or 64, means 32, while the key codes
    // above are stored as they are. SDL's hat directions use only the bits 1, 2, 4 and 8.
    std::string badHat = records(std::string("\x03\x00\x01\x09\x00\x00\x40", 7));            // hat value 32
    // Five bytes that spell 4294967295, with nothing behind them. The count itself has to be
    // refused: a record that merely ran out of bytes would be treated as a cut-off file.
    std::string manyReadings = records(std::string("\x01\xFF\xFF\xFF\xFF\x0F", 6));
    std::string manyEvents = records(std::string("\x03\x00\xFF\xFF\xFF\xFF\x0F", 7));
    // One run only, so the number of runs is harmless; its length, 127 + 127 * 128 + 3 * 16384 =
    // 65535, is what breaks the limit. The limit therefore has to hold for the readings after runs
    // are expanded.
    std::string longRun = records(std::string("\x01\x01\x00\xFF\xFF\x03", 6));             // 65535 readings
    std::string heldTooWide = records(std::string("\x05\x00\x80\x40", 4));                  // bit 13
    // Five groups of seven bits already cover 32 bits, so a sixth byte can only carry a number
    // beyond them.
    std::string overlong = records(std::string("\x01\x80\x80\x80\x80\x80\x01", 7));
    std::string unknownTag = records(std::string("\x42", 1));
    // With no pads, the pad count comes just before the computer's seats, which end the header.
    std::string threePads = withHeaderField([](ReplayHeader* h) { h->padCount = 0; });
    threePads[threePads.size() - 2] = 3;
    std::string tooFewFrames = encodeSample(sampleFrames(), false);
    // Three frames were written but the end record says seven.
    encodeReplayEnd(7, 0, &tooFewFrames);
    return {
        {"empty", "", "ends inside its header"},
        {"wrong magic", wrongMagic, "not a Vexhollow replay"},
        {"text file", "[player1]\nup = w\n", "not a Vexhollow replay"},
        {"newer format", newer, "newer than this game reads"},
        {"header cut short", good.substr(0, 20), "ends inside its header"},
        {"no frame at all", good.substr(0, headerSize()), "before its first frame"},
        {"multi-gigabyte version string", hugeVersion, "at most 32"},
        {"unprintable version", withHeaderField([](ReplayHeader* h) { h->gameVersion = "1\n2"; }), "printable"},
        {"header key beyond SDL's codes", withHeaderField([](ReplayHeader* h) { h->keys[3] = 400; }), "no key has"},
        {"header key no keyboard has", withHeaderField([](ReplayHeader* h) { h->keys[7] = 1; }), "no key has"},
        {"three gamepads", threePads, "claims 3 gamepads"},
        {"a third computer seat", withHeaderField([](ReplayHeader* h) { h->computerSeats = 4; }), "computer seats 4"},
        {"Start on a face button", withHeaderField([](ReplayHeader* h) { h->startButtons[1] = 2; }), "Start button 2"},
        {"Start beyond a byte", withHeaderField([](ReplayHeader* h) { h->startButtons[0] = 4000; }),
         "Start button 4000"},
        {"header cut inside the pads", good.substr(0, headerSize() - 1), "ends inside its header"},
        {"event for key 400", badKeyEvent, "key code 400"},
        {"event for key 5", noSuchKey, "key code 5"},
        {"third gamepad", thirdPad, "gamepad 2"},
        {"mouse event", mouse, "unknown type 4"},
        {"impossible hat", badHat, "impossible values"},
        {"four billion readings", manyReadings, "at most 4096"},
        {"four billion events", manyEvents, "4294967295 events"},
        {"run longer than a frame holds", longRun, "more than 4096"},
        {"held key beyond the twelve", heldTooWide, "beyond the twelve"},
        {"overlong number", overlong, "too large for 32 bits"},
        {"unknown record", unknownTag, "unknown record tag"},
        {"end record miscounts", tooFewFrames, "counts 7 frames"},
        {"bytes after the end", good + "x", "after the end record"},
    };
}

TEST(ReplayFile, BadFilesAreRejectedWithOneLineSayingWhy) {
    TempDir dir;
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.name);
        writeFile(dir.file("bad.vxr"), bad.bytes);
        ReplayFileInfo info;
        EXPECT_FALSE(checkReplayFile(dir.file("bad.vxr").c_str(), &info));
        EXPECT_NE(info.error.find(bad.says), std::string::npos) << info.error;
        // The version holding a line break is the telling case here: the reason must not repeat it
        // raw.
        EXPECT_EQ(info.error.find('\n'), std::string::npos);
    }
    ReplayFileInfo info;
    EXPECT_FALSE(checkReplayFile(dir.file("missing.vxr").c_str(), &info));
    EXPECT_NE(info.error.find("cannot open"), std::string::npos);
}

TEST(ReplayFile, ACutOffFileHoldsItsWholeFramesAndIsNotComplete) {
    TempDir dir;
    const std::string whole = encodeSample(sampleFrames());
    ReplayFileInfo info;
    writeFile(dir.file("whole.vxr"), whole);
    ASSERT_TRUE(checkReplayFile(dir.file("whole.vxr").c_str(), &info)) << info.error;
    EXPECT_TRUE(info.complete);
    EXPECT_EQ(info.frames, 3u);
    EXPECT_EQ(info.finalDigest, 0x0123456789ABCDEFULL);

    std::string cut = encodeSample(sampleFrames(), false);
    // With the end record left out, the last byte belongs to the third frame. That frame becomes
    // unreadable and is dropped, while the two before it still count.
    cut.pop_back();  // inside the last frame
    writeFile(dir.file("cut.vxr"), cut);
    ASSERT_TRUE(checkReplayFile(dir.file("cut.vxr").c_str(), &info)) << info.error;
    EXPECT_FALSE(info.complete);
    EXPECT_EQ(info.frames, 2u);
}

// ---- recording and playing back in this process ----------------------------------------

class ReplaySession : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Taken after the base class has prepared the game, and later copied back into the same
        // App, so pointers from the App into itself, such as a body's sprite, still lead to the
        // live game.
        pristine_ = *app;
    }
    void TearDown() override {
        replayReset();
        // Playback overwrites the global bindings with the recorded ones, and one test changes
        // them by hand; without this the next test would start with foreign keys.
        memcpy(keybind, keybindDefaults, sizeof(keybind));
        setGamepadCount(0);
        GameTest::TearDown();
    }

    // A new game the way start-up makes one: the seed through the session,
    // and the same leftovers from before (what gameInit does not reset, the
    // path finder's tables among them).
    void startGame(unsigned liveSeed) {
        *app = pristine_;
        clockPin(200000);
        // While recording, replaySeed passes the live seed through and it ends up in the file's
        // header; while playing, it returns the recorded one instead. That is why startGame comes
        // after replayRecordStart or replayPlayStart.
        seedGameRandom(&app->rng, replaySeed(liveSeed));
        app->mode = kModeMainMenu;
        app->menuSelection = 1;
        app->creditsPage = 0;
        gameInit(app);
    }

    // Frame n of a scripted session: a new game from the menu, walking,
    // charging and whipping, a pause and a resume, with uneven frame times.
    static void input(int n) {
        if (n == 2) pushKeyEvent(SDLK_RETURN, true);
        if (n == 3) pushKeyEvent(SDLK_RETURN, false);
        holdKey(SDLK_d, n > 5 && n < 60);
        holdKey(SDLK_s, n > 40 && n < 90);
        holdKey(SDLK_UP, n > 10 && n < 140);
        holdKey(SDLK_LALT, n > 20 && n < 70);
        // The hold above ends at this same frame, and the key-up is also queued as an event, so
        // the release is seen by code that reads events as well as by code that reads held keys.
        if (n == 70) pushKeyEvent(SDLK_LALT, false);
        if (n == 150) pushKeyEvent(SDLK_ESCAPE, true);
        if (n == 160) pushKeyEvent(SDLK_RETURN, true);
    }
    static constexpr int kFrames = 400;
    inline static App pristine_;
    // Ranges from 30 to 40 ms and depends on n alone: frame 1 gets 30 + 7 = 37, frame 2 gets 30 +
    // 3 = 33, frame 11 gets 30.
    static Uint32 frameTime(int n) { return 30 + static_cast<Uint32>(n * 7 % 11); }

    uint64_t record(const std::string& path) {
        EXPECT_TRUE(replayRecordStart(path.c_str()));
        startGame(4242);
        for (int n = 1; n <= kFrames; ++n) {
            // Input goes in before the frame that should see it, and the clock moves only
            // afterwards, so frame n always meets the same keys at the same time.
            input(n);
            runFrame(app);
            clockAdvance(frameTime(n));
        }
        releaseAllKeys();
        const uint64_t digest = gameDigest(app);
        EXPECT_TRUE(replayFinish(digest));
        return digest;
    }

    // Plays the file back; live keys meanwhile must change nothing.
    int play(const std::string& path, bool liveNoise) {
        std::string error;
        EXPECT_TRUE(replayPlayStart(path.c_str(), &error)) << error;
        startGame(1);  // the recorded seed wins over this one
        replayApplyBindings();
        replayApplyGamepads();
        int frames = 0;
        while (!replayPlaybackOver()) {
            // Return is pressed and released on alternate frames and a movement key flickers,
            // enough to disturb menus and walking if any live input got through.
            if (liveNoise) {
                holdKey(SDLK_a, frames % 3 == 0);
                pushKeyEvent(SDLK_RETURN, frames % 2 == 0);
            }
            runFrame(app);
            clockAdvance(1000);  // the live clock is not the game's while playing
            ++frames;
        }
        releaseAllKeys();
        return frames;
    }
};

TEST_F(ReplaySession, PlaybackEndsInTheRecordedStateWhateverTheLiveInput) {
    TempDir dir;
    const uint64_t recorded = record(dir.file("s.vxr"));
    ReplayFileInfo info;
    ASSERT_TRUE(checkReplayFile(dir.file("s.vxr").c_str(), &info)) << info.error;
    EXPECT_TRUE(info.complete);
    EXPECT_EQ(info.frames, static_cast<uint32_t>(kFrames));
    EXPECT_EQ(info.header.seed, 4242u);
    EXPECT_LT(readFile(dir.file("s.vxr")).size(), static_cast<size_t>(kFrames * 12));  // compact

    // The session moved things, so an equal digest is not a trivial one.
    startGame(4242);
    ASSERT_NE(gameDigest(app), recorded);

    EXPECT_EQ(play(dir.file("s.vxr"), true), kFrames);
    EXPECT_EQ(gameDigest(app), recorded);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(replayFinish(gameDigest(app)));
    // The digest handed in matches the one stored by record(), so finishing has nothing to report.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ReplaySession, PlaybackUsesTheRecordedKeysAndSeedNotTheLocalOnes) {
    TempDir dir;
    const uint64_t recorded = record(dir.file("s.vxr"));
    keybind[4] = SDLK_h;  // player 1's right, changed locally after recording
    play(dir.file("s.vxr"), false);
    EXPECT_EQ(keybind[4], SDLK_d);
    EXPECT_EQ(gameDigest(app), recorded);
    replayFinish(gameDigest(app));
}

// One Xbox pad, which drives player 2 and pauses with button 7, recorded on a
// machine that has it and played back on one with no pad at all.
TEST_F(ReplaySession, PlaybackDrivesTheRecordedGamepadsNotTheLocalOnes) {
    TempDir dir;
    // The pads are set up before recording starts, so that the header can describe them.
    setGamepadCount(1);
    setGamepadStartButton(0, kXboxStartButton);
    ASSERT_TRUE(replayRecordStart(dir.file("pad.vxr").c_str()));
    startGame(4242);
    auto pad = [](const ReplayEvent& e) {
        SDL_Event sdl = replayEventToSdl(e);
        // SDL copies the event into its queue, so the local one may go out of scope.
        SDL_PushEvent(&sdl);
    };
    for (int n = 1; n <= kFrames; ++n) {
        if (n == 2) pushKeyEvent(SDLK_RETURN, true);
        if (n == 3) pushKeyEvent(SDLK_RETURN, false);
        if (n == 10) pad(event(SDL_JOYAXISMOTION, -32767, 0, 0));  // stick left
        if (n == 50) pad(event(SDL_JOYHATMOTION, SDL_HAT_DOWN, 0, 0));
        if (n == 80) pad(event(SDL_JOYAXISMOTION, 0, 0, 0));
        if (n == 90) pad(event(SDL_JOYBUTTONDOWN, 0, 0, 1));  // charge the whip
        if (n == 130) pad(event(SDL_JOYBUTTONUP, 0, 0, 1));
        if (n == 250) pad(event(SDL_JOYBUTTONDOWN, 0, 0, kXboxStartButton));  // pause, with zombies out
        runFrame(app);
        clockAdvance(frameTime(n));
    }
    const uint64_t recorded = gameDigest(app);
    ASSERT_TRUE(replayFinish(recorded));
    ASSERT_EQ(app->mode, kModePausedMenu);
    // Player 2 must have left the starting place, or equal digests would not show that the pad's
    // input was replayed.
    ASSERT_NE(app->player2.body.x, app->player2.homeX);

    setGamepadCount(0);
    play(dir.file("pad.vxr"), false);
    EXPECT_EQ(gamepadCount(), 1);
    EXPECT_EQ(gamepadStartButton(0), kXboxStartButton);
    EXPECT_EQ(app->mode, kModePausedMenu);
    EXPECT_EQ(gameDigest(app), recorded);
    EXPECT_TRUE(replayFinish(gameDigest(app)));
}

TEST_F(ReplaySession, ACutOffRecordingPlaysUpToItsEndAndSaysSo) {
    TempDir dir;
    record(dir.file("s.vxr"));
    const std::string whole = readFile(dir.file("s.vxr"));
    writeFile(dir.file("cut.vxr"), whole.substr(0, whole.size() * 2 / 3));
    const int frames = play(dir.file("cut.vxr"), false);
    // Frames differ in size, so two thirds of the bytes is not exactly two thirds of the frames;
    // the bounds only ask for a good part of the session but not all of it.
    EXPECT_GT(frames, 100);
    EXPECT_LT(frames, kFrames);
    testing::internal::CaptureStderr();
    replayFinish(gameDigest(app));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ends early"), std::string::npos) << said;
}

TEST_F(ReplaySession, EscapeOrClosingTheWindowEndsPlayback) {
    TempDir dir;
    record(dir.file("s.vxr"));
    for (int stopper : {int(SDL_QUIT), int(SDL_KEYDOWN)}) {
        std::string error;
        ASSERT_TRUE(replayPlayStart(dir.file("s.vxr").c_str(), &error)) << error;
        startGame(1);
        int frames = 0;
        while (!replayPlaybackOver()) {
            if (frames == 10) {
                SDL_Event e{};
                e.type = static_cast<Uint8>(stopper);
                // Matters only for the key-down round. SDL_Event is a union, and a quit event is
                // told by its type alone.
                e.key.keysym.sym = SDLK_ESCAPE;
                SDL_PushEvent(&e);
            }
            runFrame(app);
            ++frames;
        }
        // The event is queued when ten frames have run, so the eleventh reads it, finishes, and
        // the loop then ends.
        EXPECT_EQ(frames, 11);
        replayReset();
    }
}

TEST_F(ReplaySession, AFailedWriteStopsRecordingWithOneWarningAndPlayGoesOn) {
    ASSERT_TRUE(replayRecordStart("/dev/full"));  // opens fine, every write fails
    startGame(1);
    testing::internal::CaptureStderr();
    for (int n = 1; n <= 200; ++n) {
        input(n);
        runFrame(app);
        clockAdvance(33);
    }
    releaseAllKeys();
    replayFinish(gameDigest(app));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(replayRecording());
    // Counting line breaks across all 200 frames and the finish shows that the failure is reported
    // once, not again for every later frame.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("recording stopped"), std::string::npos) << said;
    EXPECT_NE(app->player1.body.x, app->player1.homeX);  // the game went on with the input
}

TEST_F(ReplaySession, AFileThatCannotBeMadeLeavesTheGameUnrecorded) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(replayRecordStart("/nonexistent-dir/x.vxr"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot record"), std::string::npos);
    EXPECT_FALSE(replayRecording());
    runFrame(app);
}

// ---- the digest ------------------------------------------------------------------------------

TEST_F(GameTest, DigestFollowsRuleFieldsAndIgnoresPicturesAndAddresses) {
    const uint64_t before = gameDigest(app);
    SDL_Surface* screen = app->screen;
    // Pointers to pictures must not count, since they differ between runs that are otherwise
    // equal. Both are restored before the fields that do count are changed.
    app->screen = nullptr;
    app->player1.body.sprite = nullptr;
    EXPECT_EQ(gameDigest(app), before);
    app->screen = screen;
    app->player1.body.sprite = &app->player1.sprite;

    // The winner is a pointer too, but which player it names is part of the result: none, player 1
    // and player 2 must be told apart without the address itself entering the digest.
    app->winner = &app->player2;
    const uint64_t p2wins = gameDigest(app);
    EXPECT_NE(p2wins, before);
    app->winner = &app->player1;
    EXPECT_NE(gameDigest(app), p2wins);
    app->winner = nullptr;
    app->bloodGrid[31][23] = 1;
    EXPECT_NE(gameDigest(app), before);
    // Undone so that the next difference can come only from the head's life, where even a change
    // of less than one must show.
    app->bloodGrid[31][23] = 0;
    app->head.body.life -= 0.75f;
    EXPECT_NE(gameDigest(app), before);
}

}  // namespace
