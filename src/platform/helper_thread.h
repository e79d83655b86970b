// Start-up work done on helper threads while the menu shows (the rotated
// sheets, the sound effects, the first arena picture): what they share.
#pragma once

// Lowers the calling helper thread's priority, so that on a single core the
// thread that draws the menu goes first; with spare cores it changes nothing.
void giveWayToMainThread();
