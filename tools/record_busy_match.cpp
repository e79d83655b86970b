// Records a busy match into a replay file, as fast as the machine can, with a
// pinned clock: both players stand where the zombies come, whip often, now and
// then release a full charge, and are bitten down more than once. The mix test
// (tests/audio_mix.sh) plays it back with sound.
//
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build/tools/record_busy_match FILE [seconds]
//
// Prints how many of each sound the match asked for.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config.h"
#include "session/digest.h"
#include "session/replay.h"
#include "sound.h"
#include "tool_support.h"
#include "vexhollow.h"

namespace {

struct Hand {
    int up, down, left, right, attack;
};

// Walks one way for a while, then whips on a beat of its own; every fifth stroke
// is held to a full charge.
struct Script {
    Hand keys;
    int walkKey;
    int walkFrames;
    int beat;     // frames between two strokes
    int offset;   // this player's first stroke
};

void press(int sym, bool down) {
    holdKey(sym, down);
    pushKeyEvent(sym, down);
}

void steer(const Script& s, int frame) {
    const int t = frame - s.offset;
    if (frame == 1) press(s.walkKey, true);
    if (frame == 1 + s.walkFrames) press(s.walkKey, false);
    if (t < 0) return;
    const int stroke = t / s.beat;
    const int hold = stroke % 5 == 4 ? 36 : 8;  // 36 frames charge fully (3 a frame, above 99)
    if (t % s.beat == 0) press(s.keys.attack, true);
    if (t % s.beat == hold) press(s.keys.attack, false);
}

constexpr unsigned kSeed = 1;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE [seconds]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1][0] == '/' ? argv[1] : std::string(getcwd(nullptr, 0)) + "/" + argv[1];
    const int seconds = argc > 2 ? atoi(argv[2]) : 40;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char dir[] = "/tmp/vexhollow-busy-XXXXXX";  // keys.ini goes there, never into the caller's folder
    if (!mkdtemp(dir) || chdir(dir) != 0) return 2;

    clockPin(1000);
    if (!replayRecordStart(path.c_str())) return 1;
    static App app;
    if (startUp(&app, nullptr) != 0) return 1;
    // A seed of our own in place of the clock's, so two recordings are alike.
    // Start-up draws no random number, so playback, which seeds with this one
    // at the start, plays the same match.
    srand(replaySeed(kSeed));

    // Each stays near their home, where two spawn pits are, and whips on a beat of their own.
    const Script p1{{SDLK_w, SDLK_s, SDLK_a, SDLK_d, SDLK_LALT}, SDLK_s, 40, 45, 200};
    const Script p2{{SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RSHIFT}, SDLK_UP, 40, 52, 230};
    const int frames = seconds * 1000 / kFrameMs;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame == 2) pushKeyEvent(SDLK_RETURN, true);
        if (frame == 3) pushKeyEvent(SDLK_RETURN, false);
        if (frame >= 4) {
            steer(p1, frame - 4);
            steer(p2, frame - 4);
        }
        runFrame(&app);
        clockAdvance(kFrameMs);
    }
    replayFinish(gameDigest(&app));
    unlink("keys.ini");
    rmdir(dir);
    printf("%d frames: %d bites, %d whips, %d full-charge whips, %d screams, %d wake-ups, %d new waves\n", frames,
           soundPlayCount(kSoundBite), soundPlayCount(kSoundAttack), soundPlayCount(kSoundSpecialAttack),
           soundPlayCount(kSoundRexDeath) + soundPlayCount(kSoundOsricDeath), soundPlayCount(kSoundWakeup),
           soundPlayCount(kSoundNewWave));
    return 0;
}
