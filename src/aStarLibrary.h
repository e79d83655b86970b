// Grid A* path finder over the 32 x 24 arena, with numbered path slots.
#pragma once

#include <climits>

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

extern int walkability[kMapWidth][kMapHeight];
extern int whichList[kMapWidth + 1][kMapHeight + 1];
extern int onClosedList;
extern int Gcost[kMapWidth + 1][kMapHeight + 1];
extern int parentX[kMapWidth + 1][kMapHeight + 1];
extern int parentY[kMapWidth + 1][kMapHeight + 1];
extern int openList[kMapWidth * kMapHeight + 2];
extern int openX[kMapWidth * kMapHeight + 2];
extern int openY[kMapWidth * kMapHeight + 2];
extern int Fcost[kMapWidth * kMapHeight + 2];
extern int Hcost[kMapWidth * kMapHeight + 2];
extern int pathStatus[kPathSlots];
extern int pathLength[kPathSlots];
extern int pathLocation[kPathSlots];
extern int xPath[kPathSlots];
extern int yPath[kPathSlots];
extern int pathBank[kPathSlots][kPathBankPairs * 2];

int FindPath(int pathfinderID, int startingX, int startingY, int targetX, int targetY);
int ReadPath(int pathfinderID, int currentX, int currentY, int pixelsPerFrame);
