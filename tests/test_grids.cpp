// The per-frame grids and the two scent diffusions.
#include <climits>
#include <cmath>
#include <cstring>

#include "aStarLibrary.h"
#include "movement.h"
#include "support.h"

namespace {

class Grids : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The new game has just diffused both grids at this tick.
        ASSERT_EQ(app->dangerDiffuseTime, static_cast<int>(gameTicks()));
        ASSERT_EQ(app->bloodDiffuseTime, static_cast<int>(gameTicks()));
    }
    void placeEnemy(int slot, float x, float y, int state = kStateWalk) {
        Enemy& e = app->enemies[slot];
        e.active = 1;
        e.body.x = x;
        e.body.y = y;
        e.body.state = state;
    }
};

TEST_F(Grids, WithoutZombiesOrHeatTheGridsFollowTheArena) {
    movePrepare(app);
    for (int x = 0; x < kTilesX; ++x) {
        for (int y = 0; y < kTilesY; ++y) {
            EXPECT_EQ(walkability[x][y], app->obstacleGrid[x][y]);
            int stamp = 0;
            if (x == 3 && y == 20) stamp = 2;
            if (x == 28 && y == 3) stamp = 3;
            EXPECT_EQ(app->solidGrid[x][y], stamp ? stamp : app->obstacleGrid[x][y]);
            EXPECT_EQ(app->occupantGrid[x][y], stamp ? stamp : app->wallGrid[x][y]);
        }
    }
}

TEST_F(Grids, StampsLiveZombiesAndLaterStampsWin) {
    app->player1.body.state = kStateDown;  // players are stamped even when down
    placeEnemy(5, 7 * 32 + 3, 4 * 32 + 30);
    placeEnemy(9, 7 * 32 + 20, 4 * 32 + 1);  // same tile, higher slot shows
    placeEnemy(2, 112, 656);                 // on player 1: hides the player
    placeEnemy(3, 200, 140, kStateDown);     // dying: not stamped
    placeEnemy(4, -100, 5000);               // off the map: ignored
    movePrepare(app);

    EXPECT_EQ(walkability[7][4], 10);
    EXPECT_EQ(app->solidGrid[7][4], 4 + 9);
    EXPECT_EQ(app->occupantGrid[7][4], 4 + 9);
    EXPECT_EQ(app->solidGrid[3][20], 4 + 2);
    EXPECT_EQ(app->occupantGrid[3][20], 4 + 2);
    EXPECT_EQ(walkability[3][20], 10);
    EXPECT_EQ(app->solidGrid[6][4], 0);
    EXPECT_EQ(walkability[6][4], 0);
    EXPECT_EQ(app->solidGrid[28][3], 3);

    // Nothing carries over once they are gone.
    app->enemies[2].active = 0;
    movePrepare(app);
    EXPECT_EQ(app->solidGrid[3][20], 2);
    EXPECT_EQ(walkability[3][20], 0);
}

// A position no int can hold (a broken float) is off the map: neither a player
// nor a zombie standing there is stamped anywhere.
TEST_F(Grids, PositionsBeyondAnyIntAreOffTheMap) {
    movePrepare(app);
    TileGrid solid, occupant;
    int walk[kTilesX][kTilesY];
    std::memcpy(solid, app->solidGrid, sizeof(solid));
    std::memcpy(occupant, app->occupantGrid, sizeof(occupant));
    std::memcpy(walk, pathTables->walkability, sizeof(walk));
    const Body p1 = app->player1.body;

    const float beyond[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 2147483648.0f, -2147483904.0f};
    for (float v : beyond) {
        for (int axis = 0; axis < 2; ++axis) {
            SCOPED_TRACE(testing::Message() << (axis ? "y = " : "x = ") << v);
            // Player 1 and a zombie both stand at the broken position, in a row
            // or column that is otherwise inside the arena.
            app->player1.body.x = axis ? p1.x : v;
            app->player1.body.y = axis ? v : p1.y;
            placeEnemy(0, axis ? 300 : v, axis ? v : 300);
            movePrepare(app);
            for (int x = 0; x < kTilesX; ++x)
                for (int y = 0; y < kTilesY; ++y) {
                    const bool p1Tile = x == static_cast<int>(p1.x) / 32 && y == static_cast<int>(p1.y) / 32;
                    ASSERT_EQ(app->solidGrid[x][y], p1Tile ? app->obstacleGrid[x][y] : solid[x][y]) << x << "," << y;
                    ASSERT_EQ(app->occupantGrid[x][y], p1Tile ? app->wallGrid[x][y] : occupant[x][y]);
                    ASSERT_EQ(walkability[x][y], walk[x][y]) << x << "," << y;
                }
        }
    }
    app->player1.body = p1;
}

TEST_F(Grids, BloodSpreadsToTheNeighboursEveryFourSeconds) {
    app->bloodGrid[7][4] = 1000;
    clockAdvance(4000);  // not yet: the wait must exceed 4000 ms
    movePrepare(app);
    EXPECT_EQ(app->bloodGrid[7][4], 1000);

    clockAdvance(1);
    movePrepare(app);
    EXPECT_EQ(app->bloodDiffuseTime, static_cast<int>(gameTicks()));
    for (int x = 5; x <= 9; ++x) {
        for (int y = 2; y <= 6; ++y) {
            const bool near = x >= 6 && x <= 8 && y >= 3 && y <= 5;
            const int expected = (x == 7 && y == 4) ? 200 : near ? 100 : 0;
            EXPECT_EQ(app->bloodGrid[x][y], expected) << x << "," << y;
        }
    }
}

TEST_F(Grids, DangerFadesEverySixHundredMilliseconds) {
    app->dangerGrid[20][12] = 1410;
    clockAdvance(601);
    movePrepare(app);
    EXPECT_EQ(app->dangerGrid[20][12], 600);
    EXPECT_EQ(app->dangerGrid[19][11], 100);
    EXPECT_EQ(app->dangerGrid[21][13], 100);
    EXPECT_EQ(app->dangerGrid[22][12], 0);

    // A second call within 600 ms leaves it alone.
    clockAdvance(599);
    movePrepare(app);
    EXPECT_EQ(app->dangerGrid[20][12], 600);
    EXPECT_EQ(app->dangerGrid[19][11], 100);
}

TEST_F(Grids, TheBorderClipsTheNeighbourhood) {
    for (int x = 0; x < kTilesX; ++x)
        for (int y = 0; y < kTilesY; ++y) app->bloodGrid[x][y] = 1000;
    clockAdvance(4001);
    movePrepare(app);
    EXPECT_EQ(app->bloodGrid[0][0], 500);    // four tiles: halved
    EXPECT_EQ(app->bloodGrid[31][23], 500);
    EXPECT_EQ(app->bloodGrid[0][10], 700);   // six tiles along an edge
    EXPECT_EQ(app->bloodGrid[15][10], 1000); // blood is kept inside
}

TEST_F(Grids, HeatMakesTilesDearerButNeverImpassable) {
    // Heat cost is measured before this frame's diffusion.
    clockAdvance(4001);
    app->bloodGrid[7][4] = 50;
    movePrepare(app);
    EXPECT_EQ(walkability[7][4], 65);
    EXPECT_EQ(walkability[8][4], 0);  // its blood was still 0

    app->bloodGrid[7][4] = 50;
    app->dangerGrid[7][4] = 100;
    app->bloodGrid[6][5] = 50;  // an obstacle stays impassable
    movePrepare(app);
    EXPECT_EQ(walkability[7][4], 97);
    EXPECT_EQ(walkability[6][5], 1);

    // Heat replaces a zombie's 10.
    placeEnemy(0, 7 * 32 + 16, 4 * 32 + 16);
    movePrepare(app);
    EXPECT_EQ(walkability[7][4], 97);
}

TEST_F(Grids, DangerAloneCostsNothing) {
    app->dangerGrid[7][4] = 5000;
    movePrepare(app);
    EXPECT_EQ(walkability[7][4], 0);
}

// However hot the arena gets, the dearest cell keeps the path costs of the
// longest search within an int: the cost the search reports for a path along a
// winding corridor of the dearest cells is the true sum of its steps.
TEST_F(Grids, HeatIsCappedSoTheLongestPathCostStaysInRange) {
    for (int x = 0; x < kTilesX; ++x)
        for (int y = 0; y < kTilesY; ++y) {
            app->dangerGrid[x][y] = 5000000;  // far hotter than any game gets
            app->bloodGrid[x][y] = 1;
        }
    movePrepare(app);
    int dearest = 0;
    for (int x = 0; x < kTilesX; ++x)
        for (int y = 0; y < kTilesY; ++y)
            if (walkability[x][y] > dearest) dearest = walkability[x][y];
    // One diagonal step per cell after the first, plus the estimate.
    const long long worst = 14LL * (kTilesX * kTilesY - 1) * dearest + 10 * (kTilesX - 1 + kTilesY - 1);
    EXPECT_LE(worst, INT_MAX) << "dearest cell " << dearest;

    // Odd columns are walls with one gap, alternately at the top and the bottom.
    for (int x = 0; x < kTilesX; ++x)
        for (int y = 0; y < kTilesY; ++y) walkability[x][y] = dearest;
    for (int x = 1; x < 31; x += 2) {
        for (int y = 0; y < kTilesY; ++y) walkability[x][y] = 1;
        walkability[x][x % 4 == 1 ? 0 : kTilesY - 1] = dearest;
    }
    const int slot = 7;
    ASSERT_EQ(FindPath(slot, 16, 23 * 32 + 16, 17 * 32 + 16, 16), kPathFound);
    long long sum = 0;
    for (int i = 0, x = 0, y = 23; i < pathLength[slot]; ++i) {
        const int nx = pathBank[slot][2 * i], ny = pathBank[slot][2 * i + 1];
        sum += (nx != x && ny != y ? 14LL : 10LL) * walkability[nx][ny];
        x = nx;
        y = ny;
    }
    EXPECT_EQ(pathLength[slot], 224);
    EXPECT_EQ(Gcost[17][0], sum);

    // Such heat would overflow the next diffusion; the tests share one game.
    std::memset(app->dangerGrid, 0, sizeof(app->dangerGrid));
    std::memset(app->bloodGrid, 0, sizeof(app->bloodGrid));
    movePrepare(app);
}

}  // namespace
