// The trigonometry the rules share between platforms: the tables hold exactly
// what glibc computes (what the game computed before they existed, so no
// recorded match changes), the float sines and the distance are glibc's
// cosf, sinf and hypotf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "state/same_maths.h"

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

// Worked out by the C library while the test runs, never folded by the compiler.
double libraryCos(double radians) {
    volatile double r = radians;
    return std::cos(r);
}

double librarySin(double radians) {
    volatile double r = radians;
    return std::sin(r);
}

double floatRadians(double degrees) { return static_cast<float>(degrees * kPi / 180.0); }

#ifdef __GLIBC__
#define ONLY_ON_GLIBC()
#else
#define ONLY_ON_GLIBC() GTEST_SKIP() << "the tables hold glibc's values; this C library is another"
#endif

TEST(SameMaths, EveryWholeDegreeIsGlibcsOwnResult) {
    ONLY_ON_GLIBC();
    for (int d = kSameMathsMinDegree; d <= kSameMathsMaxDegree; ++d) {
        SCOPED_TRACE(d);
        ASSERT_EQ(bitsOf(degreeCos(d)), bitsOf(libraryCos(d * kPi / 180.0)));
        ASSERT_EQ(bitsOf(degreeSin(d)), bitsOf(librarySin(d * kPi / 180.0)));
    }
}

TEST(SameMaths, EveryHeadingIsGlibcsOwnResultOnFloatRadians) {
    ONLY_ON_GLIBC();
    int held = 0;
    for (int h = kSameMathsMinDegree; h <= kSameMathsMaxDegree; h += 15, ++held) {
        SCOPED_TRACE(h);
        ASSERT_EQ(bitsOf(headingCos(h)), bitsOf(libraryCos(floatRadians(h))));
        ASSERT_EQ(bitsOf(headingSin(h)), bitsOf(librarySin(floatRadians(h))));
    }
    EXPECT_GE(held, 25);  // at least the 24 headings a body steps along, and 360
}

// Values outside the tables (never met in play) still come out as the C
// library gives them, and a wild value is no fault.
TEST(SameMaths, ValuesOutsideTheTablesGoToTheCLibrary) {
    for (double d : {0.5, -0.25, 89.999, 361.0, -361.0, 720.0, 1.0e7}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(bitsOf(degreeCos(d)), bitsOf(libraryCos(d * kPi / 180.0)));
        EXPECT_EQ(bitsOf(degreeSin(d)), bitsOf(librarySin(d * kPi / 180.0)));
    }
    for (double h : {7.0, 14.5, 375.0, -375.0, 1.0e7}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(bitsOf(headingCos(h)), bitsOf(libraryCos(floatRadians(h))));
        EXPECT_EQ(bitsOf(headingSin(h)), bitsOf(librarySin(floatRadians(h))));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(degreeCos(nan)));
    EXPECT_TRUE(std::isnan(headingSin(nan)));
    EXPECT_TRUE(std::isnan(degreeSin(std::numeric_limits<double>::infinity())));
}

// The float sines the idol pick-up takes: glibc's bits on every 101st float
// of either sign below 7 radians (every one with SAME_MATHS_EVERY_FLOAT=1,
// about a minute), and the edges of the own arithmetic's range.
TEST(SameMaths, FloatSinesAreGlibcsCosfAndSinf) {
    ONLY_ON_GLIBC();
    const uint32_t step = std::getenv("SAME_MATHS_EVERY_FLOAT") ? 1 : 101;
    const uint32_t top = bitsOf(7.0f);
    for (uint32_t sign : {0u, 0x80000000u}) {
        for (uint32_t b = 0; b <= top; b += step) {
            float x;
            const uint32_t u = b | sign;
            std::memcpy(&x, &u, sizeof x);
            volatile float vx = x;
            ASSERT_EQ(bitsOf(radianCosf(x)), bitsOf(std::cos(static_cast<float>(vx)))) << std::hexfloat << x;
            ASSERT_EQ(bitsOf(radianSinf(x)), bitsOf(std::sin(static_cast<float>(vx)))) << std::hexfloat << x;
        }
    }
    for (float x : {0x1p-12f, 0x1.fffffep-13f, 0x1.921FB6p-1f, 0x1.921FB4p-1f, 119.99999f, 120.0f, 1000.0f, 1e30f,
                    -119.99999f, -120.0f, std::numeric_limits<float>::infinity()}) {
        volatile float vx = x;
        EXPECT_EQ(bitsOf(radianCosf(x)), bitsOf(std::cos(static_cast<float>(vx)))) << std::hexfloat << x;
        EXPECT_EQ(bitsOf(radianSinf(x)), bitsOf(std::sin(static_cast<float>(vx)))) << std::hexfloat << x;
    }
    EXPECT_TRUE(std::isnan(radianCosf(std::numeric_limits<float>::quiet_NaN())));
}

// Offsets across the arena and beyond, whole, halves and odd fractions, both
// signs, and some tiny ones: the same bits as glibc's hypotf.
TEST(SameMaths, PixelDistanceIsGlibcsHypotf) {
    ONLY_ON_GLIBC();
    uint64_t s = 7;
    auto next = [&s] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 32);
    };
    long checked = 0;
    for (int i = 0; i < 3000000; ++i) {
        const uint32_t a = next(), b = next();
        float dx, dy;
        if (i % 3 == 0) {  // any float bits in the arena's range
            dx = std::ldexp(static_cast<float>(a >> 8), -static_cast<int>(a & 31)) * ((a & 32) ? -1.0f : 1.0f);
            dy = std::ldexp(static_cast<float>(b >> 8), -static_cast<int>(b & 31)) * ((b & 32) ? -1.0f : 1.0f);
        } else {  // positions' differences with the fractions movement gives
            dx = static_cast<float>(static_cast<int>(a % 2400001u) - 1200000) / 1000.0f;
            dy = static_cast<float>(static_cast<int>(b % 1800001u) - 900000) / 1000.0f + (b >> 30) * 0.1f;
        }
        volatile float vx = dx, vy = dy;
        ASSERT_EQ(bitsOf(pixelDistance(dx, dy)), bitsOf(std::hypot(vx, vy))) << dx << " " << dy;
        ++checked;
    }
    for (float dx : {0.0f, -0.0f, 1e-30f, 3.0f, -1024.0f, 1023.99994f})
        for (float dy : {0.0f, 4.0f, -767.5f, 1e-20f}) {
            volatile float vx = dx, vy = dy;
            EXPECT_EQ(bitsOf(pixelDistance(dx, dy)), bitsOf(std::hypot(vx, vy))) << dx << " " << dy;
        }
    EXPECT_EQ(checked, 3000000);
}

}  // namespace
