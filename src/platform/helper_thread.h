// Start-up work shared between the main thread and one helper thread: the
// rotated sheets unpacked, the sprites' pictures, the first arena picture and
// the sound effects decoded while the menu shows.
#pragma once

// One piece of work. It may only touch what it was given and decode into it;
// whoever queued it publishes the result after helperWorkFinish.
using HelperJob = void (*)(void* data);

// Main thread only. Queues a piece; the helper thread (started by the first
// piece, at the program's own priority) takes pieces in the order queued.
void helperWorkAdd(HelperJob job, void* data);

// Main thread only. Runs every piece the helper has not taken yet on the
// calling thread, then waits for the one the helper has in hand (a small
// piece), so a busy machine never holds back the caller for long. Returns at
// once when nothing is queued.
void helperWorkFinish();
