// The path finder against the plain search it replaced, kept here word for
// word in behaviour: the open list's tie rules decide which of several equal
// paths is taken, so paths, lengths and statuses must come out the same on
// any grid, with walls, zombie cells and scent heat alike.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "aStarLibrary.h"

namespace reference {

// ---- the reference search: one binary heap keyed by F, searched linearly for
// an improved item, on grids of its own ------------------------------------------

constexpr int kW = kMapWidth, kH = kMapHeight;
// Marks each cell's state in the current search: equal to onClosedList means closed, one less
// means open, and anything else means not reached yet. Since the two markers move on with every
// search, the grid needs no clearing in between.
int whichList[kW + 1][kH + 1];
int onClosedList = 10;
// Gcost and the parents hold leftovers of earlier searches; they count only for cells whose marker
// belongs to the current one.
int Gcost[kW + 1][kH + 1];
int parentX[kW + 1][kH + 1], parentY[kW + 1][kH + 1];
// openList is a binary heap starting at index 1. It holds item numbers, and those index openX,
// openY, Fcost and Hcost.
int openList[kW * kH + 2], openX[kW * kH + 2], openY[kW * kH + 2];
int Fcost[kW * kH + 2], Hcost[kW * kH + 2];
int pathStatus[kPathSlots], pathLength[kPathSlots], pathLocation[kPathSlots];
int xPath[kPathSlots], yPath[kPathSlots];
// The steps as x, y cell pairs: step n, counted from 1, lies at 2 * (n - 1).
int pathBank[kPathSlots][kPathBankPairs * 2];

int absInt(int v) { return v < 0 ? -v : v; }

// Moves the waypoint along the slot's path by at most one step per call. It returns 1 only when
// the walker is near the last step, and resets the status then, so the next call no longer follows
// the path.
int ReadPath(int id, int cx, int cy, int tolerance) {
    if (pathStatus[id] != kPathFound) {
        xPath[id] = cx;
        yPath[id] = cy;
        return 0;
    }
    // Location 0 means the path has not begun, and the first step is taken wherever the walker is.
    // Later steps need it close to the current waypoint on both axes.
    if (pathLocation[id] < pathLength[id] &&
        (pathLocation[id] == 0 || (absInt(cx - xPath[id]) < tolerance && absInt(cy - yPath[id]) < tolerance)))
        ++pathLocation[id];
    if (pathLocation[id] > pathLength[id]) {
        xPath[id] = yPath[id] = 0;
        return 0;
    }
    // pathLength can be more than the bank holds, and a location of 0 would give pair -1. Either
    // way the path ends here, before the bank is read.
    if (pathLocation[id] < 1 || pathLocation[id] > kPathBankPairs) {
        xPath[id] = cx;
        yPath[id] = cy;
        pathStatus[id] = kPathNotStarted;
        return 0;
    }
    const int pair = pathLocation[id] - 1;
    // The centre of the cell: cell 3 gives 3 * 32 + 16 = 112.
    xPath[id] = pathBank[id][2 * pair] * 32 + 16;
    yPath[id] = pathBank[id][2 * pair + 1] * 32 + 16;
    if (pathLocation[id] == pathLength[id] && absInt(cx - xPath[id]) < tolerance &&
        absInt(cy - yPath[id]) < tolerance) {
        pathStatus[id] = kPathNotStarted;
        return 1;
    }
    return 0;
}

// Only the item numbers move; the costs and positions stay where they are.
void swapEntries(int a, int b) { std::swap(openList[a], openList[b]); }

// A* over the cost grid. On success it stores the steps in the slot's bank and lets ReadPath set
// the waypoint; the slot's status is never set here and is left to the caller.
int FindPath(int id, int sxPx, int syPx, int txPx, int tyPx) {
    // Division rounds toward zero, so pixels -31 to -1 still count as cell 0; -40 gives -1 and is
    // refused below.
    const int sx = sxPx / 32, sy = syPx / 32, tx = txPx / 32, ty = tyPx / 32;
    // Answered before anything in the slot is written, and before the wall check.
    if (sx == tx && sy == ty) return pathLocation[id] > 0 ? kPathFound : kPathNonexistent;
    // The range checks must stand before the walkability test, which would otherwise read outside
    // the grid.
    if (sx < 0 || sx >= kW || sy < 0 || sy >= kH || tx < 0 || tx >= kW || ty < 0 || ty >= kH ||
        walkability[tx][ty] == 1) {
        xPath[id] = sxPx;
        yPath[id] = syPx;
        return kPathNonexistent;
    }
    // The count restarts at 10, so old markers of 11 and 12 have to be wiped or cells would look
    // already visited.
    if (onClosedList > 1000000) {
        std::memset(whichList, 0, sizeof(whichList));
        onClosedList = 10;
    }
    // For example 10 becomes 12: open is 11 and closed is 12, both new to the grid.
    onClosedList += 2;
    const int closed = onClosedList, open = onClosedList - 1;
    pathLength[id] = 0;
    pathLocation[id] = 0;
    Gcost[sx][sy] = 0;
    // lastId starts at 0 although the start is item 1, so the first opened cell reuses item 1. By
    // then the start's position has been copied out.
    int count = 1, lastId = 0;
    openList[1] = 1;
    openX[1] = sx;
    openY[1] = sy;
    for (;;) {
        const int px = openX[openList[1]], py = openY[openList[1]];
        whichList[px][py] = closed;
        // The last entry takes the top's place and then sinks until neither child is as cheap.
        openList[1] = openList[count--];
        for (int u = 1;;) {
            int v = u;
            if (2 * u + 1 <= count) {
                // Both comparisons use >=, so an entry sinks even on a tie. If it and both its
                // children cost 60, the second child moves up. A strict comparison here would pick
                // other paths among equal ones.
                if (Fcost[openList[u]] >= Fcost[openList[2 * u]]) v = 2 * u;
                if (Fcost[openList[v]] >= Fcost[openList[2 * u + 1]]) v = 2 * u + 1;
            } else if (2 * u <= count) {
                if (Fcost[openList[u]] >= Fcost[openList[2 * u]]) v = 2 * u;
            }
            if (v == u) break;
            swapEntries(u, v);
            u = v;
        }
        // Rows outside, columns inside: this order decides which of several equal cells is opened
        // last, and so which path wins.
        for (int b = py - 1; b <= py + 1; ++b) {
            for (int a = px - 1; a <= px + 1; ++a) {
                if (a == -1 || a == kW || b == -1 || b == kH) continue;
                if (whichList[a][b] == closed) continue;
                if (walkability[a][b] == 1) continue;
                const bool diagonal = a != px && b != py;
                // A diagonal is barred when either cell beside it is a wall; costly cells there do
                // not bar it.
                if (diagonal && (walkability[a][py] == 1 || walkability[px][b] == 1)) continue;
                const int base = diagonal ? 14 : 10;
                // 0 stands for open ground with factor 1. A cell of 10 costs 100 straight and 140
                // diagonally.
                const int g = Gcost[px][py] + (walkability[a][b] == 0 ? base : base * walkability[a][b]);
                if (whichList[a][b] != open) {
                    int m = ++count;
                    openList[m] = ++lastId;
                    openX[lastId] = a;
                    openY[lastId] = b;
                    Gcost[a][b] = g;
                    // Counts straight steps only, so a diagonal is estimated at 20 though it costs
                    // 14. The estimate can be too high, and the path found need not be the
                    // cheapest.
                    Hcost[lastId] = 10 * (absInt(a - tx) + absInt(b - ty));
                    Fcost[lastId] = g + Hcost[lastId];
                    parentX[a][b] = px;
                    parentY[a][b] = py;
                    // Rises on a tie too, so of equal cells the newest comes off first.
                    while (m != 1 && Fcost[openList[m]] <= Fcost[openList[m / 2]]) {
                        swapEntries(m, m / 2);
                        m /= 2;
                    }
                    whichList[a][b] = open;
                } else if (g < Gcost[a][b]) {
                    parentX[a][b] = px;
                    parentY[a][b] = py;
                    Gcost[a][b] = g;
                    // The item is found by its position. Its cost has only gone down, so it can
                    // only rise, and here a tie leaves it where it is, unlike for a new item.
                    for (int m = 1; m <= count; ++m) {
                        if (openX[openList[m]] != a || openY[openList[m]] != b) continue;
                        Fcost[openList[m]] = g + Hcost[openList[m]];
                        while (m != 1 && Fcost[openList[m]] < Fcost[openList[m / 2]]) {
                            swapEntries(m, m / 2);
                            m /= 2;
                        }
                        break;
                    }
                }
            }
        }
        // Stops once the target is opened, without waiting for it to be the cheapest. Only after
        // that does an empty heap mean there is no way; the length stays 0 then and the waypoint
        // is untouched.
        if (whichList[tx][ty] == open) break;
        if (count == 0) return kPathNonexistent;
    }
    int length = 0;
    for (int x = tx, y = ty; x != sx || y != sy; ++length) {
        // nx keeps the new column back, because the row must still be looked up with the old one.
        const int nx = parentX[x][y];
        y = parentY[x][y];
        x = nx;
    }
    // Stored before the limit is checked, so a path too long for the bank still reports its real
    // length.
    pathLength[id] = length;
    if (length > kPathBankPairs) {
        xPath[id] = sxPx;
        yPath[id] = syPx;
        return kPathNonexistent;
    }
    // The parents lead from the target back, so the bank is filled from its last pair to the
    // first. The start cell is not stored.
    for (int step = length - 1, x = tx, y = ty; step >= 0; --step) {
        pathBank[id][2 * step] = x;
        pathBank[id][2 * step + 1] = y;
        const int nx = parentX[x][y];
        y = parentY[x][y];
        x = nx;
    }
    // Works on the status from before the search: if it was found, the waypoint becomes the first
    // step, otherwise the start position.
    ReadPath(id, sxPx, syPx, 1);
    return kPathFound;
}

}  // namespace reference

namespace {

// A random arena: walls, zombie cells (10) and scent heat of many strengths.
void randomGrid(std::mt19937& rng) {
    const int wallPercent = static_cast<int>(rng() % 40);
    for (int x = 0; x < kMapWidth; ++x)
        for (int y = 0; y < kMapHeight; ++y) {
            // With 30 percent walls, rolls 0 to 29 are walls, 30 to 37 cost 10, 38 to 54 cost 2 to
            // 41, and the rest are free.
            const int roll = static_cast<int>(rng() % 100);
            if (roll < wallPercent)
                walkability[x][y] = 1;
            else if (roll < wallPercent + 8)
                walkability[x][y] = 10;
            else if (roll < wallPercent + 25)
                walkability[x][y] = 2 + static_cast<int>(rng() % 40);
            else
                walkability[x][y] = 0;
        }
}

// Somewhere in the arena, now and then a little off it.
int randomPixel(std::mt19937& rng, int tiles) {
    // At least one whole cell past the far edge, so the search must refuse it.
    if (rng() % 200 == 0) return tiles * 32 + static_cast<int>(rng() % 40);
    return static_cast<int>(rng() % (tiles * 32));
}

TEST(PathFinderReference, SameAnswersAsThePlainSearchOnRandomGrids) {
    // A fixed seed gives the same grids and searches on every run, so a failure can be repeated.
    std::mt19937 rng(12345);
    constexpr int kGrids = 2000, kSearchesPerGrid = 50;  // 100,000 searches
    int found = 0, failed = 0;
    reference::onClosedList = pathTables->onClosedList;  // the markers count on from earlier searches
    for (int grid = 0; grid < kGrids; ++grid) {
        // Grids 499, 999, 1499 and 1999. From 999990 the sixth full search reaches 1000002 and the
        // seventh clears the markers, well within the 50 searches of a grid.
        randomGrid(rng);
        // Now and then the marker counter is about to wrap.
        if (grid % 500 == 499) pathTables->onClosedList = reference::onClosedList = 999990 + static_cast<int>(rng() % 20);
        for (int s = 0; s < kSearchesPerGrid; ++s) {
            const int id = static_cast<int>(rng() % kPathSlots);
            const int sx = randomPixel(rng, kMapWidth), sy = randomPixel(rng, kMapHeight);
            // Near targets as often as far ones: the same cell, a neighbour, anywhere.
            int tx, ty;
            if (rng() % 4 == 0) {
                tx = sx + static_cast<int>(rng() % 97) - 48;
                ty = sy + static_cast<int>(rng() % 97) - 48;
                if (tx < 0) tx = 0;
                if (ty < 0) ty = 0;
            } else {
                tx = randomPixel(rng, kMapWidth);
                ty = randomPixel(rng, kMapHeight);
            }
            // What the caller left in the slot: the closing read depends on it.
            const int oldStatus = static_cast<int>(rng() % 3);
            const int oldLength = static_cast<int>(rng() % 6), oldLocation = static_cast<int>(rng() % 3);
            pathStatus[id] = reference::pathStatus[id] = oldStatus;
            pathLength[id] = reference::pathLength[id] = oldLength;
            pathLocation[id] = reference::pathLocation[id] = oldLocation;
            // No search writes -7, so both sides keeping it shows that the waypoint was left
            // alone.
            xPath[id] = reference::xPath[id] = -7;
            yPath[id] = reference::yPath[id] = -7;

            const int want = reference::FindPath(id, sx, sy, tx, ty);
            const int got = FindPath(id, sx, sy, tx, ty);
            SCOPED_TRACE(testing::Message() << "grid " << grid << " search " << s << " from " << sx << ","
                                            << sy << " to " << tx << "," << ty);
            // ASSERT ends the test at the first difference, before differing slots can cause
            // further ones.
            ASSERT_EQ(got, want);
            ASSERT_EQ(pathLength[id], reference::pathLength[id]);
            ASSERT_EQ(pathLocation[id], reference::pathLocation[id]);
            ASSERT_EQ(pathStatus[id], reference::pathStatus[id]);
            ASSERT_EQ(xPath[id], reference::xPath[id]);
            ASSERT_EQ(yPath[id], reference::yPath[id]);
            // If the counters drifted apart, the two would clear their markers at different
            // searches.
            ASSERT_EQ(pathTables->onClosedList, reference::onClosedList);
            const bool sameCell = sx / 32 == tx / 32 && sy / 32 == ty / 32;
            // A same-cell answer stores no path, and the length is then just the random one set
            // above.
            if (got == kPathFound && !sameCell) {
                const int pairs = pathLength[id] < kPathBankPairs ? pathLength[id] : kPathBankPairs;
                ASSERT_EQ(0, std::memcmp(pathBank[id], reference::pathBank[id], sizeof(int) * 2 * pairs));
            }
            (got == kPathFound ? found : failed)++;
        }
    }
    // Both outcomes were well exercised.
    EXPECT_GT(found, 20000);
    // Together the two counts make up all the searches, same-cell answers included.
    EXPECT_GT(failed, 10000);
}

}  // namespace
