// Bats: keys set targets, velocities ramp, positions clamp; the ball's
// contact with bats and walls.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "match/field/bats.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

class MatchPaddlesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The highest bat number in play. With 3, all four sides have bats; lower values turn the
        // left and right sides into plain walls.
        gs.lastPaddle = 3;
        for (uint16_t& p : gs.paddlePos) p = 100;
    }
    // Steps 1 and 15 of a rally frame, the ones that move the bats.
    void Frame() {
        // The move comes first and uses the velocity left by the previous frame's ramp. In the
        // other order a bat would start one frame earlier.
        MovePaddles();
        RampPaddles();
    }
    void Ball(float x, float y, float vx, float vy) {
        gs.ballX = x;
        gs.ballY = y;
        gs.ballVX = vx;
        gs.ballVY = vy;
    }
};

}  // namespace

TEST_F(MatchPaddlesTest, FromRestABatMovesTwoFramesAfterItsKeyBy1234) {
    headless::KeyAtMs(0, '2');
    // The key only sets the target to 4. Frame 1 moves by the old velocity 0 and ramps to 1, frame
    // 2 moves by 1, and so on until the velocity reaches 4 and stays there.
    ReadPlayKeys();  // step 16 of frame 0
    std::vector<int> moves;
    for (int frame = 1; frame <= 6; ++frame) {
        const int before = gs.paddlePos[0];
        Frame();
        moves.push_back(gs.paddlePos[0] - before);
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 1, 2, 3, 4, 4}));
}

TEST_F(MatchPaddlesTest, BatsStopAtTheirLimits) {
    struct Case {
        uint8_t bat;
        uint16_t from;
        int8_t target;
        uint16_t limit;
    };
    // Bats 2 and 3 reach one pixel higher than 0 and 1 reach to the left.
    const Case cases[] = {{0, 40, -4, 32},  {1, 40, -4, 32},  {2, 40, -4, 31},  {3, 40, -4, 31},
                          {0, 160, 4, 168}, {1, 160, 4, 168}, {2, 160, 4, 168}, {3, 160, 4, 168}};
    for (const Case& c : cases) {
        gs.paddlePos[c.bat] = c.from;
        // Velocity and target start equal, so no ramp interferes. From 40 at -4 the bat goes to 36
        // and 32, and bats 2 and 3 then clamp to 31; unclamped, ten frames would carry it to 0.
        gs.paddleVel[c.bat] = c.target;
        gs.paddleTarget[c.bat] = c.target;
        // Held against the limit for several frames, the target still
        // pointing outwards.
        for (int frame = 0; frame < 10; ++frame) Frame();
        EXPECT_EQ(gs.paddlePos[c.bat], c.limit) << int(c.bat);
        // The clamp acts on the position alone. The target is kept, so the bat's key still acts as
        // a stop and not as a fresh start.
        EXPECT_EQ(gs.paddleTarget[c.bat], c.target) << int(c.bat);
    }
}

TEST_F(MatchPaddlesTest, KeysToggleTargetsAndExtendedKeysAreReadWhole) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint8_t>> keys;  // (ascii, scan)
        int8_t start[4];
        int8_t expected[4];
        // The last byte ReadPlayKeys took: the scan code for an extended key, otherwise the
        // character, recorded even when the key steers nothing.
        uint8_t menuKey;
    };
    // A key sets its bat's target to -4 or 4, or to 0 if the target already has that value.
    // Reversing needs one press, not two. The last row starts from targets no key can set, so any
    // write to them would show.
    const Case cases[] = {
        {"1 sends the top bat left", {{'1', 0}}, {0, 0, 0, 0}, {-4, 0, 0, 0}, '1'},
        {"1 again stops it", {{'1', 0}}, {-4, 0, 0, 0}, {0, 0, 0, 0}, '1'},
        {"2 reverses it", {{'2', 0}}, {-4, 0, 0, 0}, {4, 0, 0, 0}, '2'},
        {"Left arrow, both bytes in one step", {{0, kScanLeft}}, {0, 0, 0, 0}, {0, -4, 0, 0}, kScanLeft},
        {"Right arrow stops a bat going right", {{0, kScanRight}}, {0, 4, 0, 0}, {0, 0, 0, 0}, kScanRight},
        {"other extended keys are ignored", {{0, kScanUp}}, {0, 0, 0, 0}, {0, 0, 0, 0}, kScanUp},
        {"Down's scan code is the code of P, but no bat key", {{0, kScanDown}}, {0, 0, 0, 0}, {0, 0, 0, 0}, kScanDown},
        {"0 and P steer the left bat", {{'0', 0}}, {0, 0, 4, 0}, {0, 0, -4, 0}, '0'},
        {"p", {{'p', 0}}, {0, 0, 0, 0}, {0, 0, 4, 0}, 'p'},
        // A lone Down scan code, its leading 0 taken by the round-end wait.
        {"a stray 0x50 acts as P", {{0x50, 0}}, {0, 0, 0, 0}, {0, 0, 4, 0}, 0x50},
        {"G and V steer the right bat", {{'G', 0}}, {0, 0, 0, 0}, {0, 0, 0, -4}, 'G'},
        {"v", {{'v', 0}}, {0, 0, 0, 4}, {0, 0, 0, 0}, 'v'},
        {"V", {{'V', 0}}, {0, 0, 0, 0}, {0, 0, 0, 4}, 'V'},
        {"other keys are ignored", {{'x', 0}}, {1, 2, 3, 4}, {1, 2, 3, 4}, 'x'},
    };
    for (const Case& c : cases) {
        headless::Reset();
        for (int b = 0; b < 4; ++b) gs.paddleTarget[b] = c.start[b];
        for (auto [ascii, scan] : c.keys) headless::KeyAtMs(0, ascii, scan);
        ReadPlayKeys();
        for (int b = 0; b < 4; ++b) EXPECT_EQ(gs.paddleTarget[b], c.expected[b]) << c.what << ", bat " << b;
        EXPECT_EQ(gs.menuKey, c.menuKey) << c.what;
        // One call must take both bytes of an extended key. If the scan code stayed behind, the
        // next call would read it as a character, and Down would steer the left bat as P.
        EXPECT_FALSE(platform::KeyPressed()) << c.what;
    }
}

TEST_F(MatchPaddlesTest, ReversingPassesThroughZeroOverEightFrames) {
    gs.paddleVel[0] = -4;
    gs.paddleTarget[0] = 4;
    std::vector<int> velocities;
    for (int frame = 0; frame < 9; ++frame) {
        // Recorded before the ramp, so nine entries span eight ramps of one unit each. The bat
        // stands still for the frame in which the velocity is 0.
        velocities.push_back(gs.paddleVel[0]);
        RampPaddles();
    }
    EXPECT_EQ(velocities, (std::vector<int>{-4, -3, -2, -1, 0, 1, 2, 3, 4}));
}

TEST_F(MatchPaddlesTest, NoKeyWaitingReadsNothing) {
    gs.menuKey = 99;
    ReadPlayKeys();
    // 99 is still there only if the call returned without reading; a read would have stored its
    // byte in menuKey.
    EXPECT_EQ(gs.menuKey, 99);
}

TEST_F(MatchPaddlesTest, ContactNeedsTheBallBeyondTheLineAndWithinTheSpan) {
    struct Case {
        const char* what;
        float x, y;
        bool contact;
    };
    // All bats at 100: spans 82..118.
    const Case cases[] = {
        {"top span start", 82, 7.99f, true},         {"top span end", 118, 7.99f, true},
        {"top just before", 81.99f, 7.99f, false},   {"top just beyond", 118.01f, 7.99f, false},
        {"on the top line", 100, 8, false},          {"bottom line", 100, 191, false},
        {"beyond bottom", 100, 191.01f, true},       {"left span end", 7.99f, 118, true},
        {"left just beyond", 7.99f, 118.01f, false}, {"on the left line", 8, 100, false},
        {"right span start", 191.01f, 82, true},     {"on the right line", 191, 100, false},
    };
    // The span is the bat's centre plus and minus 18 with both ends included, while the lines at 8
    // and 191 are excluded. A ball placed exactly on a line after a bounce is therefore not hit
    // again.
    for (const Case& c : cases) {
        Ball(c.x, c.y, 1, 1);
        // No bat has the number 7, so any contact overwrites it, whichever bat is struck.
        gs.lastHitter = 7;
        BounceSides();
        EXPECT_EQ(gs.lastHitter != 7, c.contact) << c.what;
    }
}

TEST_F(MatchPaddlesTest, BatHitSpeedsTheNormalUpTurnsByTheOffsetAndKeepsTheSpeed) {
    struct Case {
        const char* what;
        uint8_t bat;
        float x, y, vx, vy;
        float lineX, lineY;
        long double turn;  // added to the tangential component
    };
    // The turn is the distance from the bat's centre divided by 8: 18 below gives 18 / 8 = 2.25,
    // and 8 above gives -1. The bats stand at 100 from SetUp.
    const Case cases[] = {
        {"left bat struck 18 below its centre", 2, 7, 118, -3, 1, 8, 118, 2.25L},
        {"top bat struck at its centre", 0, 100, 6, 0.5f, -4, 100, 8, 0},
        {"bottom bat struck 18 left of centre", 1, 82, 193, 1, 4, 82, 191, -2.25L},
        {"right bat struck 8 above centre", 3, 193, 92, 5, -2, 191, 92, -1},
        // The test is on position only: a ball already leaving is turned back.
        {"left bat, ball moving away", 2, 6, 100, 2, 1, 8, 100, 0},
    };
    for (uint8_t boost : {0, 5, 9}) {
        for (const Case& c : cases) {
            gs.bounceBoost = boost;
            Ball(c.x, c.y, c.vx, c.vy);
            BounceSides();
            EXPECT_EQ(gs.lastHitter, c.bat) << c.what;
            EXPECT_EQ(gs.ballX, c.lineX) << c.what;
            EXPECT_EQ(gs.ballY, c.lineY) << c.what;
            // Bats 0 and 1 lie along the top and bottom, so their normal is vertical. For bats 2
            // and 3 the two components swap roles.
            const bool across = c.bat < 2;
            // The boost is a percentage and applies to the normal component only.
            const long double factor = 1.0L + boost / 100.0L;
            const long double normal = -(across ? c.vy : c.vx) * factor;
            const long double tangent = (across ? c.vx : c.vy) + c.turn;
            // The speed is taken after the boost but before the turn. For the first row at boost
            // 5, the normal is 3.15 and the old tangent 1, giving about 3.30; the turn then
            // changes the tangent to 3.25 and so only the direction.
            const long double hitSpeed = std::hypot(normal, across ? c.vx : c.vy);
            EXPECT_FLOAT_EQ(gs.ballSpeed, static_cast<float>(hitSpeed)) << c.what;
            // Renormalising scales both components alike.
            const float gotNormal = across ? gs.ballVY : gs.ballVX;
            const float gotTangent = across ? gs.ballVX : gs.ballVY;
            // Cross-multiplying compares the two ratios without dividing. It would also accept a
            // velocity pointing the opposite way, which the sign check on the normal rules out.
            EXPECT_NEAR(gotTangent * normal, gotNormal * tangent, 1e-4) << c.what;
            EXPECT_GT(gotNormal * normal, 0) << c.what;
            // The final length may fall up to one percent short of ballSpeed but may not exceed
            // it.
            EXPECT_LE(std::hypot(gs.ballVX, gs.ballVY), gs.ballSpeed) << c.what;
            EXPECT_GE(std::hypot(gs.ballVX, gs.ballVY), 0.99f * gs.ballSpeed) << c.what;
        }
    }
}

TEST_F(MatchPaddlesTest, WallsOfAbsentPlayersOnlyReflect) {
    struct Case {
        uint8_t lastPaddle;
        float x, y;
        float lineX;
    };
    // Any height, even where no bat could reach.
    const Case cases[] = {{1, 7, 20, 8}, {1, 193, 180, 191}, {1, 3, 100, 8}, {2, 192, 17, 191}};
    for (const Case& c : cases) {
        gs.lastPaddle = c.lastPaddle;
        gs.lastHitter = 6;
        // The velocity set below is about 2.8 long, so a wall that recomputed ballSpeed, or
        // rescaled the ball to it, would be noticed. Only a bat hit may do either.
        gs.ballSpeed = 1.5f;
        Ball(c.x, c.y, -2.5f, 1.25f);
        BounceSides();
        EXPECT_EQ(gs.ballX, c.lineX);
        EXPECT_EQ(gs.ballVX, 2.5f);
        EXPECT_EQ(gs.ballVY, 1.25f);
        EXPECT_EQ(gs.lastHitter, 6);
        EXPECT_EQ(gs.ballSpeed, 1.5f);
    }
}
