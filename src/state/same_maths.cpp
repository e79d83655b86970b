#include "state/same_maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kDegrees = kSameMathsMaxDegree - kSameMathsMinDegree + 1;
constexpr int kHeadingStep = 15;
constexpr int kHeadings = (kSameMathsMaxDegree - kSameMathsMinDegree) / kHeadingStep + 1;

// kDegreeCos[d - kSameMathsMinDegree] = cos(d * kPi / 180.0) and so on.
#include "state/same_maths_tables.inc"

static_assert(sizeof kDegreeCos / sizeof kDegreeCos[0] == kDegrees, "a cosine for every whole degree");
static_assert(sizeof kDegreeSin / sizeof kDegreeSin[0] == kDegrees, "a sine for every whole degree");
static_assert(sizeof kHeadingCos / sizeof kHeadingCos[0] == kHeadings, "a cosine for every heading");
static_assert(sizeof kHeadingSin / sizeof kHeadingSin[0] == kHeadings, "a sine for every heading");

// The whole degree a value holds, or false when it is not one in the tables' range.
bool wholeDegree(double degrees, int* whole) {
    if (!(degrees >= kSameMathsMinDegree && degrees <= kSameMathsMaxDegree)) return false;
    *whole = static_cast<int>(degrees);
    return *whole == degrees;
}

// The table slot of a heading, or -1 when it is not a multiple of 15 in range.
int headingSlot(double degrees) {
    int whole = 0;
    if (!wholeDegree(degrees, &whole) || whole % kHeadingStep != 0) return -1;
    return (whole - kSameMathsMinDegree) / kHeadingStep;
}

double headingRadians(double degrees) { return static_cast<double>(static_cast<float>(degrees * kPi / 180.0)); }

// glibc's cosf and sinf below 120 radians: Arm's algorithm from its
// optimized-routines (Copyright (c) 2018 Arm Ltd, MIT licence: see
// LICENSES/Arm-optimized-routines-MIT.txt), as glibc 2.36 ships it. Double arithmetic only (IEEE-exact steps, no library call), so
// every platform gets glibc's bits; tests/test_same_maths.cpp holds it to
// glibc's own results.
struct SineConstants {
    double sign[4];
    double halfPiInverse;  // 2/pi scaled by 2^24: the quadrant lands in bits 24..31
    double halfPi;
    double c0, c1, c2, c3, c4;  // cosine polynomial
    double s1, s2, s3;          // sine polynomial
};

// The second row works out -cos, for the quadrants where that comes out negated.
constexpr SineConstants kSine[2] = {
    {{1.0, -1.0, -1.0, 1.0}, 0x1.45F306DC9C883p+23, 0x1.921FB54442D18p0, 0x1p0, -0x1.ffffffd0c621cp-2,
     0x1.55553e1068f19p-5, -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16, -0x1.555545995a603p-3,
     0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13},
    {{1.0, -1.0, -1.0, 1.0}, 0x1.45F306DC9C883p+23, 0x1.921FB54442D18p0, -0x1p0, 0x1.ffffffd0c621cp-2,
     -0x1.55553e1068f19p-5, 0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16, -0x1.555545995a603p-3,
     0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13},
};

// Sign and exponent bits of a float, without the sign: a cheap size class.
uint32_t sizeClass(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return (u >> 20) & 0x7ff;
}

// The sine (even quadrant) or cosine (odd) polynomial on x in [-pi/4, pi/4].
float sinePolynomial(double x, double x2, const SineConstants* p, int quadrant) {
    if ((quadrant & 1) == 0) {
        const double x3 = x * x2;
        const double s1 = p->s2 + x2 * p->s3;
        const double x7 = x3 * x2;
        const double s = x + x3 * p->s1;
        return static_cast<float>(s + x7 * s1);
    }
    const double x4 = x2 * x2;
    const double c2 = p->c3 + x2 * p->c4;
    const double c1 = p->c0 + x2 * p->c1;
    const double x6 = x4 * x2;
    const double c = c1 + x4 * p->c2;
    return static_cast<float>(c + x6 * c2);
}

// x less its nearest multiple of pi/2, and that multiple's quadrant.
double reduceToQuarter(double x, int* quadrant) {
    const double r = x * kSine[0].halfPiInverse;
    const int n = (static_cast<int32_t>(r) + 0x800000) >> 24;
    *quadrant = n;
    return x - n * kSine[0].halfPi;
}

constexpr float kQuarterPi = 0x1.921FB6p-1f;
constexpr float kTiny = 0x1p-12f;
constexpr float kReduceLimit = 120.0f;

// sinf (cosine = false) or cosf (cosine = true) as glibc works them out.
float glibcSine(float y, bool cosine) {
    const double x = y;
    if (sizeClass(y) < sizeClass(kQuarterPi)) {
        if (sizeClass(y) < sizeClass(kTiny)) return cosine ? 1.0f : y;
        return sinePolynomial(x, x * x, &kSine[0], cosine ? 1 : 0);
    }
    int n = 0;
    const double r = reduceToQuarter(x, &n);
    const double s = kSine[0].sign[n & 3];
    const SineConstants* p = (n & 2) ? &kSine[1] : &kSine[0];
    return sinePolynomial(r * s, r * r, p, cosine ? n ^ 1 : n);
}

bool glibcSineRange(float y) { return sizeClass(y) < sizeClass(kReduceLimit); }

}  // namespace

double degreeCos(double degrees) {
    int whole = 0;
    return wholeDegree(degrees, &whole) ? kDegreeCos[whole - kSameMathsMinDegree] : std::cos(degrees * kPi / 180.0);
}

double degreeSin(double degrees) {
    int whole = 0;
    return wholeDegree(degrees, &whole) ? kDegreeSin[whole - kSameMathsMinDegree] : std::sin(degrees * kPi / 180.0);
}

double headingCos(double degrees) {
    const int slot = headingSlot(degrees);
    return slot >= 0 ? kHeadingCos[slot] : std::cos(headingRadians(degrees));
}

double headingSin(double degrees) {
    const int slot = headingSlot(degrees);
    return slot >= 0 ? kHeadingSin[slot] : std::sin(headingRadians(degrees));
}

float radianCosf(float radians) { return glibcSineRange(radians) ? glibcSine(radians, true) : std::cos(radians); }

float radianSinf(float radians) { return glibcSineRange(radians) ? glibcSine(radians, false) : std::sin(radians); }

float pixelDistance(float dx, float dy) {
    // A float's square is exact in a double; the sum and the root round
    // correctly everywhere (IEEE), so no C library's last bit enters.
    const double x = dx, y = dy;
    return static_cast<float>(std::sqrt(x * x + y * y));
}

// The C libraries' atan2 differ in a last bit now and then, but over whole
// pixel offsets across the arena never in these truncated degrees (the
// maths_table tool checks every pair on both builds).
int wholeDegreesToward(int up, int right) {
    const double wanted = std::atan2(static_cast<double>(up), static_cast<double>(right)) * 180.0 / 3.14159265358979323846;
    return static_cast<int>(wanted + 720.0) % 360;
}

int swayedHeading(int base, double sway) { return static_cast<int>(base + 720 + sway) % 360; }

// A slow sway of +-30 degrees, out of step from one zombie to the next. The C
// libraries' sines differ in last bits here (near the zeros in many), but the
// truncated heading has not differed in any case measured (maths_table).
double zombieSway(int now, int slot) {
    constexpr double pi = 3.14159265358979323846;
    return 30.0 * std::sin(pi * (now / 5000.0 + slot / 20.0));
}
