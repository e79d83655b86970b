#include <cstring>

#include "font.h"
#include "resources.h"
#include "sound.h"
#include "support.h"
#include "vexhollow.h"

TEST(FrameDelay, SleepsOutTheRestOfThirtyThreeMilliseconds) {
    EXPECT_EQ(frameDelay(1000, 1000), 33);
    EXPECT_EQ(frameDelay(1000, 1010), 23);
    EXPECT_EQ(frameDelay(1000, 1033), 0);
    EXPECT_EQ(frameDelay(1000, 1040), 0);  // a late frame is not made up for
}

TEST(Clock, PinnedClockAdvancesInsteadOfSleeping) {
    clockPin(5000);
    EXPECT_EQ(gameTicks(), 5000u);
    handleDelay(4990);
    EXPECT_EQ(gameTicks(), 5023u);
}
