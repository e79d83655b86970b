#include "aStarLibrary.h"

#include <cstring>

namespace {
// Zero-filled at load (5.4 MB that take no room in the executable file); the
// one number that does not start at zero is set before main.
PathTables ownTables;
[[maybe_unused]] const bool ownTablesStarted = (ownTables.onClosedList = kFirstClosedMarker, true);
}  // namespace

PathTables* pathTables = &ownTables;
void (*pathBankWillChange)(int slot) = nullptr;

uint64_t pathBankChecksum(const int* bank) {
    uint64_t sum = 0xcbf29ce484222325ULL;
    for (int i = 0; i < kPathBankPairs * 2; ++i) sum = (sum ^ static_cast<uint32_t>(bank[i])) * 0x100000001b3ULL;
    return sum;
}

void resetPathTables(PathTables* tables) {
    std::memset(tables, 0, sizeof(*tables));
    tables->onClosedList = kFirstClosedMarker;
}

namespace {

constexpr int kWall = 1;
constexpr int kCellPx = 32;  // pixels per map cell
constexpr int kMarkerLimit = 1000000;

inline bool validSlot(int id) { return id >= 0 && id < kPathSlots; }

inline bool onMap(int x, int y) { return x >= 0 && x < kMapWidth && y >= 0 && y < kMapHeight; }

inline int absInt(int v) { return v < 0 ? -v : v; }

// Heap position of each open item, kept in step with openList so an improved
// item is found at once instead of by scanning the heap.
int heapPos[kMapWidth * kMapHeight + 2];
int openItem[kMapWidth][kMapHeight];  // item id of each open cell

inline void swapEntries(int a, int b) {
    const int t = openList[a];
    openList[a] = openList[b];
    openList[b] = t;
    heapPos[openList[a]] = a;
    heapPos[t] = b;
}

// Takes the top item off the heap and restores the heap below it. Ties move
// down, and toward the second child.
inline void popTop(int& count) {
    openList[1] = openList[count];
    heapPos[openList[1]] = 1;
    --count;
    int u = 1;
    for (;;) {
        int v = u;
        const int c1 = 2 * u;
        if (c1 + 1 <= count) {
            if (Fcost[openList[u]] >= Fcost[openList[c1]]) v = c1;
            if (Fcost[openList[v]] >= Fcost[openList[c1 + 1]]) v = c1 + 1;
        } else if (c1 <= count) {
            if (Fcost[openList[u]] >= Fcost[openList[c1]]) v = c1;
        }
        if (v == u) return;
        swapEntries(u, v);
        u = v;
    }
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
    PathTables& t = *pathTables;
    if (t.onClosedList > kMarkerLimit) {
        std::memset(t.whichList, 0, sizeof(t.whichList));
        t.onClosedList = kFirstClosedMarker;
    }
    t.onClosedList += 2;
    const int closed = t.onClosedList;
    const int open = t.onClosedList - 1;

    pathLength[id] = 0;
    pathLocation[id] = 0;
    Gcost[startCellX][startCellY] = 0;

    int count = 1;
    int lastId = 0;
    openList[1] = 1;
    openX[1] = startCellX;
    openY[1] = startCellY;

    for (;;) {
        const int top = openList[1];
        const int px = openX[top];
        const int py = openY[top];
        whichList[px][py] = closed;
        popTop(count);
        const int parentG = Gcost[px][py];

        for (int b = py - 1; b <= py + 1; ++b) {
            if (b < 0 || b >= kMapHeight) continue;
            for (int a = px - 1; a <= px + 1; ++a) {
                if (a < 0 || a >= kMapWidth) continue;
                if (whichList[a][b] == closed) continue;
                const int walk = walkability[a][b];
                if (walk == kWall) continue;
                const bool diagonal = a != px && b != py;
                // No cutting past the corner of a wall.
                if (diagonal && (walkability[a][py] == kWall || walkability[px][b] == kWall)) continue;
                const int base = diagonal ? 14 : 10;
                const int g = parentG + (walk == 0 ? base : base * walk);

                if (whichList[a][b] != open) {
                    ++lastId;
                    int m = ++count;
                    openList[m] = lastId;
                    heapPos[lastId] = m;
                    openX[lastId] = a;
                    openY[lastId] = b;
                    Gcost[a][b] = g;
                    const int h = 10 * (absInt(a - targetCellX) + absInt(b - targetCellY));
                    Hcost[lastId] = h;
                    const int f = g + h;
                    Fcost[lastId] = f;
                    parentX[a][b] = px;
                    parentY[a][b] = py;
                    // A new item climbs past equal costs.
                    while (m != 1 && f <= Fcost[openList[m / 2]]) {
                        swapEntries(m, m / 2);
                        m /= 2;
                    }
                    whichList[a][b] = open;
                    openItem[a][b] = lastId;
                } else if (g < Gcost[a][b]) {
                    parentX[a][b] = px;
                    parentY[a][b] = py;
                    Gcost[a][b] = g;
                    // The open cell's item is the one heap entry at (a, b).
                    const int item = openItem[a][b];
                    int m = heapPos[item];
                    const int f = g + Hcost[item];
                    Fcost[item] = f;
                    // An improved item climbs only past strictly larger costs.
                    while (m != 1 && f < Fcost[openList[m / 2]]) {
                        swapEntries(m, m / 2);
                        m /= 2;
                    }
                }
            }
        }

        if (whichList[targetCellX][targetCellY] == open) break;
        if (count == 0) return kPathNonexistent;
    }

    // Count the steps back from the target; the chain always ends at the start
    // within one step per map cell.
    int length = 0;
    for (int x = targetCellX, y = targetCellY; x != startCellX || y != startCellY;) {
        const int nx = parentX[x][y];
        y = parentY[x][y];
        x = nx;
        if (++length > kMapWidth * kMapHeight) return kPathNonexistent;
    }
    pathLength[id] = length;

    if (length > kPathBankPairs) {
        xPath[id] = startingX;
        yPath[id] = startingY;
        return kPathNonexistent;
    }

    if (pathBankWillChange) pathBankWillChange(id);
    int* bank = t.pathBank[id];
    int x = targetCellX;
    int y = targetCellY;
    for (int step = length - 1; step >= 0; --step) {
        bank[2 * step] = x;
        bank[2 * step + 1] = y;
        const int nx = parentX[x][y];
        y = parentY[x][y];
        x = nx;
    }

    t.bankSums[id] = pathBankChecksum(bank);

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
