#include "state/same_maths.h"

#include <cmath>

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

float pixelDistance(float dx, float dy) {
    // A float's square is exact in a double; the sum and the root round
    // correctly everywhere (IEEE), so no C library's last bit enters.
    const double x = dx, y = dy;
    return static_cast<float>(std::sqrt(x * x + y * y));
}
