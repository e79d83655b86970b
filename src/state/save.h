// Saving a game and going back to a save, and copying a game.
//
// A save keeps everything that decides the game's next frame: the rule fields
// of App, its random generator, the path finder's tables and slots, what the
// pads hold, the blood fallen, and what the frame shows of values the rules
// changed again. Pictures and sounds are shared, never saved: after a restore
// the arena picture is painted again from the blood of the restored state the
// next time it is drawn.
//
// Saves are cheap enough to make every frame. The path slots (5.4 MB) are not
// copied: a slot is kept aside, whole, the first time a search writes it
// after a save, and going back puts the kept slots back. So a game's saves
// form one line of history: restoring a save drops every save made after it.
#pragma once

#include "app.h"

struct GameSaves;

// Saves for one game, keeping the last `keep` saves (at most 64). Allocated
// once; close them when the game no longer needs them.
GameSaves* openSaves(App* game, int keep);
void closeSaves(GameSaves* saves);

// Saves the game's state now; returns the save's number (counting up from 1).
int saveGame(GameSaves* saves);
// Puts the game back as it was at save `number`; every later save is dropped.
// False (and nothing changed) when that save is no longer kept.
bool restoreGame(GameSaves* saves, int number);

// Puts every byte of the game's state back to zero, keeping its pictures and
// sheets (and which sheet each body is drawn with), with the path finder's
// markers where a fresh process has them: the record as start-up has it
// before its first game.
void clearGameState(App* app);

// Makes `to` a second game identical to `from`: its own state (the path
// finder's tables included) and its own arena picture, sharing the other
// pictures and the sheets. References inside the game (the zombies' targets,
// the winner, the bodies' sheets) point into `to`.
void copyGame(App* to, const App* from);
