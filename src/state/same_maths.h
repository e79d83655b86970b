// Trigonometry the rules and the computer players share, with the same bits on
// every platform. Windows' C library rounds the last bit of a sine or cosine
// differently from glibc now and then (and loses many bits near the zeros), and
// the rules truncate such results to whole pixels, so a stray bit could put a
// Windows game out of step with a Linux one. Where the rules' inputs are a
// finite set (whole degrees, the 15-degree headings) the values come from a
// table of glibc's own results (same_maths_tables.inc, written by
// tools/same_maths_tables.py on Linux); glibc's single-precision sine is
// worked out here the way glibc does it; a distance is worked out from
// exactly rounded operations only.
#pragma once

// Whole degrees the tables hold; a value outside them (never met in play) is
// worked out by the C library.
constexpr int kSameMathsMinDegree = -360;
constexpr int kSameMathsMaxDegree = 360;

// cos and sin of degrees * pi / 180 (pi as a double), as glibc gives them.
// Whole degrees in the tables' range are held; other values go to the C library.
double degreeCos(double degrees);
double degreeSin(double degrees);

// cos and sin of the single-precision radians of a heading in degrees
// (float(degrees * pi / 180), widened again), as glibc gives them: the way a
// body steps along its 15-degree heading. Multiples of 15 in the tables' range
// are held; other values go to the C library.
double headingCos(double degrees);
double headingSin(double degrees);

// Single-precision cos and sin of radians, with glibc's bits: its own
// arithmetic for |radians| < 120 (all the rules use), the C library beyond.
float radianCosf(float radians);
float radianSinf(float radians);

// The length of (dx, dy): glibc's hypotf for finite values, which is the
// double square root of the exact squares' sum rounded once to float.
float pixelDistance(float dx, float dy);

// The whole degrees (0 to 359, truncated) of the direction (right, up): how
// players and zombies pick the heading they turn to.
int wholeDegreesToward(int up, int right);
// A zombie's sway off its heading at a time (+-30 degrees), and the whole
// degrees (0 to 359) of a heading so swayed.
double zombieSway(int now, int slot);
int swayedHeading(int base, double sway);
