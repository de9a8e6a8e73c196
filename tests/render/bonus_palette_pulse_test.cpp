// The five pulsing field colours: written on frames 1 and 26 of every 50,
// doubled in the second half, through the colour table's six bits.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "render/pulse.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

class PalettePulseTest : public GameTest {};

}  // namespace

TEST_F(PalettePulseTest, WritesOnlyColours88To92OnFrames1And26) {
    // Stored components of colours 88..92, and how the doubled ones show.
    const uint8_t stored[15] = {0, 5, 31, 32, 40, 63, 1, 16, 17, 30, 33, 62, 10, 20, 50};
    const uint8_t doubled[15] = {0, 10, 62, 0, 16, 62, 2, 32, 34, 60, 2, 60, 20, 40, 36};
    std::memcpy(gs.gamePalette + 264, stored, 15);

    // Every colour starts at 7, so any stray write shows.
    platform::DacSetWriteIndex(0);
    for (int k = 0; k < 768; ++k) platform::DacWrite(7);
    DacSnapshot storedDacSnapshot, doubledDacSnapshot;
    storedDacSnapshot.fill(7);
    doubledDacSnapshot.fill(7);
    std::memcpy(storedDacSnapshot.data() + 264, stored, 15);
    std::memcpy(doubledDacSnapshot.data() + 264, doubled, 15);

    gs.frameCount = 0;
    DacSnapshot before = Dac();
    for (int frame = 1; frame <= 101; ++frame) {
        PulsePalette();
        const DacSnapshot now = Dac();
        const int phase = frame % 50;
        EXPECT_EQ(gs.frameCount, phase) << "frame " << frame;
        if (phase == 1)
            EXPECT_EQ(now, storedDacSnapshot) << "frame " << frame;
        else if (phase == 26)
            EXPECT_EQ(now, doubledDacSnapshot) << "frame " << frame;
        else
            EXPECT_EQ(now, before) << "frame " << frame << " wrote the colour table";
        before = now;
    }
}
