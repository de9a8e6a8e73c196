// Points at the end of a rally, the decision, the panel refresh and the
// round-end key.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "match/match.h"
#include "match/scoring.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

struct AwardCase {
    const char* what;
    uint8_t lastPaddle;
    uint8_t targetScoreTens;
    uint8_t lastHitter;
    float x, y;  // where the ball left the field
    uint8_t matchWon;
    std::array<uint16_t, 4> before;
    std::array<uint16_t, 4> after;
    uint8_t lastHitterAfter;
    uint8_t matchWonAfter;
    bool decided;
};

void PrintTo(const AwardCase& c, std::ostream* os) { *os << c.what; }

class MatchAwardTest : public ::testing::TestWithParam<AwardCase> {
protected:
    void SetUp() override { ResetGameState(); }
};

}  // namespace

TEST_P(MatchAwardTest, PointsGoByWhoTouchedLastAndWhereTheBallLeft) {
    const AwardCase& c = GetParam();
    gs.lastPaddle = c.lastPaddle;
    gs.targetScoreTens = c.targetScoreTens;
    gs.lastHitter = c.lastHitter;
    gs.ballX = c.x;
    gs.ballY = c.y;
    gs.matchWon = c.matchWon;
    std::copy(c.before.begin(), c.before.end(), gs.score);
    AwardPoints();
    EXPECT_EQ((std::array<uint16_t, 4>{gs.score[0], gs.score[1], gs.score[2], gs.score[3]}), c.after);
    for (int i = 4; i < 9; ++i) EXPECT_EQ(gs.score[i], 0);
    EXPECT_EQ(gs.lastHitter, c.lastHitterAfter);
    EXPECT_EQ(gs.matchWon, c.matchWonAfter);
    EXPECT_EQ(IsMatchDecided(), c.decided);
}

INSTANTIATE_TEST_SUITE_P(
    Rallies, MatchAwardTest,
    ::testing::Values(
        AwardCase{"bat 1 wins across the top", 1, 9, 1, 100, 1.5f, 0, {0, 0, 0, 0}, {0, 10, 0, 0}, 1, 0, false},
        AwardCase{"bat 0 wins across the bottom", 1, 9, 0, 100, 197, 0, {5, 5, 0, 0}, {15, 5, 0, 0}, 0, 0, false},
        AwardCase{"own goal at the top, 2 players", 1, 9, 0, 100, 2, 0, {0, 0, 0, 0}, {0, 3, 0, 0}, 5, 0, false},
        AwardCase{"own goal at the top, 3 players", 2, 9, 0, 100, 2, 0, {0, 0, 0, 0}, {0, 3, 3, 0}, 5, 0, false},
        AwardCase{"own goal at the top, 4 players", 3, 9, 0, 100, 2, 0, {0, 0, 0, 0}, {0, 3, 3, 3}, 5, 0, false},
        AwardCase{"own goal at the bottom", 3, 9, 1, 60, 197, 0, {1, 1, 1, 1}, {4, 1, 4, 4}, 6, 0, false},
        AwardCase{"own goal at the left", 3, 9, 2, 2, 60, 0, {0, 0, 0, 0}, {3, 3, 0, 3}, 7, 0, false},
        AwardCase{"own goal at the right", 3, 9, 3, 199, 60, 0, {0, 0, 0, 0}, {3, 3, 3, 0}, 8, 0, false},
        AwardCase{"untouched serve at bat 1 leaves left, 2 players",
                  1,
                  9,
                  6,
                  1,
                  100,
                  0,
                  {0, 0, 0, 0},
                  {3, 0, 0, 0},
                  6,
                  0,
                  false},
        AwardCase{"untouched serve at bat 1 leaves left, 3 players",
                  2,
                  9,
                  6,
                  1,
                  100,
                  0,
                  {0, 0, 0, 0},
                  {3, 0, 3, 0},
                  6,
                  0,
                  false},
        AwardCase{"untouched serve at bat 1 leaves left, 4 players",
                  3,
                  9,
                  6,
                  1,
                  100,
                  0,
                  {0, 0, 0, 0},
                  {3, 0, 3, 3},
                  6,
                  0,
                  false},
        AwardCase{"serve at the right wall, 3 players", 2, 9, 8, 198, 100, 0, {0, 0, 0, 0}, {3, 3, 3, 0}, 8, 0, false},
        AwardCase{
            "+10 reaches the limit, matchWon stays 0", 1, 1, 0, 100, 198, 0, {0, 9, 0, 0}, {10, 9, 0, 0}, 0, 0, true},
        AwardCase{"+10 short of the limit", 1, 2, 0, 100, 198, 0, {9, 0, 0, 0}, {19, 0, 0, 0}, 0, 0, false},
        AwardCase{"+3 takes two bats to the limit", 2, 3, 7, 1, 100, 0, {27, 28, 29, 0}, {30, 31, 29, 0}, 7, 1, true},
        AwardCase{"+3 the loser already at the limit", 1, 1, 5, 100, 1, 0, {10, 0, 0, 0}, {10, 3, 0, 0}, 5, 1, true},
        AwardCase{"bonus decided: no points", 1, 1, 4, 100, 100, 1, {10, 0, 0, 0}, {10, 0, 0, 0}, 4, 1, true},
        AwardCase{
            "bat touch in the deciding frame: no +10", 1, 1, 1, 100, 100, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 1, true},
        AwardCase{
            "no limit: never decided, scores wrap", 1, 0, 6, 100, 198, 0, {65534, 0, 0, 0}, {1, 0, 0, 0}, 6, 0, false},
        AwardCase{"no limit, +10", 1, 0, 0, 100, 198, 0, {995, 0, 0, 0}, {1005, 0, 0, 0}, 0, 0, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class MatchRoundEndTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (int k = 0; k < kPictureBytes; ++k) {
            gs.backdrop[k] = static_cast<uint8_t>(k % 251);
            gs.backBuffer[k] = static_cast<uint8_t>(k % 13 + 1);
        }
    }
};

TEST_F(MatchRoundEndTest, PanelIsRestoredAndShownAtOnceWhileTheFieldKeepsTheLastFrame) {
    const std::vector<uint8_t> field(gs.backBuffer, gs.backBuffer + kPictureBytes);
    gs.score[0] = 3;
    gs.score[1] = 10;
    const uint64_t before = headless::NowMicros();
    RefreshScorePanel();
    EXPECT_EQ(headless::NowMicros(), before);
    EXPECT_EQ(headless::FramesPresented(), 1u);
    EXPECT_TRUE(std::equal(gs.backBuffer, gs.backBuffer + kPictureBytes, platform::VideoMemory()));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int at = y * 320 + x;
            // Digits stand from column 214 on, in rows 94..100; boxes 109..135.
            const bool drawnOver = x >= 209 && ((y >= 94 && y <= 100) || (y >= 109 && y <= 135));
            if (x < 200) {
                ASSERT_EQ(gs.backBuffer[at], field[at]) << x << "," << y;
            } else if (!drawnOver) {
                ASSERT_EQ(gs.backBuffer[at], gs.backdrop[at]) << x << "," << y;
            }
        }
    }
}

TEST_F(MatchRoundEndTest, RoundEndTakesOneKeyAndFadesOut) {
    // An arrow: its 0 ends the wait, its scan code stays for the next rally.
    gs.targetScoreTens = 9;
    gs.lastHitter = 1;
    gs.ballX = 100;
    gs.ballY = 1;
    headless::KeyAtMs(0, 0, kScanLeft);
    EndRally();
    EXPECT_EQ(gs.score[1], 10);
    EXPECT_EQ(gs.menuKey, 0);
    EXPECT_TRUE(platform::KeyPressed());
    EXPECT_EQ(platform::ReadKey(), kScanLeft);
    EXPECT_TRUE(std::all_of(platform::DacTable(), platform::DacTable() + 768, [](uint8_t v) { return v == 0; }));
    EXPECT_GE(headless::NowMicros(), 6400000u);
}
