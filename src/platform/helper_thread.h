// Start-up work shared between the main thread and one helper thread: the
// rotated sheets unpacked, the sprites' pictures, the first arena picture and
// the sound effects decoded while the menu shows.
#pragma once

// One piece of work. It may only touch what it was given and decode into it;
// whoever queued it publishes the result after helperWorkFinish.
using HelperJob = void (*)(void* data);

// Main thread only. Queues a piece and returns its ticket; the helper thread
// (started by the first piece, at the program's own priority) takes pieces in
// the order queued. When the queue is full the piece is done at once, here
// (ticket -1).
int helperWorkAdd(HelperJob job, void* data);

// Main thread only. Sees every piece up to ticket `through` done: runs on
// the calling thread those the helper has not taken yet, then waits only for
// the ones the helper has in hand (one small piece), so a busy machine never
// holds the caller back for long. Returns at once when they are done.
void helperWorkFinish(int through);
