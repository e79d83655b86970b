// Start-up benchmark: wall time from process start to the first flipped frame,
// with the share of each start-up step, and the peak resident memory.
// Run under the dummy drivers, e.g.
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build/tools/bench_startup
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

#include "vexhollow.h"

namespace {

// Milliseconds since the kernel started this process (jiffy resolution).
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22 (starttime) follows the command name, which is in parentheses.
    size_t pos = text.rfind(')');
    if (pos == std::string::npos) return -1;
    unsigned long long startTicks = 0;
    int field = 2;
    for (size_t i = pos + 1; i < text.size() && field < 22; ++i)
        if (text[i] == ' ' && ++field == 22) startTicks = std::stoull(text.substr(i + 1));
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double nowMs = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

}  // namespace

int main() {
    const double atMain = msSinceProcessStart();
    const auto mainStart = std::chrono::steady_clock::now();
    static App app;
    StartupTimes times{};
    if (startUp(&app, &times) != 0) {
        fprintf(stderr, "SDL could not start\n");
        return 1;
    }
    runFrame(&app);  // the first frame: menu, music, fonts at their first sizes
    const double sinceMain =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mainStart).count();
    const double total = atMain >= 0 ? atMain + sinceMain : sinceMain;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    printf("start-up to first flipped frame   %8.1f ms\n", total);
    printf("  process start to main           %8.1f ms (10 ms resolution)\n", atMain);
    printf("  audio device                    %8.1f ms\n", times.audioMs);
    printf("  video, pictures, sprite sheets  %8.1f ms\n", times.videoAndPicturesMs);
    printf("  first game (arena decoded)      %8.1f ms\n", times.gameInitMs);
    printf("  key bindings                    %8.1f ms\n", times.keysMs);
    printf("  sound effects decoded           %8.1f ms\n", times.soundsMs);
    printf("  font library                    %8.1f ms\n", times.fontsMs);
    printf("peak resident memory              %8.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
