// Path-planning benchmark: the worst plausible planning frame on the shipped
// arena. Twenty zombie plans of two searches each (40 FindPath calls), every
// one from a far corner of the arena to the opposite one, with 300 tiles held
// by zombies (cost 10) and kill sites spread as blood and danger heat.
// Prints the time per planning frame (median, p99, worst) and the time of one
// per-frame grid rebuild. Run:
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build/tools/bench_pathfinder [frames]
#include <SDL/SDL_image.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "aStarLibrary.h"
#include "movement.h"
#include "resources.h"
#include "tool_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLayouts = 16;
constexpr int kZombies = 300;
constexpr int kSearchesPerFrame = 40;

int px(int tile) { return tile * kTileSize + kTileSize / 2; }

struct Search {
    int sx, sy, tx, ty;
};

// Open tiles near the four corners of the shipped arena.
const int kCorners[4][2] = {{1, 4}, {30, 22}, {29, 4}, {2, 19}};

// Fills the board with zombies on random free tiles and heat around a few kill
// sites, then rebuilds the grids as a frame would.
void layout(App* app, unsigned seed) {
    srand(seed);
    for (int i = 0; i < kEnemySlots; ++i) app->enemies[i].active = 0;
    for (int x = 0; x < kTilesX; ++x)
        for (int y = 0; y < kTilesY; ++y) app->bloodGrid[x][y] = app->dangerGrid[x][y] = 0;

    std::vector<std::pair<int, int>> open;
    for (int x = 0; x < kTilesX; ++x)
        for (int y = 0; y < kTilesY; ++y)
            if (!app->obstacleGrid[x][y]) open.emplace_back(x, y);
    // Distinct tiles: shuffle the free tiles and take the first ones.
    for (size_t i = open.size() - 1; i > 0; --i) std::swap(open[i], open[rand() % (i + 1)]);
    for (int i = 0; i < kZombies; ++i) {
        const auto& cell = open[i];
        Enemy& e = app->enemies[i];
        e.active = 1;
        e.body.state = kStateWalk;
        e.body.x = static_cast<float>(px(cell.first));
        e.body.y = static_cast<float>(px(cell.second));
    }
    for (int k = 0; k < 3; ++k) {
        const auto& cell = open[rand() % open.size()];
        app->bloodGrid[cell.first][cell.second] += 2000 + rand() % 4000;
        app->dangerGrid[cell.first][cell.second] += 500 + rand() % 1000;
    }
    // Let the heat spread a little around each site.
    for (int step = 0; step < 2; ++step) {
        clockAdvance(4001);
        movePrepare(app);
    }
}


}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    static App app;
    app.hitMapImage = IMG_Load_RW(VX_RW(map01_hit_png), 1);
    if (!app.hitMapImage) {
        fprintf(stderr, "arena map could not be decoded\n");
        return 1;
    }
    clockPin(100000);
    moveInit(&app);

    // Each layout keeps its grid so that frames replay real boards.
    static int boards[kLayouts][kMapWidth][kMapHeight];
    int expensive = 0, heated = 0;
    for (int l = 0; l < kLayouts; ++l) {
        layout(&app, 1000 + l);
        std::copy(&walkability[0][0], &walkability[0][0] + kMapWidth * kMapHeight, &boards[l][0][0]);
        for (int x = 0; x < kMapWidth; ++x)
            for (int y = 0; y < kMapHeight; ++y) {
                expensive += walkability[x][y] == 10;
                heated += walkability[x][y] > 1 && walkability[x][y] != 10;
            }
    }

    std::vector<Search> searches;
    for (int i = 0; i < kSearchesPerFrame; ++i) {
        const int from = i % 4;
        const int to = from ^ 1;  // the opposite corner
        searches.push_back({px(kCorners[from][0]), px(kCorners[from][1]), px(kCorners[to][0]), px(kCorners[to][1])});
    }

    std::vector<double> planMs, planCpuMs, rebuildMs;
    planMs.reserve(frames);
    planCpuMs.reserve(frames);
    long found = 0, steps = 0;
    for (int f = 0; f < frames; ++f) {
        const int l = f % kLayouts;
        std::copy(&boards[l][0][0], &boards[l][0][0] + kMapWidth * kMapHeight, &walkability[0][0]);
        const double c0 = threadCpuMs();
        const auto t0 = Clock::now();
        for (int i = 0; i < kSearchesPerFrame; ++i) {
            const int slot = (f * kSearchesPerFrame + i) % 3000;
            pathLength[slot] = 9999;
            const Search& s = searches[i];
            const int status = FindPath(slot, s.sx, s.sy, s.tx, s.ty);
            pathStatus[slot] = status;
            if (status == kPathFound) {
                ++found;
                steps += pathLength[slot];
            }
        }
        planMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        planCpuMs.push_back(threadCpuMs() - c0);
    }
    for (int f = 0; f < 2000; ++f) {
        clockAdvance(601);  // a diffusion on every rebuild: the dearer case
        const auto t0 = Clock::now();
        movePrepare(&app);
        rebuildMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    printf("planning frame: %d FindPath searches, corner to corner, shipped arena\n", kSearchesPerFrame);
    printf("  boards: %d layouts, %.0f zombie tiles of cost 10 and %.0f heated tiles on average\n", kLayouts,
           expensive / static_cast<double>(kLayouts), heated / static_cast<double>(kLayouts));
    printf("  paths found %ld of %ld, mean length %.1f steps\n", found, static_cast<long>(frames) * kSearchesPerFrame,
           found ? steps / static_cast<double>(found) : 0.0);
    printf("  time per planning frame over %d frames (wall): median %.3f ms, p99 %.3f ms, worst %.3f ms\n", frames,
           percentile(planMs, 0.5), percentile(planMs, 0.99), percentile(planMs, 1.0));
    printf("  time per planning frame over %d frames (cpu):  median %.3f ms, p99 %.3f ms, worst %.3f ms\n", frames,
           percentile(planCpuMs, 0.5), percentile(planCpuMs, 0.99), percentile(planCpuMs, 1.0));
    printf("  time per search: median %.1f us\n", percentile(planMs, 0.5) * 1000.0 / kSearchesPerFrame);
    printf("grid rebuild with both diffusions (movePrepare): median %.3f ms, p99 %.3f ms\n", percentile(rebuildMs, 0.5),
           percentile(rebuildMs, 0.99));
    return 0;
}
