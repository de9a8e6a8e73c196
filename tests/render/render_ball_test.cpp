// The ball's shaded disc, clipped to the field, and the trail's dots.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "render/ball.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

using Pixels = std::map<std::pair<int, int>, int>;  // (x, y) -> colour

// Pixels that DrawBall writes: those equal over two different backgrounds.
Pixels Drawn() {
    std::vector<uint8_t> first(kPictureBytes);
    std::memset(gs.backBuffer, 0xA5, kPictureBytes);
    DrawBall();
    std::memcpy(first.data(), gs.backBuffer, kPictureBytes);
    std::memset(gs.backBuffer, 0x5A, kPictureBytes);
    DrawBall();
    Pixels drawn;
    for (int k = 0; k < kPictureBytes; ++k)
        if (first[k] == gs.backBuffer[k]) drawn[{k % 320, k / 320}] = first[k];
    return drawn;
}

// Shades of the disc by distance from the centre pixel.
int Shade(int dx, int dy) {
    switch (dx * dx + dy * dy) {
        case 0: return 15;
        case 1: return 12;
        case 2: return 11;
        default: return 9;  // distance 2 and 2.24
    }
}

void PutBall(float x, float y) {
    gs.ballX = x;
    gs.ballY = y;
}

void TrailAt(float x, float y) {
    for (int k = 0; k < 8; ++k) {
        gs.trailX[k] = x;
        gs.trailY[k] = y;
    }
}

struct DiscCase {
    float x, y;
    int centreX, centreY;  // the pixel of dx = dy = 0
    int minDx, maxDx;      // the columns left after clipping
};

using RenderBallTest = GameTest;

}  // namespace

TEST_F(RenderBallTest, DiscHasTwentyOnePixelsShadedAndClippedToTheField) {
    const DiscCase cases[] = {
        {100.7f, 100.2f, 100, 100, -2, 2},
        {199.5f, 100, 199, 100, -2, 0},  // nothing in the score panel
        {-0.5f, 50, 0, 50, 0, 2},
    };
    for (const DiscCase& c : cases) {
        PutBall(c.x, c.y);
        TrailAt(150, 150);
        Pixels want;
        want[{150, 150}] = 87;
        for (int dx = c.minDx; dx <= c.maxDx; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (std::abs(dx) + std::abs(dy) < 4) want[{c.centreX + dx, c.centreY + dy}] = Shade(dx, dy);
        EXPECT_EQ(Drawn(), want) << c.x << "," << c.y;
    }
}

TEST_F(RenderBallTest, JustAboveTheTopEdgeTwoDiscRowsLandOnRowZero) {
    PutBall(50, -0.5f);
    TrailAt(150, 150);
    const Pixels want = {
        {{150, 150}, 87},
        // Row 0 keeps the dy = 1 row, drawn after dy = 0.
        {{48, 0}, 9},
        {{49, 0}, 11},
        {{50, 0}, 12},
        {{51, 0}, 11},
        {{52, 0}, 9},
        {{49, 1}, 9},
        {{50, 1}, 9},
        {{51, 1}, 9},
    };
    EXPECT_EQ(Drawn(), want);
}

TEST_F(RenderBallTest, TrailDotsFadeAndTheOlderWinsWhereTwoMeet) {
    PutBall(100, 100);
    for (int k = 0; k < 8; ++k) {
        gs.trailX[k] = 60.9f + 3 * k;
        gs.trailY[k] = 40.2f;
    }
    gs.trailX[5] = gs.trailX[2];  // entry 5 falls on entry 2's pixel
    const Pixels drawn = Drawn();
    for (int k : {0, 1, 3, 4, 6, 7}) EXPECT_EQ(drawn.at({60 + 3 * k, 40}), 80 + k) << k;
    EXPECT_EQ(drawn.at({66, 40}), 85);
    EXPECT_EQ(drawn.count({75, 40}), 0u);
}

TEST_F(RenderBallTest, FirstFrameShowsNoTrail) {
    PutBall(100, 20);
    TrailAt(100, 20);
    const Pixels drawn = Drawn();
    EXPECT_EQ(drawn.size(), 21u);
    EXPECT_EQ(drawn.at({100, 20}), 15);
}
