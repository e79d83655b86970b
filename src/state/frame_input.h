// What one frame of the game reads from outside it, and the doors through
// which a step reads it.
//
// A frame's rules depend on nothing but the game state and this input: every
// reading of the game clock the frame makes, the events it handles and the
// held state of the twelve bound keys when it polls them. Recordings store
// it frame by frame and network packets carry it.
//
// A step reads its input live (from SDL, a recording being played, or a
// network match), and a copy of what it read is kept, so the same frame can
// be stepped again from it: while a step runs from a given input, every door
// answers from that input alone.
#pragma once

#include <cstdint>
#include <vector>

// One handled event, stored generically. The meaning of the fields follows the
// SDL 1.2 event type:
//   SDL_KEYDOWN, SDL_KEYUP          value = key code
//   SDL_QUIT                        nothing
//   SDL_ACTIVEEVENT                 value = gain, index = state bits
//   SDL_JOYAXISMOTION               which = pad, index = axis, value = position
//   SDL_JOYBALLMOTION               which, index = ball, value = x, value2 = y motion
//   SDL_JOYHATMOTION                which, index = hat, value = hat bits
//   SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP  which, index = button
struct FrameEvent {
    uint8_t type = 0;
    uint8_t which = 0;
    uint8_t index = 0;
    int32_t value = 0;
    int32_t value2 = 0;
    bool operator==(const FrameEvent& o) const {
        return type == o.type && which == o.which && index == o.index && value == o.value &&
               value2 == o.value2;
    }
};

struct FrameInput {
    std::vector<uint32_t> ticks;     // every reading of the game clock, in order
    std::vector<FrameEvent> events;  // every event handled, in order
    bool heldRead = false;           // whether the frame polled the held keys
    uint16_t held = 0;               // then: bit i set when keybind[i] was down
    void clear() {
        ticks.clear();
        events.clear();
        heldRead = false;
        held = 0;
    }
};

// ---- around a step ----

// Starts a step: from `input` when given, else live (and captured).
void beginStepInput(const FrameInput* input);
void endStepInput();
// What the last live step read (its readings, events and held keys).
const FrameInput& capturedStepInput();
// The last clock reading the current (or last) step made.
uint32_t lastStepReading();
// Whether a step run from a given input asked for more than the input holds
// (then it was not the frame that made the input); cleared by beginStepInput.
bool stepInputRanOut();

// ---- the doors, for the units that read input ----

enum class ScriptAnswer { Live, Given, Exhausted };
// A clock reading from the given input; Live when the step reads live.
ScriptAnswer scriptedFrameTick(uint32_t* tick);
ScriptAnswer scriptedFrameEvent(FrameEvent* event);
// True (with the bits) when the step runs from a given input.
bool scriptedFrameHeld(uint16_t* bits);
// What a live step read, kept for running it again.
void captureFrameTick(uint32_t tick);
void captureFrameEvent(const FrameEvent& event);
void captureFrameHeld(uint16_t bits);
