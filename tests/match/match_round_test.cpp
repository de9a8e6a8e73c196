// The start of a rally: what is reset, the serve and its two draws, and the
// first frame shown black and faded in.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "gfx/palette.h"
#include "gfx/resource.h"
#include "match/match.h"
#include "match/round.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

struct ServeRow {
    float x, y;
    bool alongX;  // the serve speed goes into ballVX (sides 2, 3) or ballVY
    int sign;
    uint8_t lastHitter;
};

// Side d: 12 pixels inside its bat line, towards the opposite bat.
constexpr ServeRow kServe[4] = {
    {100, 20, false, +1, 6},
    {100, 179, false, -1, 5},
    {20, 100, true, +1, 8},
    {179, 100, true, -1, 7},
};

using MatchRoundTest = GameTest;

}  // namespace

TEST_F(MatchRoundTest, ServeDrawsTheSideFirstAndThenTheDriftsSign) {
    for (uint8_t lastPaddle = 1; lastPaddle <= 3; ++lastPaddle) {
        std::set<uint32_t> sides;
        std::set<uint32_t> signs;
        for (uint32_t seed = 0; seed < 64; ++seed) {
            gs.lastPaddle = lastPaddle;
            gs.serveSpeed = static_cast<uint8_t>(2 + seed % 3);
            gs.ballVX = gs.ballVY = 99;
            platform::SetRandSeed(seed * 2654435761u);
            GeneratorMirror draws{platform::RandSeed()};
            const uint32_t d = draws.Random(lastPaddle + 1u);
            const uint32_t s = draws.Random(2);
            sides.insert(d);
            signs.insert(s);

            ServeBall();
            const ServeRow& row = kServe[d];
            const float drift = s == 1 ? 0.05f : -0.05f;
            const float speed = static_cast<float>(row.sign * gs.serveSpeed);
            EXPECT_EQ(gs.ballX, row.x);
            EXPECT_EQ(gs.ballY, row.y);
            EXPECT_EQ(gs.ballVX, row.alongX ? speed : drift);
            EXPECT_EQ(gs.ballVY, row.alongX ? drift : speed);
            EXPECT_EQ(gs.lastHitter, row.lastHitter);
            EXPECT_EQ(platform::RandSeed(), draws.seed) << "two draws per serve";
        }
        EXPECT_EQ(sides.size(), lastPaddle + 1u) << "every side in play serves";
        EXPECT_EQ(signs.size(), 2u);
    }
}

TEST_F(MatchRoundTest, StartRoundClearsTheLastRallyKeepsScoresAndFadesTheFirstFrameIn) {
    gs.lastPaddle = 2;
    gs.matchWon = 1;
    gs.bonusState = 7;
    gs.bonusParts = 2;
    gs.bonusAngle = 300;
    gs.frameCount = 33;
    for (int b = 0; b < 4; ++b) {
        gs.paddlePos[b] = static_cast<uint16_t>(40 + b);
        gs.paddleVel[b] = 3;
        gs.paddleTarget[b] = -4;
    }
    const uint16_t scores[9] = {12, 30, 7, 0, 0, 0, 0, 0, 0};
    std::copy(scores, scores + 9, gs.score);
    ReadPicture(1, gs.backdrop);
    SetBlackPalette();

    static std::vector<uint8_t> dacAtPresent, shown;
    headless::SetObserver({.onPresent = [](uint64_t) {
        dacAtPresent.assign(platform::DacTable(), platform::DacTable() + 768);
        shown.assign(platform::VideoMemory(), platform::VideoMemory() + kPictureBytes);
    }});
    StartRound();

    EXPECT_EQ(gs.matchWon, 0);
    EXPECT_EQ(gs.bonusState, 1);
    EXPECT_EQ(gs.bonusParts, 0);
    EXPECT_EQ(gs.bonusAngle, 0);
    EXPECT_EQ(gs.frameCount, 0);
    for (int b = 0; b <= 2; ++b) {
        EXPECT_EQ(gs.paddlePos[b], 100);
        EXPECT_EQ(gs.paddleVel[b], 0);
        EXPECT_EQ(gs.paddleTarget[b], 0);
    }
    // The bat not in play is left as it was.
    EXPECT_EQ(gs.paddlePos[3], 43);
    EXPECT_EQ(gs.paddleVel[3], 3);
    EXPECT_TRUE(std::equal(scores, scores + 9, gs.score));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(gs.trailX[k], gs.ballX);
        EXPECT_EQ(gs.trailY[k], gs.ballY);
    }

    EXPECT_EQ(headless::FramesPresented(), 1u);
    EXPECT_EQ(dacAtPresent, std::vector<uint8_t>(768, 0));
    ASSERT_EQ(shown.size(), static_cast<size_t>(kPictureBytes));
    EXPECT_EQ(shown[static_cast<int>(gs.ballY) * 320 + static_cast<int>(gs.ballX)], 15);
    for (int k = 0; k < 768; ++k) ASSERT_EQ(platform::DacTable()[k], gs.gamePalette[k] & 63) << k;
}
