#include "aStarLibrary.h"

#include <cstring>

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

namespace {

constexpr int kWall = 1;
constexpr int kCellPx = 32;  // pixels per map cell
constexpr int kMarkerLimit = 1000000;

inline bool validSlot(int id) { return id >= 0 && id < kPathSlots; }

inline bool onMap(int x, int y) { return x >= 0 && x < kMapWidth && y >= 0 && y < kMapHeight; }

inline int absInt(int v) { return v < 0 ? -v : v; }

// The search works on padded copies of the grids: one border cell around the
// map, marked as wall, so a neighbour off the map is skipped by the same test
// as a wall (both are simply not entered) and no bounds checks are needed.
// Cells are numbered column by column, as the grids are indexed [x][y].
constexpr int kStride = kMapHeight + 2;                  // rows -1 .. 24
constexpr int kPaddedCells = (kMapWidth + 2) * kStride;  // columns -1 .. 32
constexpr int kItems = kMapWidth * kMapHeight + 2;

inline int cellAt(int x, int y) { return (x + 1) * kStride + (y + 1); }
inline int cellX(int c) { return c / kStride - 1; }
inline int cellY(int c) { return c % kStride - 1; }

int walk[kPaddedCells];    // walkability, with the border as wall
int marker[kPaddedCells];  // list markers, as whichList
int g[kPaddedCells];       // as Gcost
int parentOf[kPaddedCells];
int itemOf[kPaddedCells];  // open item id of each open cell

int itemCell[kItems];  // cell of each open item id
int heapF[kItems];     // Fcost of the item at each heap position (openList)
int heapPos[kItems];   // heap position of each open item id

void copyWalkability() {
    static bool bordered = false;
    if (!bordered) {
        for (int& w : walk) w = kWall;
        bordered = true;
    }
    for (int x = 0; x < kMapWidth; ++x) std::memcpy(&walk[cellAt(x, 0)], walkability[x], sizeof(walkability[x]));
}

inline void placeEntry(int m, int item, int f) {
    openList[m] = item;
    heapF[m] = f;
    heapPos[item] = m;
}

// Bubbles the entry at m up. A new item climbs past equal costs (orTies);
// an improved one only past strictly larger ones.
inline void bubbleUp(int m, bool orTies) {
    const int item = openList[m];
    const int f = heapF[m];
    while (m != 1 && (orTies ? f <= heapF[m / 2] : f < heapF[m / 2])) {
        placeEntry(m, openList[m / 2], heapF[m / 2]);
        m /= 2;
    }
    placeEntry(m, item, f);
}

// Takes the top item off the heap and restores the heap below it. Ties move
// down, and toward the second child.
inline void popTop(int& count) {
    const int item = openList[count];
    const int f = heapF[count];
    --count;
    int u = 1;
    for (;;) {
        int v = u;
        int fv = f;
        const int c1 = 2 * u;
        if (c1 + 1 <= count) {
            if (fv >= heapF[c1]) v = c1, fv = heapF[c1];
            if (fv >= heapF[c1 + 1]) v = c1 + 1;
        } else if (c1 <= count) {
            if (fv >= heapF[c1]) v = c1;
        }
        if (v == u) break;
        placeEntry(u, openList[v], heapF[v]);
        u = v;
    }
    placeEntry(u, item, f);
}

// The globals describe the last search as before: markers and costs of every
// cell it touched (the start and each opened cell), parents of the opened ones.
void publishCell(int c, bool withParent) {
    const int x = cellX(c), y = cellY(c);
    whichList[x][y] = marker[c];
    Gcost[x][y] = g[c];
    if (!withParent) return;
    parentX[x][y] = cellX(parentOf[c]);
    parentY[x][y] = cellY(parentOf[c]);
}

}  // namespace

int FindPath(int id, int startingX, int startingY, int targetX, int targetY) {
    if (!validSlot(id)) return kPathNonexistent;
    const int startCellX = startingX / kCellPx;
    const int startCellY = startingY / kCellPx;
    const int targetCellX = targetX / kCellPx;
    const int targetCellY = targetY / kCellPx;

    if (startCellX == targetCellX && startCellY == targetCellY)
        return pathLocation[id] > 0 ? kPathFound : kPathNonexistent;

    // Positions off the map cannot be searched from or to; answer as for a
    // target inside a wall instead of indexing outside the grids.
    if (!onMap(startCellX, startCellY) || !onMap(targetCellX, targetCellY) ||
        walkability[targetCellX][targetCellY] == kWall) {
        xPath[id] = startingX;
        yPath[id] = startingY;
        return kPathNonexistent;
    }

    // Each search gets fresh markers, so old ones never need clearing until
    // the counter runs high.
    if (onClosedList > kMarkerLimit) {
        std::memset(whichList, 0, sizeof(whichList));
        std::memset(marker, 0, sizeof(marker));
        onClosedList = 10;
    }
    onClosedList += 2;
    const int closed = onClosedList;
    const int open = onClosedList - 1;

    pathLength[id] = 0;
    pathLocation[id] = 0;
    copyWalkability();
    const int startCell = cellAt(startCellX, startCellY);
    const int targetCell = cellAt(targetCellX, targetCellY);
    g[startCell] = 0;
    parentOf[startCell] = startCell;  // never read: the walk back stops here

    int count = 1;
    int lastId = 0;
    itemCell[1] = startCell;
    openX[1] = startCellX;
    openY[1] = startCellY;
    placeEntry(1, 1, 0);

    // Neighbours in the order the ties depend on: rows outer, columns inner.
    constexpr int kAround[8] = {-kStride - 1, -1, kStride - 1, -kStride, kStride, -kStride + 1, 1, kStride + 1};
    constexpr bool kDiagonal[8] = {true, false, true, false, false, true, false, true};
    // For a diagonal neighbour (a, b): the offsets of (a, py) and of (px, b).
    constexpr int kSideways[8] = {-kStride, 0, kStride, 0, 0, -kStride, 0, kStride};
    constexpr int kUpDown[8] = {-1, 0, -1, 0, 0, 1, 0, 1};
    int result = kPathFound;
    for (;;) {
        const int parent = itemCell[openList[1]];
        marker[parent] = closed;
        popTop(count);
        const int parentG = g[parent];

        for (int n = 0; n < 8; ++n) {
            const int c = parent + kAround[n];
            if (marker[c] == closed) continue;
            const int w = walk[c];
            if (w == kWall) continue;
            int base = 10;
            if (kDiagonal[n]) {
                // No cutting past the corner of a wall: (a, py) and (px, b).
                if (walk[parent + kSideways[n]] == kWall || walk[parent + kUpDown[n]] == kWall) continue;
                base = 14;
            }
            const int cost = parentG + (w == 0 ? base : base * w);

            if (marker[c] != open) {
                const int item = ++lastId;
                const int m = ++count;
                const int a = cellX(c), b = cellY(c);
                itemCell[item] = c;
                openX[item] = a;
                openY[item] = b;
                g[c] = cost;
                const int h = 10 * (absInt(a - targetCellX) + absInt(b - targetCellY));
                Hcost[item] = h;
                Fcost[item] = cost + h;
                parentOf[c] = parent;
                openList[m] = item;
                heapF[m] = cost + h;
                bubbleUp(m, true);
                marker[c] = open;
                itemOf[c] = item;
            } else if (cost < g[c]) {
                parentOf[c] = parent;
                g[c] = cost;
                // The open cell's item is the one heap entry at that cell.
                const int item = itemOf[c];
                const int m = heapPos[item];
                Fcost[item] = cost + Hcost[item];
                heapF[m] = Fcost[item];
                bubbleUp(m, false);
            }
        }

        if (marker[targetCell] == open) break;
        if (count == 0) {
            result = kPathNonexistent;
            break;
        }
    }

    publishCell(startCell, false);
    for (int item = 1; item <= lastId; ++item) publishCell(itemCell[item], true);
    if (result != kPathFound) return result;

    // Count the steps back from the target; the chain always ends at the start
    // within one step per map cell.
    int length = 0;
    for (int c = targetCell; c != startCell; c = parentOf[c])
        if (++length > kMapWidth * kMapHeight) return kPathNonexistent;
    pathLength[id] = length;

    if (length > kPathBankPairs) {
        xPath[id] = startingX;
        yPath[id] = startingY;
        return kPathNonexistent;
    }

    int* bank = pathBank[id];
    int c = targetCell;
    for (int step = length - 1; step >= 0; --step) {
        bank[2 * step] = cellX(c);
        bank[2 * step + 1] = cellY(c);
        c = parentOf[c];
    }

    ReadPath(id, startingX, startingY, 1);
    return kPathFound;
}

int ReadPath(int id, int currentX, int currentY, int tolerance) {
    if (!validSlot(id)) return 0;
    if (pathStatus[id] != kPathFound) {
        xPath[id] = currentX;
        yPath[id] = currentY;
        return 0;
    }

    if (pathLocation[id] < pathLength[id]) {
        if (pathLocation[id] == 0 ||
            (absInt(currentX - xPath[id]) < tolerance && absInt(currentY - yPath[id]) < tolerance))
            ++pathLocation[id];
    }

    if (pathLocation[id] > pathLength[id]) {
        xPath[id] = 0;
        yPath[id] = 0;
        return 0;
    }

    // A step with nothing stored behind it (beyond the bank, or a slot marked
    // found without a path) ends the path: the walker stays put, no arrival.
    if (pathLocation[id] < 1 || pathLocation[id] > kPathBankPairs) {
        xPath[id] = currentX;
        yPath[id] = currentY;
        pathStatus[id] = kPathNotStarted;
        return 0;
    }

    const int pair = pathLocation[id] - 1;
    xPath[id] = pathBank[id][2 * pair] * kCellPx + kCellPx / 2;
    yPath[id] = pathBank[id][2 * pair + 1] * kCellPx + kCellPx / 2;

    if (pathLocation[id] == pathLength[id] && absInt(currentX - xPath[id]) < tolerance &&
        absInt(currentY - yPath[id]) < tolerance) {
        pathStatus[id] = kPathNotStarted;
        return 1;
    }
    return 0;
}
