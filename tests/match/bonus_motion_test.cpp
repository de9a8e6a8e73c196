// The bonus target's orbit: turning by the wings standing, and the radius
// winding out to 70 and jumping to the inward leg.
#include <gtest/gtest.h>

#include <vector>

#include "match/field/bonus.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

class BonusMotionTest : public GameTest {
protected:
    void Stand(uint8_t parts, int16_t spin, int16_t angle, float scale) {
        gs.bonusState = 2;
        gs.bonusParts = parts;
        gs.bonusSpin = spin;
        gs.bonusAngle = angle;
        gs.bonusScale = scale;
    }
};

}  // namespace

TEST_F(BonusMotionTest, RadiusJumpsInwardOnThe585thStepAndThenEvery1167th) {
    // Radial motion is the same whatever wings stand, as long as one does.
    for (uint8_t parts : {3, 1, 2}) {
        Stand(parts, 1, 0, 0.0f);
        std::vector<int> jumps;
        float before = gs.bonusScale;
        for (int step = 1; jumps.size() < 3; ++step) {
            MoveBonus();
            if (gs.bonusScale < before) {
                EXPECT_EQ(gs.bonusScale, -70.0f);
                jumps.push_back(step);
            }
            before = gs.bonusScale;
            ASSERT_LE(step, 4000);
        }
        EXPECT_EQ(jumps, (std::vector<int>{585, 585 + 1167, 585 + 2 * 1167})) << "parts " << int(parts);
    }
}

TEST_F(BonusMotionTest, RadiusStepsBySpeedBand) {
    // 0.3 a frame within 10 of the centre, 0.2 up to 20, 0.1 beyond; each
    // band test looks at the value the step before it left.
    struct Case {
        float from;
        float to;
    };
    const Case cases[] = {
        {0.0f, 0.3f},
        {-15.0f, -14.8f},
        {30.0f, 30.1f},
        {-50.0f, -49.9f},
        {9.85f, 10.05f},
        {19.95f, 20.05f},
        {-20.05f, -19.85f},
        {-10.05f, -9.75f},
        {69.85f, 69.95f},
        {69.95f, -70.0f},
        {70.0f, -70.0f},
        // Sums that land exactly on a band edge leave the band.
        {9.7999992f, 10.0f},
        {-10.2000008f, -10.0f},
        {-20.1f, -20.0f},
    };
    for (const Case& c : cases) {
        Stand(3, 1, 0, c.from);
        MoveBonus();
        EXPECT_NEAR(gs.bonusScale, c.to, 1e-4) << "from " << c.from;
    }
}

TEST_F(BonusMotionTest, AngleSequencesWrapWith628Added) {
    struct Case {
        const char* what;
        uint8_t parts;
        int16_t spin;
        int16_t start;
        std::vector<int16_t> then;
    };
    const Case cases[] = {
        {"forwards by one", 1, 1, 626, {627, 628, 0, 1}}, {"forwards by two", 3, 1, 625, {627, 0, 2}},
        {"forwards by two from 628", 3, 1, 628, {1, 3}},  {"backwards by one", 2, -1, 2, {1, 0, 627, 626}},
        {"backwards by two", 3, -1, 4, {2, 0, 626, 624}}, {"backwards by two from 1", 3, -1, 3, {1, 627, 625}},
    };
    for (const Case& c : cases) {
        Stand(c.parts, c.spin, c.start, 30.0f);
        std::vector<int16_t> seen;
        for (size_t k = 0; k < c.then.size(); ++k) {
            MoveBonus();
            seen.push_back(gs.bonusAngle);
        }
        EXPECT_EQ(seen, c.then) << c.what;
    }
}

TEST_F(BonusMotionTest, OnlyAStandingTargetWithWingsMoves) {
    struct Case {
        const char* what;
        uint8_t state;
        uint8_t parts;
    };
    const Case cases[] = {
        {"wingless core", 2, 0},
        {"absent", 1, 0},
        {"destroyed this frame", 3, 0},
        {"burst", 10, 0},
    };
    for (const Case& c : cases) {
        Stand(c.parts, -1, 100, 33.3f);
        gs.bonusState = c.state;
        for (int k = 0; k < 5; ++k) MoveBonus();
        EXPECT_EQ(gs.bonusAngle, 100) << c.what;
        EXPECT_EQ(gs.bonusScale, 33.3f) << c.what;
    }
}
