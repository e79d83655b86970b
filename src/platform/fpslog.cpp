/*
 * Appends frame rates and first-screen times to a text file while the game runs. A null file
 * pointer means logging is off, and the frame calls then return at once. Rates are measured over
 * windows that each begin at the frame that ended the last one.
 */
#include "platform/fpslog.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr double kWindowMs = 1000.0;
}

bool fpsLogOpen(FpsLog* log, const char* path) {
    *log = FpsLog{};
    if (!path || !*path) return false;
    log->file = fopen(path, "a");
    if (!log->file) {
        fprintf(stderr, "vexhollow: cannot open the frame-rate log %s; not logging.\n", path);
        return false;
    }
    return true;
}

void fpsLogFromEnvironment(FpsLog* log) { fpsLogOpen(log, getenv("VEXHOLLOW_FPS_LOG")); }

void fpsLogFrame(FpsLog* log, double nowMs, const char* screen) {
    if (!log->file) return;
    if (log->windowStartMs < 0) {
        // The first frame only starts the clock: start-up is not a frame rate.
        log->windowStartMs = nowMs;
        return;
    }
    ++log->frames;
    const double elapsed = nowMs - log->windowStartMs;
    if (elapsed < kWindowMs) return;
    // Dividing by the real elapsed time keeps the rate right when a window overruns: one frame
    // after 1500 ms logs 0.7, not 1.0.
    fprintf(log->file, "fps %.1f frames %d ms %.1f screen %s\n", log->frames * 1000.0 / elapsed,
            log->frames, elapsed, screen);
    fflush(log->file);  // read while the game runs
    log->windowStartMs = nowMs;
    log->frames = 0;
}

void fpsLogShown(FpsLog* log, double mainMs, double nowMs, const char* screen) {
    if (!log->file) return;
    // The order here fixes each screen's index in shown.
    static const char* const kScreens[] = {"menu", "paused", "playing", "credits"};
    // Taken before the loop marks anything, so the main line is written once, ahead of the first
    // screen's.
    bool anyShown = false;
    for (bool s : log->shown) anyShown = anyShown || s;
    for (int i = 0; i < 4; ++i) {
        if (strcmp(screen, kScreens[i]) != 0 || log->shown[i]) continue;
        if (!anyShown) fprintf(log->file, "main at %.3f\n", mainMs);
        fprintf(log->file, "first %s at %.3f\n", screen, nowMs);
        fflush(log->file);
        log->shown[i] = true;
    }
}

void fpsLogClose(FpsLog* log) {
    if (log->file) fclose(log->file);
    *log = FpsLog{};
}
