// The rally frame: ball motion, trail, speed limit, the end test, and keys
// one per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "match/match.h"
#include "match/rally.h"
#include "state/extended.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

float Speed() { return std::hypot(gs.ballVX, gs.ballVY); }

class MatchRallyTest : public GameTest {
protected:
    // Bats 0..3 at 100, the rally charged against bat 0 (no bonus target can
    // appear before a bat has touched the ball).
    void Field(uint8_t lastPaddle, float x, float y, float vx, float vy) {
        gs.lastPaddle = lastPaddle;
        for (uint16_t& p : gs.paddlePos) p = 100;
        gs.lastHitter = 5;
        gs.ballX = x;
        gs.ballY = y;
        gs.ballVX = vx;
        gs.ballVY = vy;
        for (int k = 0; k < 8; ++k) {
            gs.trailX[k] = x;
            gs.trailY[k] = y;
        }
    }
};

}  // namespace

TEST_F(MatchRallyTest, FirstFrameAfterTheServeMovesTheBallAndRemembersWhereItWas) {
    Field(1, 100, 20, 0.05f, 3);
    ShiftTrail();
    StepBall();
    EXPECT_EQ(gs.ballY, 23.0f);
    EXPECT_EQ(gs.ballX, 100.05f);
    EXPECT_EQ(gs.trailY[0], 20.0f);
    EXPECT_EQ(gs.trailX[0], 100.0f);
    ShiftTrail();
    StepBall();
    EXPECT_EQ(gs.trailY[0], 23.0f);
    EXPECT_EQ(gs.trailY[1], 20.0f);
    EXPECT_EQ(gs.trailY[7], 20.0f);
}

TEST_F(MatchRallyTest, ReferenceSpeedIsNineTenthsOfTheSpeedButNeverBelowTheServeSpeed) {
    struct Case {
        float vx, vy;
        uint8_t serveSpeed;
        float expected;
    };
    const Case cases[] = {
        {0.05f, 3, 3, 3.0f},  // 2.7 is raised to the serve speed
        {6, 8, 3, 9.0f},
        {0, 3.5f, 2, static_cast<float>(0.9_ext * 3.5_ext)},
        {0, -4, 4, 4.0f},
    };
    for (const Case& c : cases) {
        Field(1, 100, 100, c.vx, c.vy);
        gs.serveSpeed = c.serveSpeed;
        StepBall();
        EXPECT_EQ(gs.ballSpeed, c.expected) << c.vx << "," << c.vy;
    }
}

TEST_F(MatchRallyTest, SpeedCapActsOnlyAboveTenAndKeepsTheDirection) {
    struct Case {
        float vx, vy;
        int passes;  // multiplications by 0.99
    };
    const Case cases[] = {{6, 8, 0}, {10, 0, 0}, {10.05f, 0, 1}, {0, -10.8f, 8}, {-7.2f, 9.6f, 19}};
    for (const Case& c : cases) {
        gs.ballVX = c.vx;
        gs.ballVY = c.vy;
        CapBallSpeed();
        const double factor = std::pow(0.99, c.passes);
        EXPECT_NEAR(gs.ballVX, c.vx * factor, 1e-5) << c.vx << "," << c.vy;
        EXPECT_NEAR(gs.ballVY, c.vy * factor, 1e-5) << c.vx << "," << c.vy;
        EXPECT_LE(Speed(), 10.0f);
    }
}

TEST_F(MatchRallyTest, RallyEndsOnceTheBallReachesAnExitLine) {
    struct Case {
        const char* what;
        uint8_t lastPaddle;
        float x, y, vx, vy;
        uint64_t frames;
    };
    // The bats stand at 100, far from where these balls cross their lines.
    const Case cases[] = {
        {"exactly 197 at the bottom", 1, 150, 194, 0, 3, 1}, {"196.99 goes on", 1, 150, 193.99f, 0, 3, 2},
        {"exactly 2 at the top", 1, 150, 5, 0, -3, 1},       {"2.01 goes on", 1, 150, 5.01f, 0, -3, 2},
        {"exactly 2 at the left", 3, 5, 150, -3, 0, 1},      {"exactly 197 at the right", 3, 194, 150, 3, 0, 1},
    };
    for (const Case& c : cases) {
        headless::Reset();
        Field(c.lastPaddle, c.x, c.y, c.vx, c.vy);
        RunRally();
        EXPECT_EQ(headless::FramesPresented(), c.frames) << c.what;
    }
}

TEST_F(MatchRallyTest, DecidedMatchEndsTheRallyAfterTheFrameWhereverTheBallIs) {
    Field(1, 100, 60, 0.05f, 3);
    gs.matchWon = 1;
    RunRally();
    EXPECT_EQ(headless::FramesPresented(), 1u);
    EXPECT_EQ(gs.ballY, 63.0f);
}

TEST_F(MatchRallyTest, FastBallMovesAtFullSpeedOnceBeforeTheCap) {
    Field(1, 150, 100, 0, -10.8f);
    RunRally();
    // Frame 1 moves 10.8, then every frame moves by the capped speed.
    float v = -10.8f;
    float y = 100 - 10.8f;
    while (std::fabs(v) > 10) v = static_cast<float>(v * 0.99_ext);
    uint64_t frames = 1;
    for (; y > 2; ++frames) y = static_cast<float>(static_cast<Extended>(y) + v);
    EXPECT_EQ(headless::FramesPresented(), frames);
    EXPECT_EQ(gs.ballY, y);
    EXPECT_EQ(gs.ballVY, v);
}

TEST_F(MatchRallyTest, KeysTypedTogetherAreTakenOnePerFrameInOrder) {
    Field(1, 150, 100, 0, -3);
    headless::KeyAtMs(0, '2');
    headless::KeyAtMs(0, 0, kScanLeft);
    headless::KeyAtMs(0, '1');
    static std::vector<std::pair<uint8_t, uint64_t>> reads;
    reads.clear();
    headless::SetObserver({.onKeyRead = [](uint8_t b) { reads.emplace_back(b, headless::FramesPresented()); }});
    RunRally();
    const std::vector<std::pair<uint8_t, uint64_t>> expected = {{'2', 1}, {0, 2}, {kScanLeft, 2}, {'1', 3}};
    EXPECT_EQ(reads, expected);
    EXPECT_EQ(gs.paddleTarget[0], -4);
    EXPECT_EQ(gs.paddleTarget[1], -4);
}

TEST_F(MatchRallyTest, EscInARallyEndsTheProgramWithoutScoring) {
    Field(1, 150, 100, 0, -3);
    gs.score[0] = 7;
    headless::KeyAtMs(0, kKeyEsc);
    try {
        RunRally();
        FAIL() << "the rally returned";
    } catch (const headless::ProgramExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(headless::FramesPresented(), 1u);
    EXPECT_FALSE(platform::InGraphicsMode());
    EXPECT_EQ(gs.score[0], 7);
    std::string line = headless::Console();
    ASSERT_FALSE(line.empty());
    line.pop_back();
    EXPECT_TRUE(IsFarewellLine(line)) << line;
}
