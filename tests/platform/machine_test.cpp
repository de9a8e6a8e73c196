// The keyboard buffer, the random generator and the retrace clock of the
// machine model.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/headless/headless.h"

TEST(KeyboardBuffer, HoldsFifteenKeystrokesAndDropsTheRest) {
    platform::ResetMachine();
    for (int k = 0; k < 20; ++k) EXPECT_EQ(platform::PushKeystroke(static_cast<uint8_t>('a' + k), 0), k < 15);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(platform::TakeKeyByte(), 'a' + k);
    EXPECT_FALSE(platform::KeyWaiting());
}

TEST(KeyboardBuffer, ExtendedKeyIsZeroThenItsScanCode) {
    headless::Reset();
    platform::PushKeystroke(0, 80);
    platform::PushKeystroke('P', 0x19);
    EXPECT_EQ(platform::ReadKey(), 0);
    EXPECT_TRUE(platform::KeyPressed()) << "the scan code is still waiting";
    EXPECT_EQ(platform::ReadKey(), 80);
    EXPECT_EQ(platform::ReadKey(), 'P');
    EXPECT_FALSE(platform::KeyPressed());
}

TEST(KeyboardBuffer, KeyWaitWithNothingToComeFailsClearly) {
    headless::Reset();
    EXPECT_THROW(platform::ReadKey(), headless::ScriptExhausted);
}

TEST(RandomGenerator, DrawsStayInRangeAndSpreadOverIt) {
    platform::SetRandSeed(12345);
    int seen[7] = {};
    for (int k = 0; k < 7000; ++k) {
        uint32_t r = platform::Random(7);
        ASSERT_LT(r, 7u);
        ++seen[r];
    }
    for (int n : seen) EXPECT_NEAR(n, 1000, 150);
    EXPECT_EQ(platform::Random(0), 0u);
}

TEST(Retrace, FollowsAFixedGridWithoutDrift) {
    headless::Reset();
    // Grid points at k x 14268.19 microseconds, rounded up.
    platform::WaitRetrace();
    EXPECT_EQ(headless::NowMicros(), 14269u);
    // Entered right on a retrace, the wait lasts until the next one.
    platform::WaitRetrace();
    EXPECT_EQ(headless::NowMicros(), 28537u);
    // A late frame is not made up for: after 20 ms of work the next retrace
    // is the third grid point, not the second.
    platform::Delay(20);
    platform::WaitRetrace();
    EXPECT_EQ(headless::NowMicros(), 57073u);
    for (int k = 0; k < 70086 - 4; ++k) platform::WaitRetrace();
    EXPECT_EQ(headless::NowMicros(), 1000000000u) << "1000 s of retraces land exactly on 1000 s";
}
