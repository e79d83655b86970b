// Mix log: with VEXHOLLOW_MIX_LOG=FILE in the environment, every sound effect
// the game plays is written to FILE with the mixer buffer it starts in, so a
// recording of the sound device's output (SDL's disk audio driver) can be lined
// up with the game's events and measured (tools/mix_meter).
//
// One line per effect, written from the audio thread once its first buffer is mixed:
//   <buffer> <fingerprint of that buffer> <bytes per buffer> <effect> <channel> <effect bytes>
// The channel is -1 for an effect the mixer dropped (all channels busy). Buffers
// count from the first one the mixer filled; the fingerprint lets a reader find
// where that is in the recording.
#pragma once

// After the audio device is open: starts logging when VEXHOLLOW_MIX_LOG names a file.
void mixLogFromEnvironment();
bool mixLogOn();

// Notes an effect just started on channel (or dropped: -1), lengthBytes long.
// Call it with the audio locked, together with the call that started the
// effect, so that no buffer is mixed in between.
void mixLogPlayed(const char* effect, int channel, int lengthBytes);
