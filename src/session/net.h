// Network play: two games, one match, over ENet.
//
// The host (player 1) and the joiner (player 2) run the same deterministic
// game. Before every frame each side reads its own keyboard and pads, turns
// what it read into its player's input (either side's keys work for the local
// player) and sends it for the frame `delay` frames ahead (0 to 2, from the
// round trip). Each side runs its frames without waiting for the other's
// input: it guesses it (the keys held last) and, when the real input turns
// out different, goes back and runs the frames since again before the next
// one is shown (net_peer.h). Frame n's clock reads the match's start plus
// 33 ms x n on both sides. The host chose the seed and the bindings at the
// start. While a frame steps, the session stands behind the replay doors
// (replaySeed, replayClock, pollGameEvent, gameKeyState) as a replay file
// does, and --record records each frame once it is final, on both sides.
//
// Every 30 frames the two sides compare the digests of their game states,
// on final frames only. A mismatch, the other player leaving (the host
// choosing "exit" included), going silent for 5 seconds or sending something
// that is not a valid packet ends the match: a line on standard error, a
// notice on the screen, and the game goes back to its main menu. Each match
// starts from a fresh game on both sides, so a host keeps listening after one
// ends and takes the next player who joins while it is at its main menu,
// until it quits.
//
// The packets are in net_protocol.h; the units behind this header are listed
// in README.md.
#pragma once

#include <SDL/SDL.h>

#include <string>
#include <vector>

#include "app.h"
#include "platform/options.h"

// Before the game starts up: the host starts listening, the joiner finds the
// host's address. On failure says why on standard error and returns false;
// the game then exits with status 1. A recording asked for waits for the
// match; without one each match is recorded anyway into a scratch file, so a
// desync can be written down.
bool netStart(const Options& options);
// Whether a network match runs now.
bool netActive();

// ---- what stands behind the replay doors (straight through with no session) ----

unsigned netSeed(unsigned live);
Uint32 netClock(Uint32 live);
int netPollEvent(SDL_Event* event);
const Uint8* netKeyState(int* count);

// ---- calls from the game's start-up and main loop ----

// After keys.ini is read: the local keys are kept for reading this keyboard
// and for playing alone; a match plays with the host's.
void netApplyBindings();
// After start-up, with the window open: the host waits for the other player
// to join, the joiner connects ("connecting to HOST:PORT..."), and the match
// begins. If this player gives up instead (Escape, closing the window) or
// joining fails, app->mode becomes kModeQuit (see netExitStatus).
void netAfterStartUp(App* app);
// When joining failed: the lines the joiner's screen showed, the reason
// first, then what to check.
std::vector<std::string> netJoinFailureLines();
// --find: searches the local network (at most 2 s), prints each host found
// on a line of its own and returns 0, or says none answered and returns 1.
int netFind();
// 1 when joining failed after the window opened (no host answers, turned
// away), which ends the game as a failed start does; otherwise 0.
int netExitStatus();
// Before each frame. Takes in what arrived (correcting guesses: frames run
// again, unseen and unheard), sends this side's input, waits if the frame may
// not run yet (saying so on the screen after half a second), and puts the
// doors on the frame's input.
// False when no frame should run now: the match just ended or this player
// closed the window. Between matches a host looks for the next player here.
// Also feeds a test's scripted input (VEXHOLLOW_INPUT_SCRIPT).
bool netBeginFrame(App* app);
// After each frame: what it read kept, final frames recorded and their
// digests exchanged, and the end of the match when the host chose "exit".
void netEndFrame(App* app);
// Milliseconds to add to this frame's pacing so that the other side, which
// runs behind, catches up (0 when level or out of a match).
double netSlowdownMs();
// Spends the rest of a frame's time: in a match listening to the line, so
// that what arrives is timed as it arrives and a guess it proves wrong is put
// right before the next frame; otherwise asleep.
void netIdle(double ms);
// The lines at the bottom of the menus, top first: why the last match ended;
// on the joiner in a match, that the host chooses; on a host between matches,
// that it waits for a player.
std::vector<std::string> netMenuNotices(const App* app);
// Draws them, over the menus.
void netDrawNotice(App* app);
// At exit: a goodbye to the other player; a recording made only for a desync is removed.
void netFinish();

// What the matches cost, for the benchmark. At the end of every match both
// sides print "frames N digest D" (N frames run in step, D the final state's
// digest) on standard output.
struct NetStats {
    uint32_t frames = 0;          // frames run for the first time in matches
    uint64_t bytesSent = 0;       // the game's inputs, as encoded
    uint64_t bytesReceived = 0;   // every valid packet received, as encoded
    uint64_t wireSent = 0;        // everything ENet sent: its headers, acknowledgements and resends too
    uint64_t wireReceived = 0;
    uint32_t datagramsSent = 0;
    int delay = 0;                // input delay in frames
    double roundTripMs = 0;       // median round trip over the match, from the games' own stamps
    double roundTripP95Ms = 0;    // 95 % of round trips were within this
    uint32_t corrections = 0;     // times a guess of the other side's input was corrected
    uint32_t framesCorrected = 0; // frames run again for those corrections
    int deepestCorrection = 0;    // the most frames one correction ran again
    double correctingMs = 0;      // time spent running frames again
    double correctingWorstMs = 0;
    uint32_t waits = 0;           // frames that had to wait for the other side's input
    double waitedMs = 0;          // time they waited
    double slowedMs = 0;          // time added to frames to let the other side catch up
    std::string endedWhy;         // what ended the last match, if one ended
    bool outOfStep = false;       // that match ended because the digests differed
};
NetStats netStats();
