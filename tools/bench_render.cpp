// Drawing benchmark: building every rotated sprite sheet, and renderGameplay
// with 300 zombies on screen. Prints medians and 99th percentiles.
// Run under the dummy drivers on an otherwise idle core, e.g.
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build/tools/bench_render [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "font.h"
#include "gameplay.h"
#include "render.h"
#include "sound.h"
#include "sprite.h"
#include "vexhollow.h"
#include "tool_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}


// A wave in full swing: 300 zombies of every look, walking and biting,
// spread over the arena at every heading.
void fillZombies(App* app, int count) {
    for (int i = 0; i < count; ++i) {
        Enemy& e = app->enemies[i * 3];  // spread over the table, as slots are reused
        e = Enemy{};
        e.active = 1;
        e.variant = rand() % app->enemyVariantCount;
        e.body.sprite = &app->enemySprite;
        e.body.x = 48 + rand() % (kScreenW - 96);
        e.body.y = 48 + rand() % (kScreenH - 96);
        e.body.angle = static_cast<float>(rand() % 360);
        e.body.state = rand() % 2;
        e.body.frame = static_cast<float>(e.variant * app->enemyFramesPerVariant + (rand() % 30) / 10.0);
        e.body.life = 0.1f;
        e.body.bounty = 0.10714286f;
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int frames = argc > 1 ? std::max(100, atoi(argv[1])) : 3000;

    static App app;
    clockPin(100000);
    appInit(&app);
    const auto initStart = Clock::now();
    renderInit(&app);
    const double renderInitMs = msSince(initStart);
    gameInit(&app);
    loadSFX();
    init_font();
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO);

    // Sheets: the same six builds as start-up, repeated for a steady figure.
    Sprite* sprites[] = {&app.player1.sprite,        &app.player2.sprite,        &app.enemySprite,
                         &app.head.sprite,           &app.player2.specialSprite, &app.player1.specialSprite};
    std::vector<double> sheetRuns, sheetCpu;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const double cpu = threadCpuMs();
        for (Sprite* s : sprites) sprite_gen_rotation(s);
        sheetRuns.push_back(msSince(start));
        sheetCpu.push_back(threadCpuMs() - cpu);
    }

    // Frames of play.
    srand(1);
    app.mode = kModePlaying;
    fillZombies(&app, 300);
    app.player1.charge = 60;
    app.player2.charge = 102;
    app.head.body.life = 21.0f;
    std::vector<double> times, cpuTimes;
    times.reserve(frames);
    cpuTimes.reserve(frames);
    const Uint32 grey = SDL_MapRGB(app.screen->format, 64, 64, 64);
    for (int i = 0; i < frames + 50; ++i) {
        SDL_FillRect(app.screen, nullptr, grey);
        gameplayRules(&app);  // what the frame shows (the drawing alone is timed)
        const auto start = Clock::now();
        const double cpu = threadCpuMs();
        renderGameplay(&app);
        const double ms = msSince(start);
        const double cpuSpent = threadCpuMs() - cpu;
        if (i >= 50) {  // the first frames open the fonts
            times.push_back(ms);
            cpuTimes.push_back(cpuSpent);
        }
        clockAdvance(kFrameMs);
    }
    int active = 0;
    for (const Enemy& e : app.enemies) active += e.active;

    printf("renderInit at start-up (video, pictures, first build of all sheets)  %8.1f ms\n", renderInitMs);
    // The first rebuild still pays for fresh memory as start-up does; later
    // ones reuse what the previous build freed.
    printf("all six sprite sheets rebuilt (2952 turns), %zu runs, first run %.1f ms\n", sheetRuns.size(),
           sheetRuns.front());
    printf("  wall time      median %8.1f ms   worst %8.1f ms\n", percentile(sheetRuns, 0.5),
           percentile(sheetRuns, 1.0));
    printf("  thread CPU     median %8.1f ms   worst %8.1f ms\n", percentile(sheetCpu, 0.5),
           percentile(sheetCpu, 1.0));
    printf("renderGameplay, %d zombies, %d frames\n", active, frames);
    printf("  wall time      median %8.3f ms   p99 %8.3f ms   max %8.3f ms\n", percentile(times, 0.5),
           percentile(times, 0.99), percentile(times, 1.0));
    printf("  thread CPU     median %8.3f ms   p99 %8.3f ms   max %8.3f ms\n", percentile(cpuTimes, 0.5),
           percentile(cpuTimes, 0.99), percentile(cpuTimes, 1.0));
    printf("goals: sheets < 500 ms, median < 3 ms, p99 < 6 ms\n");
    return 0;
}
