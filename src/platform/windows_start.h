// Windows only: what the C runtime and SDL's own start-up would otherwise do
// before the game's entry function runs, and the message box after a failed
// start. The game is a window program; started from a console, it writes to
// that console.
#pragma once

#ifdef _WIN32
// Connects standard output and error to the console the game was started
// from (when they lead nowhere), reads the command line as UTF-8, runs game
// and returns its status. A start that ends with status 1 (returned or by
// exit()) also shows a message box, unless its error lines reached a console
// or a file, the game runs --headless, or VEXHOLLOW_NO_MESSAGE_BOX is set (tests).
int runOnWindows(int (*game)(int argc, char** argv));
#endif
