/*
 * Keeps the one session, recording or playing, in state shared by the functions here: the mode,
 * the frame at hand in `current`, a Recorder and a Playback. While recording, the doors add to
 * `current`, and replayEndFrame encodes it into a pending buffer that goes to disk in small
 * batches. While playing, a ReplayReader decodes one record at a time into `current`, and the
 * doors hand it out through cursors that replayEndFrame checks before loading the next. Starting
 * either kind resets the other first, and replayFinish closes the session and judges whether a
 * playback was faithful.
 */
#include "session/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config.h"
#include "platform/gamepad.h"

#ifndef VX_VERSION
#define VX_VERSION "unknown"
#endif

namespace {

// ---- reading a file in bounded chunks ----------------------------------------------

class ReplayReader {
public:
    enum class Next { Frame, End, Truncated, Invalid };

    // The reader owns a raw FILE*, so copying an open one would close the file twice.
    ~ReplayReader() { close(); }

    bool open(const char* path, std::string* error) {
        close();
        file_ = fopen(path, "rb");
        if (!file_) {
            *error = std::string("cannot open it: ") + strerror(errno);
            return false;
        }
        // Room for one unfinished record plus a whole chunk behind it, so fill() can still read
        // when a record straddles two chunks.
        buffer_.assign(kChunk + kReplayMaxRecordBytes, 0);
        begin_ = end_ = 0;
        eof_ = false;
        decoder_ = ReplayRecordDecoder{};
        return true;
    }

    void close() {
        if (file_) fclose(file_);
        file_ = nullptr;
    }

    // Call once after open and before next(): it moves begin_ past the header, to where the first
    // record starts. A header only partly in the buffer is decoded again from its first byte after
    // each fill().
    bool header(ReplayHeader* header, std::string* error) {
        for (;;) {
            size_t used = 0;
            switch (decodeReplayHeader(data(), size(), &used, header, error)) {
            case ReplayDecode::Ok: begin_ += used; return true;
            case ReplayDecode::Invalid: return false;
            case ReplayDecode::NeedMore: break;
            }
            if (!fill()) {
                *error = "the file ends inside its header (truncated)";
                return false;
            }
        }
    }

    Next next(ReplayFrame* frame, std::string* error) {
        for (;;) {
            size_t used = 0;
            ReplayRecordDecoder::Kind kind{};
            switch (decoder_.next(data(), size(), &used, &kind, frame, error)) {
            case ReplayDecode::Ok:
                begin_ += used;
                if (kind == ReplayRecordDecoder::Kind::Frame) return Next::Frame;
                // Nothing may follow the end record: bytes already in the buffer are enough to
                // refuse the file, otherwise fill() looks for more on disk.
                if (size() > 0 || fill()) {
                    *error = "there are bytes after the end record";
                    return Next::Invalid;
                }
                return Next::End;
            case ReplayDecode::Invalid: return Next::Invalid;
            case ReplayDecode::NeedMore: break;
            }
            if (!fill()) return Next::Truncated;
        }
    }

    uint32_t frames() const { return decoder_.framesDecoded(); }
    uint64_t finalDigest() const { return decoder_.finalDigest(); }

private:
    static constexpr size_t kChunk = 64 * 1024;

    const uint8_t* data() const { return buffer_.data() + begin_; }
    size_t size() const { return end_ - begin_; }

    // Reads the next chunk behind what is left; false at the end of the file
    // (or when a record would not fit, which the decoder's limits rule out).
    bool fill() {
        if (eof_ || !file_) return false;
        // Example: with begin_ at 65000 and end_ at 65536, the 536 unread bytes move to the front
        // and end_ becomes 536. The two regions may overlap, hence memmove.
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, size());
            end_ -= begin_;
            begin_ = 0;
        }
        const size_t room = buffer_.size() - end_;
        if (room == 0) return false;
        const size_t want = room < kChunk ? room : kChunk;
        const size_t got = fread(buffer_.data() + end_, 1, want, file_);
        end_ += got;
        if (got == 0) eof_ = true;
        return got > 0;
    }

    FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    ReplayRecordDecoder decoder_;
};

// ---- the session -------------------------------------------------------------------

enum class Session { None, Recording, Playing };

struct Recorder {
    std::string path;
    FILE* file = nullptr;
    std::string pending;  // encoded bytes not yet written
    bool headerWritten = false;
    // The base for the next clock difference. It runs on across frames, as the decoder's own does,
    // so it must not be reset within a file.
    uint32_t lastTick = 0;
    uint32_t frames = 0;
};

struct Playback {
    std::string path;
    ReplayReader reader;
    ReplayHeader header;
    size_t nextTick = 0;
    size_t nextEvent = 0;
    bool liveDrained = false;  // this frame's live events were looked at
    bool over = false;
    bool complete = false;     // the end record was reached
    bool stopAsked = false;
    bool truncated = false;
    std::string problem;       // a file that changed under us
    uint32_t played = 0;
    uint32_t outOfStepFrame = 0;  // first frame whose reads did not match, 0 if none
    Uint8 keys[SDLK_LAST] = {};
};

// Where live input comes from: this machine, or a network match standing in for it.
const Uint8* sdlKeyState(int* count) { return SDL_GetKeyState(count); }
int (*livePoll)(SDL_Event*) = SDL_PollEvent;
const Uint8* (*liveKeys)(int*) = sdlKeyState;

Session session = Session::None;
bool byHand = false;  // recording frames handed over, not what the doors see
// Last seed given out by replaySeed. It is read only when the header is encoded, and replayReset
// keeps it, so a recording may start after the seed was asked for.
unsigned seedInUse = 0;
// The computer's events for the frame, handed out before any live event.
constexpr size_t kMaxFrontEvents = 16;
SDL_Event frontEvents[kMaxFrontEvents];
size_t frontCount = 0;
size_t frontNext = 0;
ReplayFrame current;  // the frame being recorded, or being played
Recorder recorder;
Playback player;

// Written when this much is waiting, and at least once a second of play, so
// a crash loses little.
constexpr size_t kFlushBytes = 4096;
constexpr uint32_t kFlushFrames = 30;

// Gives up the recording but not the game: with the session at None the doors pass straight
// through. Code that calls writePending must therefore look at the session again before touching
// recorder.file.
void stopRecording(const char* why) {
    fprintf(stderr, "vexhollow: recording stopped, cannot write %s: %s; the game goes on\n",
            recorder.path.c_str(), why);
    if (recorder.file) fclose(recorder.file);
    recorder.file = nullptr;
    recorder.pending.clear();
    session = Session::None;
}

void writePending() {
    if (recorder.pending.empty()) return;
    // Cleared so that an error left by some earlier call is not reported as the reason for this
    // one.
    errno = 0;
    const size_t wrote = fwrite(recorder.pending.data(), 1, recorder.pending.size(), recorder.file);
    if (wrote != recorder.pending.size() || fflush(recorder.file) != 0) {
        stopRecording(errno ? strerror(errno) : "write failed");
        return;
    }
    recorder.pending.clear();
}

// Called before each frame and at the end, but only the first call acts. The header is a snapshot
// of seed, bindings, pads and computer seats at that moment, so these must be set up before the
// first frame is recorded.
void recordHeaderOnce() {
    if (recorder.headerWritten) return;
    ReplayHeader h;
    h.gameVersion = VX_VERSION;
    h.seed = seedInUse;
    for (int i = 0; i < kKeyCount; ++i) h.keys[i] = keybind[i];
    // Pads beyond the second drive nobody and their events are not kept, so
    // two pads stand for any larger number.
    h.padCount = gamepadCount() < kReplayMaxPads ? gamepadCount() : kReplayMaxPads;
    for (int i = 0; i < h.padCount; ++i) h.startButtons[i] = gamepadStartButton(i);
    h.computerSeats = computerSeats();
    encodeReplayHeader(h, &recorder.pending);
    recorder.headerWritten = true;
}

void noteOutOfStep() {
    // `played` counts finished frames, so the one in progress is one more: after 4 frames the
    // mismatch is in frame 5. Only the first is kept.
    if (player.outOfStepFrame == 0) player.outOfStepFrame = player.played + 1;
}

// Takes the next record as the frame to play, or ends playback.
void loadNextFrame() {
    player.nextTick = player.nextEvent = 0;
    player.liveDrained = false;
    std::string error;
    switch (player.reader.next(&current, &error)) {
    case ReplayReader::Next::Frame: return;
    case ReplayReader::Next::End: player.complete = true; break;
    case ReplayReader::Next::Truncated: player.truncated = true; break;
    case ReplayReader::Next::Invalid: player.problem = error; break;
    }
    // A record that broke off may have left some of its readings or events here; none of them may
    // reach the game.
    current.clear();
    player.over = true;
}

// Live input during playback only decides whether to stop watching.
void drainLiveInput() {
    SDL_Event live;
    while (SDL_PollEvent(&live)) {
        if (live.type == SDL_QUIT || (live.type == SDL_KEYDOWN && live.key.keysym.sym == SDLK_ESCAPE))
            player.stopAsked = true;
    }
}

}  // namespace

// ---- the doors -----------------------------------------------------------------------

unsigned replaySeed(unsigned live) {
    seedInUse = session == Session::Playing ? player.header.seed : live;
    return seedInUse;
}

Uint32 replayClock(Uint32 live) {
    switch (session) {
    case Session::None: return live;
    case Session::Recording:
        // Readings past the limit still reach the game but are not kept, because the decoder
        // refuses a frame with more.
        if (!byHand && current.ticks.size() < kReplayMaxReadings) current.ticks.push_back(live);
        return live;
    case Session::Playing: break;
    }
    if (player.nextTick < current.ticks.size()) return current.ticks[player.nextTick++];
    // Asked more often than when recorded: the game is not the one that recorded.
    noteOutOfStep();
    // Time stands still at the frame's last reading: with readings 100 and 116, a third call gets
    // 116 again.
    return current.ticks.empty() ? 0 : current.ticks.back();
}

void queueFrontEvent(const SDL_Event& event) {
    // Once 16 are queued, further events are ignored. Slots already handed out are not reused
    // until the whole queue has been emptied.
    if (frontCount < kMaxFrontEvents) frontEvents[frontCount++] = event;
}

// The next live event that the filter does not drop, after the queued ones.
static int pollLiveEvent(SDL_Event* event, bool (*dropLive)(const SDL_Event&)) {
    if (frontNext < frontCount) {
        *event = frontEvents[frontNext++];
        return 1;
    }
    frontCount = frontNext = 0;
    while (livePoll(event))
        if (!dropLive || !dropLive(*event)) return 1;
    return 0;
}

int pollGameEvent(SDL_Event* event, bool (*dropLive)(const SDL_Event&)) {
    switch (session) {
    case Session::None: return pollLiveEvent(event, dropLive);
    case Session::Recording: {
        if (!pollLiveEvent(event, dropLive)) return 0;
        ReplayEvent e;
        // An event the format does not hold, such as mouse motion, still goes to the game; it is
        // only left out of the file.
        if (!byHand && replayEventFromSdl(*event, &e) && current.events.size() < kReplayMaxEvents)
            current.events.push_back(e);
        return 1;
    }
    case Session::Playing: break;
    }
    frontCount = frontNext = 0;
    // The game polls once per event, but live input is looked at only on the first poll of a
    // frame; loadNextFrame re-arms this.
    if (!player.liveDrained) {
        drainLiveInput();
        player.liveDrained = true;
    }
    if (player.nextEvent >= current.events.size()) return 0;
    *event = replayEventToSdl(current.events[player.nextEvent++]);
    return 1;
}

const Uint8* gameKeyState(int* count) {
    if (session == Session::None) return liveKeys(count);
    if (session == Session::Recording) {
        int n = 0;
        const Uint8* keys = liveKeys(&n);
        current.heldRead = true;
        // A frame holds one set of held keys: a second call in the same frame overwrites the
        // first, and playback gives that last set to every call.
        current.held = heldBitsOfKeys(keys, n);
        if (count) *count = n;
        return keys;
    }
    if (!current.heldRead) noteOutOfStep();
    keysOfHeldBits(current.held, player.keys);
    if (count) *count = SDLK_LAST;
    return player.keys;
}

namespace {
void recordFrame(const ReplayFrame& frame) {
    recordHeaderOnce();
    encodeReplayFrame(frame, &recorder.lastTick, &recorder.pending);
    ++recorder.frames;
    // Writes at 4096 waiting bytes or on frames 30, 60, 90 and so on. A failed write ends the
    // session here.
    if (recorder.pending.size() >= kFlushBytes || recorder.frames % kFlushFrames == 0) writePending();
}
}  // namespace

// The setting outlives replayReset, so it must be switched off before the doors can record again.
void replayRecordByHand(bool on) { byHand = on; }

void replayRecordFrame(const ReplayFrame& frame) {
    if (session == Session::Recording && byHand) recordFrame(frame);
}

void replayEndFrame() {
    if (session == Session::Recording) {
        if (byHand) return;
        recordFrame(current);
        current.clear();
    } else if (session == Session::Playing && !player.over) {
        // Older files also hold the drawing's readings, after the rules' ones.
        const bool readingsLeftOver = player.nextTick != current.ticks.size() &&
                                      player.header.formatVersion >= kReplayRulesReadingsVersion;
        // Leftover readings or events mean the game asked for less than when it was recorded. This
        // has to run before `played` goes up, as noteOutOfStep takes the frame number from it.
        if (readingsLeftOver || player.nextEvent != current.events.size()) noteOutOfStep();
        ++player.played;
        // Stopping leaves `complete` false even if no frames remain, so replayFinish will not
        // compare digests.
        if (player.stopAsked)
            player.over = true;
        else
            loadNextFrame();
    }
}

void replayLiveInput(int (*poll)(SDL_Event*), const Uint8* (*keys)(int*)) {
    livePoll = poll ? poll : SDL_PollEvent;
    liveKeys = keys ? keys : sdlKeyState;
}

// ---- recording -------------------------------------------------------------------------

bool replayRecordStart(const char* path) {
    replayReset();
    recorder = Recorder{};
    recorder.path = path;
    recorder.file = fopen(path, "wb");
    if (!recorder.file) {
        fprintf(stderr, "vexhollow: cannot record into %s: %s; the game goes on unrecorded\n", path,
                strerror(errno));
        return false;
    }
    session = Session::Recording;
    return true;
}

bool replayRecording() { return session == Session::Recording; }

// ---- playback ---------------------------------------------------------------------------

bool replayPlayStart(const char* path, std::string* error) {
    replayReset();
    ReplayFileInfo info;
    // The whole file is decoded once up front, then opened again for playing. An invalid record
    // met later therefore means the file changed in between, and at least one frame was there to
    // load.
    if (!checkReplayFile(path, &info)) {
        *error = info.error;
        return false;
    }
    player.path = path;
    if (!player.reader.open(path, error) || !player.reader.header(&player.header, error)) return false;
    if (player.header.gameVersion != VX_VERSION)
        fprintf(stderr, "vexhollow: %s was recorded by Vexhollow %s, this is %s; play may differ\n", path,
                player.header.gameVersion.c_str(), VX_VERSION);
    session = Session::Playing;
    loadNextFrame();  // start-up's clock readings belong to the first frame
    return true;
}

bool replayPlaying() { return session == Session::Playing; }

// Must run before held keys are read: a held bit stands for a binding, not a key, and
// keysOfHeldBits turns it into a key through keybind.
void replayApplyBindings() {
    if (session != Session::Playing) return;
    for (int i = 0; i < kKeyCount; ++i) keybind[i] = player.header.keys[i];
}

void replayApplyGamepads() {
    if (session != Session::Playing) return;
    setGamepadCount(player.header.padCount);
    for (int i = 0; i < player.header.padCount; ++i) setGamepadStartButton(i, player.header.startButtons[i]);
    setComputerSeats(player.header.computerSeats);
}

bool replayPlaybackOver() { return session == Session::Playing && player.over; }

uint32_t replayFramesPlayed() { return player.played; }

bool replayFinish(uint64_t finalDigest) {
    bool faithful = true;
    if (session == Session::Recording) {
        // A recording that ends without a frame still gets its header ahead of the end record.
        recordHeaderOnce();
        encodeReplayEnd(recorder.frames, finalDigest, &recorder.pending);
        writePending();
        if (session == Session::Recording) {
            if (fclose(recorder.file) != 0)
                fprintf(stderr, "vexhollow: recording %s may be incomplete: %s\n", recorder.path.c_str(),
                        strerror(errno));
            recorder.file = nullptr;
        }
    } else if (session == Session::Playing) {
        if (player.truncated)
            fprintf(stderr, "vexhollow: %s ends early (the recording was cut off); played its %u whole frames\n",
                    player.path.c_str(), player.played);
        else if (!player.problem.empty())
            fprintf(stderr, "vexhollow: %s changed while playing: %s\n", player.path.c_str(),
                    player.problem.c_str());
        if (player.outOfStepFrame) {
            fprintf(stderr,
                    "vexhollow: the replay went out of step at frame %u; this game does not play it as "
                    "recorded\n",
                    player.outOfStepFrame);
            faithful = false;
        }
        // Digests are compared only if the end record was reached and no frame fell out of step; a
        // viewer who stopped early gets no comparison.
        if (player.complete && !player.outOfStepFrame && player.reader.finalDigest() != finalDigest) {
            fprintf(stderr, "vexhollow: the game ended in state %016llx, the recording in %016llx\n",
                    static_cast<unsigned long long>(finalDigest),
                    static_cast<unsigned long long>(player.reader.finalDigest()));
            faithful = false;
        }
        player.reader.close();
    }
    session = Session::None;
    return faithful;
}

// Bytes not yet written are discarded, while the file keeps what was already flushed. The seed,
// the live input sources and any queued front events are left as they are.
void replayReset() {
    if (recorder.file) fclose(recorder.file);
    recorder = Recorder{};
    player.reader.close();
    const unsigned seed = seedInUse;
    player.path.clear();
    player.header = ReplayHeader{};
    player.nextTick = player.nextEvent = 0;
    player.liveDrained = player.over = player.complete = player.stopAsked = player.truncated = false;
    player.problem.clear();
    player.played = 0;
    player.outOfStepFrame = 0;
    current.clear();
    session = Session::None;
    seedInUse = seed;
}

// ---- files -------------------------------------------------------------------------------

bool checkReplayFile(const char* path, ReplayFileInfo* info) {
    *info = ReplayFileInfo{};
    ReplayReader reader;
    if (!reader.open(path, &info->error) || !reader.header(&info->header, &info->error)) return false;
    ReplayFrame frame;
    for (;;) {
        switch (reader.next(&frame, &info->error)) {
        case ReplayReader::Next::Frame: continue;
        case ReplayReader::Next::End:
            info->complete = true;
            info->finalDigest = reader.finalDigest();
            break;
        case ReplayReader::Next::Truncated: break;
        case ReplayReader::Next::Invalid: return false;
        }
        // The breaks above only leave the switch; this one leaves the loop, at an end record or
        // where the file was cut off.
        break;
    }
    info->frames = reader.frames();
    if (info->frames == 0) {
        info->error = "the file ends before its first frame (truncated)";
        return false;
    }
    return true;
}

void saveScreenIfAsked(SDL_Surface* screen, uint32_t frame) {
    // Static, so the list is read from the environment once, at the first call; the directory
    // below is looked up each time a frame is saved.
    static const char* const frames = getenv("VEXHOLLOW_SAVE_FRAMES");
    if (!frames || !screen) return;
    // Commas on both sides make the match exact: "12,340" becomes ",12,340,", which holds ",340,"
    // but not ",34,". A space in the list would prevent a match.
    const std::string wanted = "," + std::string(frames) + ",";
    if (wanted.find("," + std::to_string(frame) + ",") == std::string::npos) return;
    const char* dir = getenv("VEXHOLLOW_SAVE_DIR");
    const std::string file = std::string(dir && *dir ? dir : ".") + "/frame-" + std::to_string(frame) + ".bmp";
    if (SDL_SaveBMP(screen, file.c_str()) != 0)
        fprintf(stderr, "vexhollow: cannot save %s: %s\n", file.c_str(), SDL_GetError());
}
