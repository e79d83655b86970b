// Recording a session into a replay file and playing one back.
//
// The game reaches the world through three doors, and a session stands
// between each of them and the game: the seed (appInit asks replaySeed), the
// game clock (gameTicks asks replayClock) and the input (bindKeyboard asks
// pollGameEvent and gameKeyState). Recording passes the live answers through
// and writes them down; playback answers from the file. runFrame ends every
// frame with replayEndFrame. With no session the doors pass straight through.
//
// The file format is in replay_format.h.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <string>

#include "session/replay_format.h"

// ---- the doors ----

unsigned replaySeed(unsigned live);
Uint32 replayClock(Uint32 live);
// In place of SDL_PollEvent: the next event for the frame to handle, or 0.
// Live events for which dropLive answers true are dropped before they are
// recorded (playback ignores it: what was recorded is what the game handled).
int pollGameEvent(SDL_Event* event, bool (*dropLive)(const SDL_Event&) = nullptr);
// Puts an event in front of the next frame's live events: the computer
// players' input (src/ai/), handled, recorded and sent like any pad's. A
// playback drops them: the file already holds what the computer did.
void queueFrontEvent(const SDL_Event& event);
// In place of SDL_GetKeyState.
const Uint8* gameKeyState(int* count);
void replayEndFrame();
// Where the doors read live input when not playing back: SDL by default, a
// network match while one runs (null puts SDL back).
void replayLiveInput(int (*poll)(SDL_Event*), const Uint8* (*keys)(int*));

// ---- recording ----

// Starts recording into path. When the file cannot be made it says so on
// standard error and returns false; the game then plays on unrecorded, as it
// does when a later write fails.
bool replayRecordStart(const char* path);
bool replayRecording();
// In a network match the game may step a frame more than once (correcting a
// guess of the other player's input), so the doors record nothing: the match
// hands over each frame's input once it is final, in order.
void replayRecordByHand(bool on);
void replayRecordFrame(const ReplayFrame& frame);

// ---- playback ----

// Checks the whole file, then gets ready to play it. On a file that is not a
// replay returns false with *error saying why in one line.
bool replayPlayStart(const char* path, std::string* error);
bool replayPlaying();
// Puts the recorded key bindings into keybind (playback reads no keys.ini).
void replayApplyBindings();
// Sets the gamepads up as they were when recording (how many, and each one's
// Start button), whatever pads this machine has: after gamepadInit.
void replayApplyGamepads();
// Whether playback has run out of frames, or the viewer asked to stop
// (Escape or closing the window; every other live input is ignored).
bool replayPlaybackOver();
// Frames played so far.
uint32_t replayFramesPlayed();

// Ends the session, given the digest of the final game state: a recording
// keeps it in its end record and is closed; a playback compares it with the
// recorded one and says on standard error when they differ, when the file
// ended early, or when the game asked for other input than was recorded.
// Returns false when the playback did not reproduce the recording.
bool replayFinish(uint64_t finalDigest);

// Drops any session without writing more, back to passing straight through.
void replayReset();

// ---- files ----

struct ReplayFileInfo {
    ReplayHeader header;
    uint32_t frames = 0;     // whole frames in the file
    bool complete = false;   // it ends with its end record
    uint64_t finalDigest = 0;  // then: the digest the recording ended with
    std::string error;       // when not a replay: why, in one line
};
// Reads a replay file through, in bounded chunks; false when it is not one.
// A file cut off after its first frame is valid, with complete false.
bool checkReplayFile(const char* path, ReplayFileInfo* info);

// Debug aid for comparing runs: with VEXHOLLOW_SAVE_FRAMES=12,340,... in the
// environment, the screen is saved as frame-<n>.bmp (in VEXHOLLOW_SAVE_DIR, or
// the working directory) after those frames.
void saveScreenIfAsked(SDL_Surface* screen, uint32_t frame);
