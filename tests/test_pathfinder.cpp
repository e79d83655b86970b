// The grid A* search and the path step reader, on hand-made cost grids.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "aStarLibrary.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

int px(int cell) { return cell * 32 + 16; }

class PathFinder : public ::testing::Test {
protected:
    static constexpr int kSlot = 42;

    void SetUp() override {
        std::memset(pathTables->walkability, 0, sizeof(pathTables->walkability));
        pathStatus[kSlot] = 0;
        pathLength[kSlot] = 0;
        pathLocation[kSlot] = 0;
        xPath[kSlot] = yPath[kSlot] = -1;
    }

    int find(int sx, int sy, int tx, int ty) { return FindPath(kSlot, px(sx), px(sy), px(tx), px(ty)); }

    Cells path() const {
        Cells cells;
        for (int i = 0; i < pathLength[kSlot] && i < kPathBankPairs; ++i)
            cells.emplace_back(pathBank[kSlot][2 * i], pathBank[kSlot][2 * i + 1]);
        return cells;
    }

    // Odd columns 1..29 are walls with a one-tile gap, alternately at the top
    // and the bottom: a single winding corridor from (0, 23).
    void serpentine() {
        for (int x = 1; x < 31; x += 2) {
            for (int y = 0; y < kMapHeight; ++y) walkability[x][y] = 1;
            walkability[x][x % 4 == 1 ? 0 : kMapHeight - 1] = 0;
        }
    }
};

TEST_F(PathFinder, NeighbourTargetGivesOneStep) {
    ASSERT_EQ(find(5, 5, 6, 5), kPathFound);
    EXPECT_EQ(pathLength[kSlot], 1);
    EXPECT_EQ(path(), (Cells{{6, 5}}));
}

TEST_F(PathFinder, NeverCutsPastAWallCornerButPastACostlyCell) {
    walkability[6][5] = 1;
    ASSERT_EQ(find(5, 5, 6, 6), kPathFound);
    EXPECT_EQ(path(), (Cells{{5, 6}, {6, 6}}));

    walkability[6][5] = 0;
    walkability[5][6] = 1;
    ASSERT_EQ(find(5, 5, 6, 6), kPathFound);
    EXPECT_EQ(path(), (Cells{{6, 5}, {6, 6}}));

    walkability[5][6] = 2;
    ASSERT_EQ(find(5, 5, 6, 6), kPathFound);
    EXPECT_EQ(path(), (Cells{{6, 6}}));
}

TEST_F(PathFinder, CostlyCellsMultiplyTheStep) {
    walkability[6][5] = 10;
    walkability[6][6] = 10;
    ASSERT_EQ(find(5, 5, 7, 5), kPathFound);
    EXPECT_EQ(Gcost[6][5], 100);
    EXPECT_EQ(Gcost[6][6], 140);
    EXPECT_EQ(path(), (Cells{{6, 4}, {7, 5}}));
}

TEST_F(PathFinder, StopsAsSoonAsTheTargetIsOpened) {
    // The target is costly: entering it straight would be cheaper (124), but it
    // is first opened diagonally from the most promising cell, and kept.
    walkability[7][7] = 10;
    ASSERT_EQ(find(5, 5, 7, 7), kPathFound);
    EXPECT_EQ(path(), (Cells{{6, 6}, {7, 7}}));
    EXPECT_EQ(Gcost[7][7], 154);
}

TEST_F(PathFinder, EqualCostsGoToTheLastOpenedCell) {
    // Around a wall below the start three open cells tie; the newest one (to
    // the right) comes off the heap first and decides the detour.
    walkability[5][6] = 1;
    ASSERT_EQ(find(5, 5, 5, 8), kPathFound);
    EXPECT_EQ(path(), (Cells{{6, 5}, {6, 6}, {6, 7}, {5, 8}}));
}

TEST_F(PathFinder, TakingTheTopOffSinksTiesTowardTheSecondChild) {
    // Straight down past a wall: left and right detours cost the same; the
    // heap's tie rules when the top is taken off pick the left one.
    walkability[7][5] = 1;
    ASSERT_EQ(find(7, 3, 7, 7), kPathFound);
    EXPECT_EQ(path(), (Cells{{6, 4}, {6, 5}, {6, 6}, {7, 7}}));
}

TEST_F(PathFinder, FailuresAndWhatTheyLeaveBehind) {
    // Target inside a wall: waypoint back at the start, length untouched.
    pathLength[kSlot] = 9999;
    walkability[9][9] = 1;
    EXPECT_EQ(FindPath(kSlot, 100, 110, px(9), px(9)), kPathNonexistent);
    EXPECT_EQ(pathLength[kSlot], 9999);
    EXPECT_EQ(xPath[kSlot], 100);
    EXPECT_EQ(yPath[kSlot], 110);

    // Walled in: the open list runs dry, length 0, waypoint untouched.
    for (int x = 9; x <= 11; ++x)
        for (int y = 9; y <= 11; ++y) walkability[x][y] = (x == 10 && y == 10) ? 0 : 1;
    xPath[kSlot] = yPath[kSlot] = -7;
    pathLength[kSlot] = 9999;
    EXPECT_EQ(find(2, 2, 10, 10), kPathNonexistent);
    EXPECT_EQ(pathLength[kSlot], 0);
    EXPECT_EQ(xPath[kSlot], -7);
    EXPECT_EQ(yPath[kSlot], -7);
}

TEST_F(PathFinder, SameCellAnswersByWhetherThePathHasBegun) {
    pathLength[kSlot] = 9999;
    pathLocation[kSlot] = 3;
    EXPECT_EQ(FindPath(kSlot, 100, 100, 120, 127), kPathFound);
    pathLocation[kSlot] = 0;
    EXPECT_EQ(FindPath(kSlot, 100, 100, 120, 127), kPathNonexistent);
    EXPECT_EQ(pathLength[kSlot], 9999);
    EXPECT_EQ(pathLocation[kSlot], 0);
    EXPECT_EQ(xPath[kSlot], -1);
}

TEST_F(PathFinder, OffTheMapPositionsAreNotSearched) {
    EXPECT_EQ(FindPath(kSlot, -40, 100, px(3), px(3)), kPathNonexistent);
    EXPECT_EQ(xPath[kSlot], -40);
    EXPECT_EQ(FindPath(kSlot, 100, 100, 2000, px(3)), kPathNonexistent);
    EXPECT_EQ(FindPath(kSlot, 100, 100, px(3), 768), kPathNonexistent);
    EXPECT_EQ(FindPath(-1, 100, 100, px(5), px(5)), kPathNonexistent);
    EXPECT_EQ(FindPath(kPathSlots, 100, 100, px(5), px(5)), kPathNonexistent);
    EXPECT_EQ(ReadPath(kPathSlots, 100, 100, 32), 0);
}

TEST_F(PathFinder, MarkersAreClearedOncePastAMillion) {
    pathTables->onClosedList = 1000000;  // not yet past: carries on
    ASSERT_EQ(find(2, 2, 4, 2), kPathFound);
    EXPECT_EQ(pathTables->onClosedList, 1000002);

    // A stale marker equal to the next closed marker sits on the only way
    // through; clearing must forget it.
    for (int y = 0; y < kMapHeight; ++y) walkability[3][y] = 1;
    walkability[3][2] = 0;
    whichList[3][2] = 12;
    ASSERT_EQ(find(2, 2, 4, 2), kPathFound);
    EXPECT_EQ(pathTables->onClosedList, 12);
    EXPECT_EQ(path(), (Cells{{3, 2}, {4, 2}}));
}

TEST_F(PathFinder, PathsLongerThanTheBankFail) {
    serpentine();
    // (17, 0) is exactly 224 steps along the corridor, (18, 0) one more.
    ASSERT_EQ(find(0, 23, 17, 0), kPathFound);
    EXPECT_EQ(pathLength[kSlot], 224);
    EXPECT_EQ(pathBank[kSlot][0], 0);
    EXPECT_EQ(pathBank[kSlot][1], 22);
    EXPECT_EQ(pathBank[kSlot][2 * 223], 17);
    EXPECT_EQ(pathBank[kSlot][2 * 223 + 1], 0);

    EXPECT_EQ(find(0, 23, 18, 0), kPathNonexistent);
    EXPECT_EQ(pathLength[kSlot], 225);
    EXPECT_EQ(xPath[kSlot], px(0));
    EXPECT_EQ(yPath[kSlot], px(23));
}

TEST_F(PathFinder, TheClosingReadDependsOnTheOldStatus) {
    pathStatus[kSlot] = 0;
    ASSERT_EQ(FindPath(kSlot, 70, 75, px(5), px(2)), kPathFound);
    EXPECT_EQ(pathLocation[kSlot], 0);
    EXPECT_EQ(xPath[kSlot], 70);
    EXPECT_EQ(yPath[kSlot], 75);

    pathStatus[kSlot] = 1;
    ASSERT_EQ(FindPath(kSlot, 70, 75, px(5), px(2)), kPathFound);
    EXPECT_EQ(pathLocation[kSlot], 1);
    EXPECT_EQ(xPath[kSlot], px(pathBank[kSlot][0]));
    EXPECT_EQ(yPath[kSlot], px(pathBank[kSlot][1]));
}

TEST_F(PathFinder, ReadPathStepsAlongAndReportsArrival) {
    // Straight east from (2, 2) to (5, 2).
    pathStatus[kSlot] = 0;
    ASSERT_EQ(find(2, 2, 5, 2), kPathFound);
    ASSERT_EQ(path(), (Cells{{3, 2}, {4, 2}, {5, 2}}));
    pathStatus[kSlot] = 1;

    // A fresh path takes step 1 wherever the walker is.
    EXPECT_EQ(ReadPath(kSlot, 0, 0, 32), 0);
    EXPECT_EQ(pathLocation[kSlot], 1);
    EXPECT_EQ(xPath[kSlot], px(3));

    // 32 pixels off is not close; 31 is.
    EXPECT_EQ(ReadPath(kSlot, px(3) - 32, px(2), 32), 0);
    EXPECT_EQ(pathLocation[kSlot], 1);
    EXPECT_EQ(ReadPath(kSlot, px(3) - 31, px(2) + 31, 32), 0);
    EXPECT_EQ(pathLocation[kSlot], 2);
    EXPECT_EQ(xPath[kSlot], px(4));

    EXPECT_EQ(ReadPath(kSlot, px(4), px(2), 32), 0);
    EXPECT_EQ(pathLocation[kSlot], 3);
    EXPECT_EQ(ReadPath(kSlot, px(5) - 40, px(2), 32), 0);  // last step, not there yet
    EXPECT_EQ(pathStatus[kSlot], 1);
    EXPECT_EQ(ReadPath(kSlot, px(5) - 20, px(2), 32), 1);
    EXPECT_EQ(pathStatus[kSlot], 0);

    // Not following: the waypoint is wherever the walker is.
    EXPECT_EQ(ReadPath(kSlot, 300, 301, 32), 0);
    EXPECT_EQ(xPath[kSlot], 300);
    EXPECT_EQ(yPath[kSlot], 301);
}

TEST_F(PathFinder, ReadPathPastTheStoredSteps) {
    // A step number beyond the stored length points nowhere.
    pathStatus[kSlot] = 1;
    pathLength[kSlot] = 2;
    pathLocation[kSlot] = 3;
    EXPECT_EQ(ReadPath(kSlot, 100, 100, 32), 0);
    EXPECT_EQ(xPath[kSlot], 0);
    EXPECT_EQ(yPath[kSlot], 0);

    // A long preset length (a plan that returned at once) walked off the end
    // of the bank ends the path without an arrival and without stale cells.
    pathLength[kSlot] = 9999;
    pathLocation[kSlot] = kPathBankPairs;
    pathBank[kSlot][2 * 223] = 7;
    pathBank[kSlot][2 * 223 + 1] = 8;
    xPath[kSlot] = px(7);
    yPath[kSlot] = px(8);
    EXPECT_EQ(ReadPath(kSlot, px(7), px(8), 32), 0);
    EXPECT_EQ(pathStatus[kSlot], 0);
    EXPECT_EQ(xPath[kSlot], px(7));
    EXPECT_EQ(yPath[kSlot], px(8));

    // Marked found with nothing stored: no waypoint is read from before the bank.
    pathStatus[kSlot] = 1;
    pathLength[kSlot] = 0;
    pathLocation[kSlot] = 0;
    EXPECT_EQ(ReadPath(kSlot, 90, 91, 32), 0);
    EXPECT_EQ(xPath[kSlot], 90);
    EXPECT_EQ(pathStatus[kSlot], 0);
}

}  // namespace
