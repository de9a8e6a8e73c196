// The four corner deflectors: back-step onto the diagonal, then the mirror.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "match/field/arena.h"
#include "state/game_state.h"

namespace {

struct Ball {
    float x, y, vx, vy;
};

struct DeflectCase {
    const char* what;
    Ball before;
    Ball after;
};

void PrintTo(const DeflectCase& c, std::ostream* os) { *os << c.what; }

void Place(const Ball& b) {
    gs.ballX = b.x;
    gs.ballY = b.y;
    gs.ballVX = b.vx;
    gs.ballVY = b.vy;
}

class MatchArenaTest : public ::testing::TestWithParam<DeflectCase> {
protected:
    void SetUp() override { ResetGameState(); }
};

}  // namespace

TEST_P(MatchArenaTest, BallEndsOnOrOutsideTheLineWithItsVelocityMirrored) {
    const DeflectCase& c = GetParam();
    Place(c.before);
    DeflectCorners();
    EXPECT_FLOAT_EQ(gs.ballX, c.after.x);
    EXPECT_FLOAT_EQ(gs.ballY, c.after.y);
    EXPECT_EQ(gs.ballVX, c.after.vx);
    EXPECT_EQ(gs.ballVY, c.after.vy);
}

// Depths: top-left x + y, top-right (199 - x) + y, bottom-left x + 199 - y,
// bottom-right 398 - x - y; the line is at 23.
INSTANTIATE_TEST_SUITE_P(
    Corners, MatchArenaTest,
    ::testing::Values(
        DeflectCase{
            "top-left, depth 22, two back-steps to exactly 23", {10, 12, -2.5f, -2.5f}, {10.5f, 12.5f, 2.5f, 2.5f}},
        DeflectCase{"top-right, depth 16, ten back-steps to 23.5", {190, 7, 2.5f, -5}, {187.5f, 12, -5, 2.5f}},
        DeflectCase{"top-right at depth 24 is outside", {185, 10, 2.5f, -5}, {185, 10, 2.5f, -5}},
        DeflectCase{"top-left exactly on the line", {11.5f, 11.5f, -1, -2}, {11.5f, 11.5f, -1, -2}},
        DeflectCase{"depth 22.5 but x beyond 17: left to the bat line", {20, 2.5f, -1, -3}, {20, 2.5f, -1, -3}},
        DeflectCase{"depth 22.5 but y beyond 17: left to the bat line", {2.5f, 20, -3, -1}, {2.5f, 20, -3, -1}},
        DeflectCase{"bottom-left, mirror of top-left", {10, 187, -2.5f, 2.5f}, {10.5f, 186.5f, 2.5f, -2.5f}},
        DeflectCase{"bottom-left, ten back-steps to 23.5", {9, 192, -2.5f, 5}, {11.5f, 187, 5, -2.5f}},
        DeflectCase{"bottom-right, swapped and negated", {189, 187, 2.5f, 2.5f}, {188.5f, 186.5f, -2.5f, -2.5f}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(MatchArenaRescue, BallInAZoneThatIsNotRunningIntoTheCornerIsNotSteppedDeeperForEver) {
    // Moving away from the corner or along the diagonal, every back-step
    // would take the ball deeper; it stays where it is and is mirrored, and
    // in the next frames it leaves the zone.
    const Ball cases[] = {{10, 10, 1, 1}, {10, 10, 1, -1}, {190, 10, -2, 1}, {188, 190, -1, -1}};
    for (const Ball& b : cases) {
        ResetGameState();
        Place(b);
        DeflectCorners();
        EXPECT_EQ(gs.ballX, b.x);
        EXPECT_EQ(gs.ballY, b.y);
        EXPECT_EQ(std::hypot(gs.ballVX, gs.ballVY), std::hypot(b.vx, b.vy));
        for (int frame = 0; frame < 40; ++frame) {
            gs.ballX += gs.ballVX;
            gs.ballY += gs.ballVY;
            DeflectCorners();
        }
        const bool nearCorner = (gs.ballX < 17 || gs.ballX > 182) && (gs.ballY < 17 || gs.ballY > 182);
        EXPECT_FALSE(nearCorner) << b.x << "," << b.y << " ended at " << gs.ballX << "," << gs.ballY;
    }
}
