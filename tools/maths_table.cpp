// The rules' trigonometry on this build, one line per input (or per row of
// inputs, hashed), so that the Linux and the Windows builds can be compared
// line for line: a line that differs names the computation and its input.
//
//   tools/maths_table              every line below; a few seconds
//
// Finite sets, every input, through the game's own functions:
//   degree D  cos sin     whole degrees (whips, the computer's looks ahead)
//   heading H cos sin     the 15-degree headings bodies step along
//   toward DX hash        truncated degrees toward (DX, DY), every DY in
//                         -800..800 (zombies, players), DX in -1100..1100
// Samples of continuous inputs (the stored replays and seeded matches are
// their test):
//   sway NOW hash         a zombie's swayed heading, every slot, bases 0/180/359
//   distance N hash       pixel distances of float offsets
//   idol/special/pickup/octant  the rules' and the computer's expressions
//                         (some copied) on float angles and offsets
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "state/same_maths.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

uint64_t bitsOf(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

uint32_t bitsOf(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// FNV-1a over the values fed to it.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
};

// A fixed sequence of floats in -1100..1100 with fractional parts.
struct Offsets {
    uint64_t s = 0x9e3779b97f4a7c15ull;
    float next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t r = static_cast<uint32_t>(s >> 32);
        return static_cast<float>(static_cast<int>(r % 2200001u) - 1100000) / 1000.0f +
               static_cast<float>(r >> 28) / 64.0f;
    }
};

void degrees() {
    for (int d = kSameMathsMinDegree; d <= kSameMathsMaxDegree; ++d)
        std::printf("degree %d %016llx %016llx\n", d, static_cast<unsigned long long>(bitsOf(degreeCos(d))),
                    static_cast<unsigned long long>(bitsOf(degreeSin(d))));
    for (int h = kSameMathsMinDegree; h <= kSameMathsMaxDegree; h += 15)
        std::printf("heading %d %016llx %016llx\n", h, static_cast<unsigned long long>(bitsOf(headingCos(h))),
                    static_cast<unsigned long long>(bitsOf(headingSin(h))));
}

void toward() {
    for (int dx = -1100; dx <= 1100; ++dx) {
        Hash h;
        for (int dy = -800; dy <= 800; ++dy) h.add(static_cast<uint64_t>(wholeDegreesToward(-dy, dx)));
        std::printf("toward %d %016llx\n", dx, static_cast<unsigned long long>(h.h));
    }
}

// The first hour of a match, every 997 ms, every path slot.
void sway() {
    Hash h;
    int n = 0;
    for (int now = 0; now < 3600000; now += 997) {
        for (int slot = 0; slot <= 3000; ++slot) {
            const double s = zombieSway(now, slot);
            h.add(static_cast<uint64_t>(swayedHeading(0, s) * 1000000 + swayedHeading(180, s) * 1000 +
                                        swayedHeading(359, s)));
        }
        if (++n % 100 == 0) std::printf("sway %d %016llx\n", now, static_cast<unsigned long long>(h.h));
    }
    std::printf("sway end %016llx\n", static_cast<unsigned long long>(h.h));
}

void distances() {
    Offsets o;
    Hash h;
    for (int n = 1; n <= 2000000; ++n) {
        const float dx = o.next(), dy = o.next();
        h.add(bitsOf(pixelDistance(dx, dy)));
        if (n % 100000 == 0) std::printf("distance %d %016llx\n", n, static_cast<unsigned long long>(h.h));
    }
}

// Float angles 0..360 (every 1021st float, and every whole degree), through
// the special's flight (gameplay, and the computer's carry forecast: the same
// call), the pick-up's step behind the idol (gameplay: float sines) and a
// copy of the carried idol's expression (movement).
struct AngleHashes {
    Hash idol, special, pick;

    void add(float angle) {
        const float a = static_cast<float>(angle * kPi / 180.0);
        idol.add(bitsOf(static_cast<float>(std::cos(static_cast<double>(a)) * 16.0)));
        idol.add(bitsOf(static_cast<float>(std::sin(static_cast<double>(a)) * 16.0)));
        special.add(bitsOf(static_cast<float>(16 * degreeCos(angle))));
        special.add(bitsOf(static_cast<float>(16 * degreeSin(angle))));
        pick.add(bitsOf(16 * radianCosf(a)));
        pick.add(bitsOf(16 * radianSinf(a)));
    }

    void print(const char* range) const {
        std::printf("idol %s %016llx\n", range, static_cast<unsigned long long>(idol.h));
        std::printf("special %s %016llx\n", range, static_cast<unsigned long long>(special.h));
        std::printf("pickup %s %016llx\n", range, static_cast<unsigned long long>(pick.h));
    }
};

void angles() {
    const uint32_t top = bitsOf(360.0f);
    for (uint32_t chunk = 0; chunk <= top; chunk += 1u << 24) {
        AngleHashes h;
        for (uint32_t b = chunk; b < chunk + (1u << 24) && b <= top; b += 1021) {
            float angle;
            std::memcpy(&angle, &b, sizeof angle);
            h.add(angle);
        }
        char range[16];
        std::snprintf(range, sizeof range, "%08x", static_cast<unsigned>(chunk));
        h.print(range);
    }
    AngleHashes whole;  // the headings bodies settle on
    for (int d = 0; d <= 360; ++d) whole.add(static_cast<float>(d));
    whole.print("whole");
}

// The computer's pick of one of eight directions toward a point (a copy of
// keysToward's arithmetic) on float offsets.
void octants() {
    Offsets o;
    Hash h;
    for (int n = 1; n <= 1000000; ++n) {
        const float fx = o.next(), fy = o.next(), tx = o.next(), ty = o.next();
        const double dx = tx - fx, dy = fy - ty;
        double deg = std::atan2(dy, dx) * 180.0 / kPi;
        if (deg < 0) deg += 360.0;
        h.add(static_cast<uint64_t>(std::lround(deg / 45.0) % 8));
        if (n % 100000 == 0) std::printf("octant %d %016llx\n", n, static_cast<unsigned long long>(h.h));
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as on Linux
#endif
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s (no arguments)\n", argv[0]);
        return 2;
    }
    degrees();
    toward();
    sway();
    distances();
    angles();
    octants();
    return 0;
}
