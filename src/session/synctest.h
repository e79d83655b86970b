// The determinism check that rollback network play relies on, run over a
// whole session: before each frame the game is saved; after it, the save is
// restored and the frame stepped again from the same input, and the two
// states must have the same digest. Every 30 frames the game also goes back
// to the save of 8 frames earlier and steps again to the present, which must
// end where it ended the first time, path slots and all.
#pragma once

#include <cstdint>

#include "app.h"

struct SyncTest;

SyncTest* syncTestStart(App* app);
// Around each frame the game runs as usual (runFrame).
void syncTestBeforeFrame(SyncTest* t);
void syncTestAfterFrame(SyncTest* t);
// The state was changed from outside the game between two frames (a tool
// setting it up): the frames before cannot be stepped again into it.
void syncTestStateSetFromOutside(SyncTest* t);
uint32_t syncTestFrames(const SyncTest* t);
uint32_t syncTestMismatches(const SyncTest* t);
// Says on standard error where the first mismatch was; frees the check.
void syncTestFinish(SyncTest* t);
