// Test aid: with VEXHOLLOW_INPUT_SCRIPT=FILE in the environment, the game is
// played by a script of lines such as
//
//   30 down left alt
//   75 up left alt
//   120 quit        (closes the window)
//   120 crash       (the process dies at once, as a machine that fails)
//
// Frame numbers count the turns of the main loop. A line "match" waits for
// the next network match to begin; the lines after it count the turns from
// that match's start. Key names are those of keys.ini. Without the variable
// nothing happens.
#pragma once

// One turn of the main loop: types the keys whose turn has come into SDL
// (its event queue and its held-key table), as a person would.
void inputScriptFeed();
// A network match began: a waiting "match" line may go on.
void inputScriptNewMatch();
