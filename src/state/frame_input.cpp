#include "state/frame_input.h"

#include <cstddef>

namespace {
const FrameInput* script = nullptr;  // the input a step runs from, or null: live
size_t nextTick = 0;
size_t nextEvent = 0;
bool ranOut = false;
bool live = false;  // a live step is running: what it reads is kept
uint32_t lastReading = 0;
FrameInput captured;
}  // namespace

void beginStepInput(const FrameInput* input) {
    script = input;
    nextTick = nextEvent = 0;
    ranOut = false;
    live = !input;
    if (live) captured.clear();
}

void endStepInput() {
    script = nullptr;
    live = false;
}

const FrameInput& capturedStepInput() { return captured; }

uint32_t lastStepReading() { return lastReading; }

bool stepInputRanOut() { return ranOut; }

ScriptAnswer scriptedFrameTick(uint32_t* tick) {
    if (!script) return ScriptAnswer::Live;
    if (nextTick < script->ticks.size()) {
        lastReading = *tick = script->ticks[nextTick++];
        return ScriptAnswer::Given;
    }
    // Asked more often than the frame that made the input: not the same frame.
    ranOut = true;
    lastReading = *tick = script->ticks.empty() ? lastReading : script->ticks.back();
    return ScriptAnswer::Exhausted;
}

ScriptAnswer scriptedFrameEvent(FrameEvent* event) {
    if (!script) return ScriptAnswer::Live;
    if (nextEvent >= script->events.size()) return ScriptAnswer::Exhausted;
    *event = script->events[nextEvent++];
    return ScriptAnswer::Given;
}

bool scriptedFrameHeld(uint16_t* bits) {
    if (!script) return false;
    if (!script->heldRead) ranOut = true;
    *bits = script->held;
    return true;
}

void captureFrameTick(uint32_t tick) {
    lastReading = tick;
    if (live) captured.ticks.push_back(tick);
}

void captureFrameEvent(const FrameEvent& event) {
    if (live) captured.events.push_back(event);
}

void captureFrameHeld(uint16_t bits) {
    if (!live) return;
    captured.heldRead = true;
    captured.held = bits;
}
