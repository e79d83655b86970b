// The shipped arena, the map colour code and the three tile queries.
#include <cstring>
#include <string>
#include <vector>

#include "movement.h"
#include "support.h"

namespace {

// The shipped level, one character per tile, ty = 0 at the top.
const char* const kShippedArena[kTilesY] = {
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
    "XXXXXoXXXo......oS....XXXXXXXXXX",
    "XXXXX........oo.oS.o..XXXXXXXXXX",
    "XSSSo.....oXXXX.oS.o..XXXX..2.XX",
    "X..........XXXX....o.........SXX",
    "X..oXXo......XXXXo.o.........SXX",
    "X..XXXX......XXXXXooooXXXX...SXX",
    "X..XXXX.......XXXXooooXXXXX..XXX",
    "X..oXXo.......oXXo....XXXXX..XXX",
    "X.....o..ooo..ooooo...XXXXX..XXX",
    "X.....o..ooo..ooooo...XXXXX..XXX",
    "X.....o.........H.....SSSo.....X",
    "X.....oSSS...............o.....X",
    "XXX..XXXXX....ooooo......o.....X",
    "XXX..XXXXX....ooooo......o.....X",
    "XXX..XXXXXooooooooo......o.....X",
    "XXX..XXXXXooooooooo.oXo.XXXXX..X",
    "XXS...XXXX.....oooo.oXo.XXXXX..X",
    "XXS...........ooooo.....XXXXX..X",
    "XXS............ooooooo.oXXXXX..X",
    "XX.1..XXXX......oooooo.oXXXXX..X",
    "XXXXXXXXXX...............SSS...X",
    "XXXXXXXXXX.....................X",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
};

class Arena : public GameTest {};

// The drawing is indexed by row and then column, the grids by column and then row. The three
// totals make 297 + 109 + 338 = 744 of the 32 x 24 = 768 tiles; the other 24 are the 21 'S' cells
// and the marks '1', '2' and 'H'.
TEST_F(Arena, ShippedMapDecodesToTheLevelGrid) {
    int walls = 0, obstacles = 0, open = 0;
    for (int ty = 0; ty < kTilesY; ++ty) {
        for (int tx = 0; tx < kTilesX; ++tx) {
            const char c = kShippedArena[ty][tx];
            SCOPED_TRACE(std::string("tile ") + std::to_string(tx) + "," + std::to_string(ty) + " '" + c + "'");
            EXPECT_EQ(app->wallGrid[tx][ty], c == 'X' ? 1 : 0);
            EXPECT_EQ(app->obstacleGrid[tx][ty], (c == 'X' || c == 'o') ? 1 : 0);
            walls += app->wallGrid[tx][ty];
            // Walls are obstacles too, so they are left out here and no tile is counted twice.
            obstacles += app->obstacleGrid[tx][ty] && !app->wallGrid[tx][ty];
            // Counted from the drawing, not from the grids, so a slip in the drawing shows up as
            // well.
            open += c == '.';
        }
    }
    EXPECT_EQ(walls, 297);
    EXPECT_EQ(obstacles, 109);
    EXPECT_EQ(open, 338);
}

TEST_F(Arena, SpawnCellsAreListedColumnByColumn) {
    const std::vector<std::pair<int, int>> expected = {
        {1, 3},   {2, 3},   {2, 17},  {2, 18},  {2, 19},  {3, 3},   {7, 12},
        {8, 12},  {9, 12},  {17, 1},  {17, 2},  {17, 3},  {22, 11}, {23, 11},
        {24, 11}, {25, 21}, {26, 21}, {27, 21}, {29, 4},  {29, 5},  {29, 6}};
    // An assertion rather than an expectation: with a different count the loop would read entries
    // the decoder did not fill.
    ASSERT_EQ(app->spawnCellCount, 21);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(app->spawnCells[i].x, expected[i].first) << "entry " << i;
        EXPECT_EQ(app->spawnCells[i].y, expected[i].second) << "entry " << i;
    }
}

// A mark's position is the centre of its tile, tile * 32 + 16. The '1' at (3, 20) gives 112, 656,
// the '2' at (28, 3) gives 912, 112 and the 'H' at (16, 11) gives 528, 368.
TEST_F(Arena, PlayersAndIdolStartOnTheirMarks) {
    EXPECT_EQ(app->player1.homeX, 112);
    EXPECT_EQ(app->player1.homeY, 656);
    EXPECT_EQ(app->player2.homeX, 912);
    EXPECT_EQ(app->player2.homeY, 112);
    EXPECT_FLOAT_EQ(app->player1.body.x, 112);
    EXPECT_FLOAT_EQ(app->player1.body.y, 656);
    EXPECT_FLOAT_EQ(app->player1.body.angle, 90);
    EXPECT_FLOAT_EQ(app->player2.body.x, 912);
    EXPECT_FLOAT_EQ(app->player2.body.y, 112);
    EXPECT_FLOAT_EQ(app->player2.body.angle, 270);
    EXPECT_FLOAT_EQ(app->head.body.x, 528);
    EXPECT_FLOAT_EQ(app->head.body.y, 368);
    EXPECT_FLOAT_EQ(app->head.body.angle, 270);
}

TEST_F(Arena, ANewGamePutsMovedPlayersBackHome) {
    app->player1.body.x = 300;
    app->player1.body.angle = 12;
    app->head.body.y = 40;
    freshGame(app);
    EXPECT_FLOAT_EQ(app->player1.body.x, 112);
    EXPECT_FLOAT_EQ(app->player1.body.angle, 90);
    EXPECT_FLOAT_EQ(app->head.body.y, 368);
    // The new game also stamps the players into solidGrid, 2 for player 1 and 3 for player 2,
    // without a frame having run.
    EXPECT_EQ(app->solidGrid[3][20], 2);
    EXPECT_EQ(app->solidGrid[28][3], 3);
}

TEST(MapColour, ClassifiesByTheColourRules) {
    struct Case {
        int r, g, b;
        int cls;
    };
    // The classes are bits that can be combined. Darkness goes by the sum of the channels: 30 + 30
    // + 4 = 64 is still a wall, while a lone green of 65 is already a spawn cell. A mark needs two
    // channels more than 64 above the third: 255, 100, 180 leads by 155 and 80 and counts, 64, 0,
    // 64 does not.
    const Case cases[] = {
        {0, 0, 0, kMapObstacle | kMapWall},
        {8, 0, 0, kMapObstacle | kMapWall},
        {0, 0, 15, kMapObstacle | kMapWall},
        {60, 0, 0, kMapObstacle | kMapWall},
        {255, 0, 0, kMapObstacle},
        {252, 0, 1, kMapObstacle},
        {0, 0, 255, 0},
        {5, 0, 248, 0},
        {0, 255, 0, kMapSpawn},
        {7, 247, 0, kMapSpawn},
        {247, 0, 247, kMapHome1},
        {0, 255, 255, kMapHome2},
        {244, 248, 12, kMapIdol},
        // A mark is never an obstacle or wall, even when reddish.
        {255, 100, 180, kMapHome1},
        // Green enough to spawn and also the idol mark: both count.
        {120, 255, 0, kMapIdol | kMapSpawn},
        // Limits: 64 apart is not enough for a mark; sums at the bound count.
        {64, 0, 64, kMapObstacle},
        {30, 30, 4, kMapWall | kMapObstacle},
        {0, 64, 0, kMapObstacle | kMapWall},
        {0, 65, 0, kMapSpawn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapColourClass(c.r, c.g, c.b), c.cls) << c.r << "," << c.g << "," << c.b;
}

// A hand-made map picture: every pixel open except the ones given.
class CustomMap : public GameTest {
protected:
    // The order matters: the shipped picture goes back before the map is freed, and freshGame
    // comes after both because a new game reads its tiles from hitMapImage. saved stays null when
    // a test never called decode, and then the App's picture is left alone.
    void TearDown() override {
        if (saved) app->hitMapImage = saved;
        if (map) SDL_FreeSurface(map);
        freshGame(app);  // back to the shipped arena for the next test
        GameTest::TearDown();
    }
    // One pixel stands for one tile, so x and y are tile coordinates. Dividing the pitch by 4 is
    // right only because the map has 32 bits per pixel.
    void paint(int x, int y, Uint8 r, Uint8 g, Uint8 b) {
        Uint32* px = static_cast<Uint32*>(map->pixels);
        px[y * (map->pitch / 4) + x] = SDL_MapRGB(map->format, r, g, b);
    }
    // Call this once per test, after painting: a second call would store the custom map itself in
    // saved. It runs moveInit alone, not a whole new game, so positions set by the test survive
    // unless a mark replaces them.
    void decode() {
        saved = app->hitMapImage;
        app->hitMapImage = map;
        moveInit(app);
    }
    SDL_Surface* map = SDL_CreateRGBSurface(SDL_SWSURFACE, kTilesX, kTilesY, 32, 0xff0000, 0xff00, 0xff, 0);
    SDL_Surface* saved = nullptr;
};

TEST_F(CustomMap, LastMarkInScanOrderWinsAndMissingMarksLeavePositions) {
    // Pure blue belongs to no class, so the whole map starts as open ground.
    SDL_FillRect(map, nullptr, SDL_MapRGB(map->format, 0, 0, 255));
    // Columns are scanned left to right and each from the top, so the marks are met as (2, 20),
    // (4, 2), (4, 10). The last one wins, which puts home at 144, 336.
    paint(4, 10, 247, 0, 247);
    paint(4, 2, 247, 0, 247);   // same column, earlier row: scanned first
    paint(2, 20, 247, 0, 247);  // earlier column
    paint(0, 0, 0, 255, 0);
    paint(31, 23, 0, 255, 0);
    // The map has no mark for player 2, so these odd values must come through the decoding
    // unchanged.
    app->player2.body.x = 77;
    app->player2.homeX = 55;
    decode();
    EXPECT_EQ(app->player1.homeX, 4 * 32 + 16);
    EXPECT_EQ(app->player1.homeY, 10 * 32 + 16);
    EXPECT_FLOAT_EQ(app->player2.body.x, 77);
    EXPECT_EQ(app->player2.homeX, 55);
    ASSERT_EQ(app->spawnCellCount, 2);
    EXPECT_EQ(app->spawnCells[1].x, 31);
    EXPECT_EQ(app->spawnCells[1].y, 23);
    // A spawn mark leaves its tile open, even in this corner, which is a wall in the shipped
    // arena.
    EXPECT_EQ(app->obstacleGrid[0][0], 0);
}

class TileQueries : public GameTest {};

// Pixels become tiles by a division by 32 that drops the fraction toward zero. So -32 and -40 fall
// in tile -1, off the map, but -5 falls in tile 0.
TEST_F(TileQueries, AnswerAtBordersOwnTilesAndNegativeCoordinates) {
    Body* p1 = &app->player1.body;  // tile (3, 20)
    Body* p2 = &app->player2.body;  // tile (28, 3)

    // Off the map: nothing stands there, but flying and shots see open air or a wall.
    for (auto xy : {std::pair<int, int>{1024, 300}, {300, 768}, {-40, 300}, {300, -32}}) {
        EXPECT_EQ(is_empty(app, p1, xy.first, xy.second), 0);
        EXPECT_EQ(is_air(app, p1, xy.first, xy.second), 1);
        EXPECT_EQ(is_hit(app, p1, xy.first, xy.second), 1);
    }
    // -5 still lies in tile 0, a wall tile on this map.
    EXPECT_EQ(is_air(app, p1, -5, 300), 0);
    // A null body means that nobody is asking, so no tile is treated as the asker's own.
    EXPECT_EQ(is_hit(app, nullptr, -5, 300), 1);
    EXPECT_EQ(is_empty(app, nullptr, 40, -5), 0);
    // Tile (1, 4) is open ground.
    EXPECT_EQ(is_air(app, nullptr, 40, 140), 1);
    EXPECT_EQ(is_empty(app, nullptr, 40, 140), 1);

    // Player 2's own stamp answers for everybody but player 2.
    EXPECT_EQ(is_hit(app, p1, 920, 100), 3);
    // 920, 100 lies in tile (28, 3), where player 2 stands. Player 1 gets the stamp 3, but a body
    // never blocks or hits itself.
    EXPECT_EQ(is_hit(app, p2, 920, 100), 0);
    EXPECT_EQ(is_empty(app, p1, 920, 100), 0);
    EXPECT_EQ(is_empty(app, p2, 920, 100), 1);

    // Walls stop shots; an obstacle that is not a wall only blocks walking.
    EXPECT_EQ(is_hit(app, p1, 5, 5), 1);
    // 163, 35 falls in tile (5, 1).
    EXPECT_EQ(is_empty(app, p1, 5 * 32 + 3, 32 + 3), 0);  // 'o' at (5, 1)
    EXPECT_EQ(is_air(app, p1, 5 * 32 + 3, 32 + 3), 1);
    EXPECT_EQ(is_hit(app, p1, 5 * 32 + 3, 32 + 3), 0);
}

// 800 / 32 is row 25, past the last row, 23. The body asks about its own position, so if the
// own-tile test came first the answers would be 1 and 0 instead.
TEST_F(TileQueries, OwnTileTestComesAfterTheOutsideTest) {
    Body self{};
    self.x = -10;  // tile 0, inside
    self.y = 800;  // tile 25, outside
    EXPECT_EQ(is_empty(app, &self, -10, 800), 0);
    EXPECT_EQ(is_hit(app, &self, -10, 800), 1);
}

TEST_F(TileQueries, ShotsSeeLiveZombiesByTheirSlot) {
    Enemy& e = app->enemies[7];
    e.active = 1;
    e.body.x = 200;
    e.body.y = 300;
    // The zombie was placed by hand, so the grids must be rebuilt before the queries can find it.
    movePrepare(app);
    // Zombie answers start at 4, after 1 for walls and 2 and 3 for the players, so slot 7 gives
    // 11. Both points lie in tile (6, 9), an 'o' that does not stop shots, so the hit can only
    // come from the zombie.
    EXPECT_EQ(is_hit(app, &app->player1.body, 205, 290), 4 + 7);
    EXPECT_EQ(is_hit(app, &e.body, 205, 290), 0);
    EXPECT_EQ(is_empty(app, &app->player1.body, 205, 290), 0);
}

}  // namespace
