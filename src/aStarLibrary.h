// Grid A* path finder over the 32 x 24 arena, with numbered path slots.
#pragma once

constexpr int kMapWidth = 32;
constexpr int kMapHeight = 24;
constexpr int kPathSlots = 3001;
constexpr int kPathBankPairs = 224;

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
