#include "session/synctest.h"

#include <cstdio>

#include "session/digest.h"
#include "state/frame_input.h"
#include "state/save.h"
#include "vexhollow.h"

namespace {
constexpr int kBack = 8;          // how far the periodic check goes back
constexpr uint32_t kEvery = 30;  // frames between two such checks
constexpr int kKept = kBack + 2;

struct Frame {
    int save = 0;  // the save made just before the frame
    FrameInput input;
    uint64_t digest = 0;
};
}  // namespace

struct SyncTest {
    App* app = nullptr;
    GameSaves* saves = nullptr;
    Frame frames[kKept];
    uint32_t frame = 0;  // frames run
    uint32_t setFromOutside = 0;  // the last frame after which the state was set from outside
    uint32_t mismatches = 0;
    uint32_t firstMismatch = 0;
    const char* firstWhat = "";
};

namespace {
Frame& slot(SyncTest* t, uint32_t frame) { return t->frames[frame % kKept]; }

void mismatch(SyncTest* t, const char* what) {
    if (t->mismatches++ == 0) {
        t->firstMismatch = t->frame;
        t->firstWhat = what;
    }
}

// Steps the frame again from its input; false if it read more than it holds.
bool stepAgain(SyncTest* t, const Frame& f) {
    stepFrame(t->app, &f.input);
    return !stepInputRanOut();
}

// Back to the save before frame now - kBack + 1, and the frames since again.
void goBackAndReplay(SyncTest* t) {
    const uint32_t from = t->frame - kBack + 1;
    const uint64_t banks = pathBanksDigest(t->app);
    if (!restoreGame(t->saves, slot(t, from).save)) {
        mismatch(t, "the save of 8 frames before could not be restored");
        return;
    }
    bool sameInput = true;
    for (uint32_t f = from; f <= t->frame; ++f) sameInput = stepAgain(t, slot(t, f)) && sameInput;
    if (!sameInput) mismatch(t, "a frame stepped again asked for more input than it had");
    if (stateDigest(t->app) != slot(t, t->frame).digest) mismatch(t, "8 frames stepped again ended elsewhere");
    if (pathBanksDigest(t->app) != banks) mismatch(t, "8 frames stepped again left other path slots");
}
}  // namespace

SyncTest* syncTestStart(App* app) {
    SyncTest* t = new SyncTest;
    t->app = app;
    t->setFromOutside = 0;
    t->saves = openSaves(app, kKept);
    return t;
}

void syncTestBeforeFrame(SyncTest* t) { slot(t, t->frame + 1).save = saveGame(t->saves); }

void syncTestAfterFrame(SyncTest* t) {
    ++t->frame;
    Frame& f = slot(t, t->frame);
    f.input = capturedStepInput();
    f.digest = stateDigest(t->app);
    // Save, step, restore, step again: the same state.
    if (!restoreGame(t->saves, f.save)) {
        mismatch(t, "the frame's save could not be restored");
        return;
    }
    if (!stepAgain(t, f)) mismatch(t, "the frame stepped again asked for more input than it had");
    if (stateDigest(t->app) != f.digest) mismatch(t, "the frame stepped again from its save ended elsewhere");
    if (t->frame % kEvery == 0 && t->frame >= t->setFromOutside + kBack) goBackAndReplay(t);
}

void syncTestStateSetFromOutside(SyncTest* t) { t->setFromOutside = t->frame; }

uint32_t syncTestFrames(const SyncTest* t) { return t->frame; }

uint32_t syncTestMismatches(const SyncTest* t) { return t->mismatches; }

void syncTestFinish(SyncTest* t) {
    if (t->mismatches)
        fprintf(stderr, "vexhollow: synctest: first mismatch at frame %u: %s\n", t->firstMismatch, t->firstWhat);
    closeSaves(t->saves);
    delete t;
}
