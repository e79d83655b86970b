// Grid A* path finder over the 32 x 24 arena, with numbered path slots.
#pragma once

#include <climits>
#include <cstdint>

constexpr int kMapWidth = 32;
constexpr int kMapHeight = 24;
constexpr int kPathSlots = 3001;
constexpr int kPathBankPairs = 224;

// The dearest walkability a cell may have. No search chain is longer than one
// step per map cell after the first, and the dearest step is a diagonal (14 per
// unit of walkability); at this bound such a chain's cost plus the estimate to
// the target still fits in an int.
constexpr int kMaxWalkability =
    (INT_MAX - 10 * (kMapWidth - 1 + kMapHeight - 1)) / (14 * (kMapWidth * kMapHeight - 1));

constexpr int kPathNotStarted = 0;
constexpr int kPathFound = 1;
constexpr int kPathNonexistent = 2;

// Everything the path finder keeps between searches: the walkability grid
// (rebuilt every frame), the open/closed markers and search tables (a later
// search reads markers an earlier one left), and the numbered path slots. Each
// game has its own, inside its state.
struct PathTables {
    int walkability[kMapWidth][kMapHeight];
    int whichList[kMapWidth + 1][kMapHeight + 1];
    int onClosedList;
    int Gcost[kMapWidth + 1][kMapHeight + 1];
    int parentX[kMapWidth + 1][kMapHeight + 1];
    int parentY[kMapWidth + 1][kMapHeight + 1];
    int openList[kMapWidth * kMapHeight + 2];
    int openX[kMapWidth * kMapHeight + 2];
    int openY[kMapWidth * kMapHeight + 2];
    int Fcost[kMapWidth * kMapHeight + 2];
    int Hcost[kMapWidth * kMapHeight + 2];
    int pathStatus[kPathSlots];
    int pathLength[kPathSlots];
    int pathLocation[kPathSlots];
    int xPath[kPathSlots];
    int yPath[kPathSlots];
    // A checksum of each slot's whole bank, renewed by every search that
    // writes it, so a digest of the tables need not read 5.4 MB.
    uint64_t bankSums[kPathSlots];
    int pathBank[kPathSlots][kPathBankPairs * 2];
};
uint64_t pathBankChecksum(const int* bank);
constexpr int kFirstClosedMarker = 10;

// Puts tables in their starting state (no paths, markers from the start).
void resetPathTables(PathTables* tables);

// The tables FindPath and ReadPath work on: those of the game being played
// (bindGame points them at its state), or tables of their own before any game.
extern PathTables* pathTables;

// Called with the slot before a search writes into its bank, so that a saved
// game can get the slot back; null when nobody keeps saves.
extern void (*pathBankWillChange)(int slot);

// The path finder's arrays by their own names, as views of the bound tables:
// walkability[x][y] and pathStatus[id] read and write the game's own.
template <auto Table>
struct PathTableView {
    decltype(auto) operator[](int i) const { return (pathTables->*Table)[i]; }
};
inline constexpr PathTableView<&PathTables::walkability> walkability{};
inline constexpr PathTableView<&PathTables::whichList> whichList{};
inline constexpr PathTableView<&PathTables::Gcost> Gcost{};
inline constexpr PathTableView<&PathTables::parentX> parentX{};
inline constexpr PathTableView<&PathTables::parentY> parentY{};
inline constexpr PathTableView<&PathTables::openList> openList{};
inline constexpr PathTableView<&PathTables::openX> openX{};
inline constexpr PathTableView<&PathTables::openY> openY{};
inline constexpr PathTableView<&PathTables::Fcost> Fcost{};
inline constexpr PathTableView<&PathTables::Hcost> Hcost{};
inline constexpr PathTableView<&PathTables::pathStatus> pathStatus{};
inline constexpr PathTableView<&PathTables::pathLength> pathLength{};
inline constexpr PathTableView<&PathTables::pathLocation> pathLocation{};
inline constexpr PathTableView<&PathTables::xPath> xPath{};
inline constexpr PathTableView<&PathTables::yPath> yPath{};
inline constexpr PathTableView<&PathTables::pathBank> pathBank{};

int FindPath(int pathfinderID, int startingX, int startingY, int targetX, int targetY);
int ReadPath(int pathfinderID, int currentX, int currentY, int pixelsPerFrame);
