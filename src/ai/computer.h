// Computer players: a computer may hold either seat, as a rival (plays to win
// for itself) or as a partner (plays on the other player's side), at one of four
// skills. Each frame it reads the game as a person sees it on screen and
// holds directions and the attack button as a person's pad would; its input
// goes through the same door as the pads (queueFrontEvent), so the rules
// cannot tell it from a person, and a recording of its match plays back
// without it.
#pragma once

#include <cstdint>
#include <string>

#include "app.h"

enum class ComputerRole { Rival, Partner };
enum class ComputerSkill { Novice, Easy, Normal, Hard };

struct ComputerSeat {
    bool on = false;
    ComputerRole role = ComputerRole::Rival;
    ComputerSkill skill = ComputerSkill::Normal;
};

// What a pad holds: the four directions and the attack button.
struct PadInput {
    bool up = false;
    bool right = false;
    bool down = false;
    bool left = false;
    bool attack = false;
    bool operator==(const PadInput& o) const {
        return up == o.up && right == o.right && down == o.down && left == o.left && attack == o.attack;
    }
    bool operator!=(const PadInput& o) const { return !(*this == o); }
};

// ---- names, for the command line and the menu ----

bool parseComputerRole(const std::string& word, ComputerRole* role);
bool parseComputerSkill(const std::string& word, ComputerSkill* skill);
const char* computerRoleName(ComputerRole role);
const char* computerSkillName(ComputerSkill skill);
// The menu's footer line: who plays when a computer holds a seat, for
// example "player 2: the computer, partner, hard"; empty with two people.
std::string computerFooterLine(const ComputerSeat seats[2]);
// Where that line starts so that it sits centred under the menu, as the
// line about keys.ini does (about 10 pixels a letter at its size).
int computerFooterX(const std::string& line);

// ---- the players ----

// Seats the computer from now on (seats[0] is player 1's), its generator
// seeded from the match seed; also tells the pads which seats are its own.
void computerStart(const ComputerSeat seats[2], uint32_t matchSeed);
void computerStop();
bool computerPlaying();
const ComputerSeat* computerSeatsInUse();  // two entries

// One frame of thought, after the frame's grids are rebuilt and before its
// input is handled: in play, queues the pad events that change what each
// computer holds. Reads the state, never writes it.
void computerFrame(const App* app);

// ---- one seat's mind (for tests and the benchmark) ----

struct ComputerMind;
// A mind for seat 1 or 2; null when seat is not 1 or 2. Lives until the
// next computerStart or computerStop.
ComputerMind* computerMind(int seat);
// What the seat's computer holds after thinking about this frame.
PadInput computerThink(ComputerMind* mind, const App* app);
