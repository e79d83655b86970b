// One side of a network match, as a record: its game, the line to the other
// side, and the frames both play.
//
// Each side runs its own input as soon as the input delay allows and guesses
// the other's: the keys it last held, nothing newly pressed. When the other
// side's real input for a frame arrives and differs from the guess, the side
// goes back to the save made before that frame and steps every frame since
// again, silently, before the next frame is drawn. At most kMaxGuessedFrames
// frames run on guesses; beyond that the game waits for the other side.
//
// Both sides see the same clock: frame n reads clockStart + 33 ms x n. A
// frame is confirmed once it has run with both sides' real input; only
// confirmed frames are recorded and have their digests compared.
//
// The peer knows nothing of ENet, the window or the wall clock: the caller
// says what time it is, reads the local input and steps the new frame. So two
// peers can play whole matches in one process over a simulated line.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app.h"
#include "session/net_line.h"
#include "session/net_protocol.h"
#include "session/replay_format.h"
#include "state/save.h"

constexpr int kMaxGuessedFrames = 8;  // frames that may run on a guess of the other side's input
constexpr int kPeerRing = 32;         // frames of input and of frames run kept
constexpr uint32_t kPeerDigestEvery = 30;
constexpr uint32_t kPeerDigestSlots = 4;
constexpr double kPeerSilenceMs = 5000;  // the other side is gone after this long unheard
constexpr double kPeerResendMs = 30;     // unconfirmed input goes out again this often when nothing else does
// Time sync: a side that leads the other by this many frames or more slows
// each frame by up to kMostSlowingMs until the two are level.
constexpr double kLevelFrames = 0.25;
constexpr double kMostSlowingMs = 1.5;

struct PeerSetup {
    bool isHost = false;
    int delay = 0;            // this side's input delay in frames (both sides use the host's choice)
    uint32_t clockStart = 0;  // the clock reading frame 0 would have
    App* game = nullptr;
    NetLine* line = nullptr;
    // Each confirmed frame's input, in order, as the game read it.
    void (*record)(void* context, const ReplayFrame& frame) = nullptr;
    void* recordContext = nullptr;
    std::string recordPath;  // named to the other side when the games go out of step
    std::vector<uint32_t> startReadings;  // the fresh start's clock readings: the recording's first frame holds them
    // Test aid: called after every step of a frame, first or again.
    void (*stepped)(void* context, App* game, uint32_t frame) = nullptr;
};

// Round trips measured from the games' own time stamps, for the whole match.
struct RoundTrips {
    static constexpr int kBuckets = 2000;  // 1 ms each; longer ones count in the last
    uint32_t count[kBuckets] = {};
    uint32_t samples = 0;
    double recent[32] = {};  // the last few, for the one-way estimate
    uint32_t recentCount = 0;
};
void addRoundTrip(RoundTrips* trips, double ms);
// The share q (0..1) of samples at or below the answer, in ms; 0 with none.
double roundTripQuantile(const RoundTrips& trips, double q);
// The median of the last few samples; 0 with none.
double recentRoundTrip(const RoundTrips& trips);

struct PeerStats {
    uint32_t corrections = 0;     // times the game went back to correct a guess
    uint32_t framesStepped = 0;   // frames stepped again by those corrections
    int deepest = 0;              // the most frames one correction stepped again
    uint64_t bytesSent = 0;       // the inputs, as encoded
    uint64_t bytesReceived = 0;   // every valid packet, as encoded
    double slowedMs = 0;          // time added to frames to let the other side catch up
};

enum class PeerEnd {
    None,
    Left,        // this side left, after the frame its goodbye names
    OtherLeft,   // a goodbye, once this side has run to the frame the other side left after
    Quit,        // the game chose "exit" in a confirmed frame (the host's menu); the
                 // side that chose it still leaves (peerLeave) so the other hears
    OutOfStep,   // the digests differed, here or there
    Invalid,     // the other side sent something that is not a valid packet, or does not fit the match
    Silent,      // nothing heard for kPeerSilenceMs
};

struct PeerInput {
    bool in = false;
    ReplayFrame frame;
};

struct PeerRan {
    int save = 0;              // the save made just before the frame
    bool guessed = false;      // it ran on a guess of the other side's input
    uint16_t otherHeld = 0;    // the other side's held keys it ran with
    ReplayFrame read;          // what the step read, for the recording
    uint64_t digest = 0;       // every kPeerDigestEvery frames, after it
};

struct PeerDigest {
    uint32_t frame = 0;
    uint64_t digest = 0;
};

// What the doors of the game answer while this peer steps a frame.
struct PeerDoors {
    Uint32 clock = 0;
    const ReplayFrame* first = nullptr;   // the host's input
    const ReplayFrame* second = nullptr;  // the joiner's
    bool secondOnlyInPlay = true;         // the joiner's events count only in play: the host's menus run the match
    size_t next = 0;
    uint16_t held = 0;
    Uint8 keys[SDLK_LAST] = {};
    ReplayFrame guess;  // the other side's guessed input, when it is guessed
};

struct NetPeer {
    PeerSetup setup;
    GameSaves* saves = nullptr;
    uint32_t frame = 1;         // the next frame to run
    PeerInput local[kPeerRing];
    PeerInput remote[kPeerRing];
    uint32_t remoteNext = 1;    // the frame the other side's next input must be for
    uint32_t localLast = 0;     // the last frame this side has input for
    uint32_t theirAck = 0;      // the other side holds this side's input up to this frame
    PeerRan ran[kPeerRing];
    uint32_t wrongFrom = 0;     // the first frame that ran on a wrong guess; 0 when none did
    uint32_t confirmed = 0;     // every frame up to this one ran on real input, and is recorded
    uint32_t quitAt = 0;        // the frame after which the game chose "exit"; 0 if it has not
    uint32_t otherLeftAfter = 0;  // a goodbye said the other side ran up to this frame
    bool otherLeft = false;
    bool stopReading = false;   // this side is leaving: no more local input
    PeerDigest mine[kPeerDigestSlots];
    PeerDigest theirs[kPeerDigestSlots];
    PeerEnd end = PeerEnd::None;
    uint32_t endFrame = 0;      // the frame the match ended after (with OutOfStep: the frame whose digests differ)
    std::string endDetail;      // with Invalid: what the other side sent ("a digest for frame 7")
    std::string otherRecording; // with OutOfStep: where the other side recorded, if it said
    // The line.
    double lastHeardMs = 0;
    double lastSentMs = -1e9;
    uint32_t lastStampIn = 0;   // the newest stamp from the other side, and when it came
    double lastStampInAt = 0;
    RoundTrips trips;
    double ahead = 0;           // how many frames this side runs ahead of the other (smoothed)
    bool aheadKnown = false;
    uint32_t readFrame = 0;     // the frame whose start last read this side's input, and when
    double readAtMs = 0;
    PeerDoors doors;
    PeerStats stats;
};

// Starts a match at time nowMs: the game starts afresh from the match's seed
// with the clock at 0, exactly as on the other side and in a replay of the
// recording. The first `delay` frames have no input from anyone: nobody could
// send it in time.
void peerStart(NetPeer* peer, const PeerSetup& setup, unsigned seed, double nowMs);
void peerFinish(NetPeer* peer);

// What arrived over the line by nowMs. Ends the match on a bad packet, a
// goodbye that has been reached, a desync, or silence.
void peerReceive(NetPeer* peer, double nowMs);
// Whether this side should read its input now (for frame `frame + delay`).
bool peerWantsInput(const NetPeer* peer);
// This side's input for that frame: kept and sent, with every frame the other
// side has not confirmed yet.
void peerAddInput(NetPeer* peer, const ReplayFrame& input, double nowMs);
// Sends the unconfirmed input again when nothing has gone out for a while.
void peerKeepSending(NetPeer* peer, double nowMs);
// Goes back and steps again from the first frame run on a wrong guess; the
// frames stepped again play no sound. Returns how many frames it stepped.
int peerCorrect(NetPeer* peer);
// Whether the next frame may run now: not too many frames on guesses, the
// match not over or waiting to end.
bool peerMayRun(const NetPeer* peer);
// Before the next frame runs: a save, and the game's doors on its input
// (this side's real one, the other's real or guessed).
void peerOpenFrame(NetPeer* peer);
// After it ran: what it read, its digest, the frames now confirmed recorded
// and their digests sent.
void peerCloseFrame(NetPeer* peer);
// How many ms to add to this side's next frame so that the other side, which
// runs behind, catches up; 0 when level.
double peerSlowdownMs(NetPeer* peer);
// This side leaves: it reads no more input, runs (silently) every frame it has
// sent input for once the other side's is in (or stops at the frame where the
// game chose "exit"), and says goodbye once the other side holds all of it.
// True once the goodbye is sent, or when there is nobody to tell; false while
// it still waits (call again, with receiving in between).
bool peerLeave(NetPeer* peer, double nowMs);

// Steps the next frame with nothing drawn or heard (a test, a tool, a side
// that is leaving): peerOpenFrame, stepFrame, peerCloseFrame.
void peerStepUnseen(NetPeer* peer);

// The doors of the game while a peer's frame steps (net.h's netClock and the
// rest ask these): null when no match steps.
PeerDoors* peerDoorsOpen();
// Shuts the doors: the game reads its live input again.
void peerShutDoors();
