// Test aid: with VEXHOLLOW_INPUT_SCRIPT=FILE in the environment, the game is
// played by a script of lines such as
//
//   30 down left alt
//   75 up left alt
//   120 quit        (closes the window)
//   120 crash       (the process dies at once, as a machine that fails)
//
// Frame numbers count the turns of the main loop. Key names are those of
// keys.ini. Without the variable nothing happens.
#pragma once

// One turn of the main loop: types the keys whose turn has come into SDL
// (its event queue and its held-key table), as a person would.
void inputScriptFeed();
