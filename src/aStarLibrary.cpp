#include "aStarLibrary.h"

int walkability[kMapWidth][kMapHeight];
int whichList[kMapWidth + 1][kMapHeight + 1];
int onClosedList = 10;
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
int pathBank[kPathSlots][kPathBankPairs * 2];

int FindPath(int, int, int, int, int) { return kPathNonexistent; }
int ReadPath(int, int, int, int) { return 0; }
