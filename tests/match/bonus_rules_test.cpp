// The bonus target's hit tests, awards, spawn rule and burst timing, with
// the random draws checked against a second copy of the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "match/field/bonus.h"
#include "match/scoring.h"
#include "state/extended.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

// The piece a single CheckBonusHits call is expected to take. None means the call leaves state,
// wings, score, seed and velocity as they were.
enum class Piece { None, Core, LeftWing, RightWing };

class BonusRulesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Standing();
    }
    // A standing target at the centre, a ball in play, no score yet.
    void Standing() {
        // A hit changes the state, wings, score and velocity, so the tests that loop over cases
        // call this again before each one. The ball's position and the spin are not reset here.
        std::fill(std::begin(gs.score), std::end(gs.score), 0);
        gs.matchWon = 0;
        gs.serveSpeed = 3;
        gs.bonusState = 2;
        gs.bonusParts = 3;
        gs.bonusScale = 0;
        gs.bonusAngle = 0;
        gs.lastHitter = 0;
        // The limit is ten times this value, so 90 here. The hit tests work with scores near 20,
        // which keeps an award from also deciding the match.
        gs.targetScoreTens = 9;
        // The velocity below has a length of about 2.92, not 3, so a ball that a hit has
        // relaunched at ballSpeed can be told from one left alone.
        gs.ballSpeed = 3.0f;
        gs.ballVX = 1.5f;
        gs.ballVY = -2.5f;
    }
    void BallAt(float x, float y) {
        gs.ballX = x;
        gs.ballY = y;
    }
};

}  // namespace

TEST_F(BonusRulesTest, OneHitPerFrameCoreFirst) {
    struct Case {
        const char* what;
        float scale;
        int16_t angle;
        uint8_t state, parts;
        float x, y;
        Piece hit;
    };
    // A piece is hit only when the ball is strictly less than 4 away: the left wing rows use x 91,
    // and 87 misses. At 94.5 the ball is 3.5 from that wing and at 105.5 it is 3.5 from the right
    // one, yet the core takes both. Angles count hundredths of a radian, so 157 is a quarter turn.
    const Case cases[] = {
        {"core, both wings standing", 0, 0, 2, 3, 100, 100, Piece::Core},
        {"core's right point", 0, 0, 2, 0, 105.9f, 100, Piece::Core},
        {"core and left wing both near", 0, 0, 2, 3, 94.5f, 100, Piece::Core},
        {"core and right wing both near", 0, 0, 2, 3, 105.5f, 100, Piece::Core},
        {"left wing", 0, 0, 2, 3, 91, 102, Piece::LeftWing},
        {"right wing", 0, 0, 2, 3, 109, 97, Piece::RightWing},
        {"right wing, left one gone", 0, 0, 2, 2, 109, 100, Piece::RightWing},
        {"left wing already gone", 0, 0, 2, 2, 91, 100, Piece::None},
        {"right wing already gone", 0, 0, 2, 1, 109, 100, Piece::None},
        {"exactly 4 away", 0, 0, 2, 3, 87, 100, Piece::None},
        {"burst in place of the core", 0, 0, 7, 0, 100, 100, Piece::None},
        {"absent", 0, 0, 1, 0, 100, 100, Piece::None},
        // The orbit vector uses the radius, not the signed scale: 0.9 x 10 to
        // the right at angle 0, 10 down at angle 157.
        {"moved right", -10, 0, 2, 3, 111, 100, Piece::Core},
        {"moved right, home is empty", -10, 0, 2, 0, 98, 100, Piece::None},
        {"moved down", 10, 157, 2, 3, 91, 110, Piece::LeftWing},
        {"moved down, ball at home", 10, 157, 2, 3, 91, 100, Piece::None},
    };
    for (const Case& c : cases) {
        Standing();
        gs.bonusScale = c.scale;
        gs.bonusAngle = c.angle;
        gs.bonusState = c.state;
        gs.bonusParts = c.parts;
        // Awards go to the last hitter's score. Starting from 20, the 3 points of the core, the 1
        // of a wing and no award at all give three different totals.
        gs.lastHitter = 2;
        gs.score[2] = 20;
        BallAt(c.x, c.y);
        platform::SetRandSeed(1234);
        CheckBonusHits();

        // The left wing is bit 1 and the right wing is bit 2, so taking a standing wing lowers the
        // value by exactly 1 or 2.
        const uint8_t parts = c.parts;
        switch (c.hit) {
            case Piece::Core:
                EXPECT_EQ(gs.bonusState, 3) << c.what;
                // Hitting the core removes whatever wings still stand, but pays 3 points whether
                // there were two or none.
                EXPECT_EQ(gs.bonusParts, 0) << c.what;
                EXPECT_EQ(gs.score[2], 23) << c.what;
                break;
            case Piece::LeftWing:
                EXPECT_EQ(gs.bonusState, 2) << c.what;
                EXPECT_EQ(gs.bonusParts, parts - 1) << c.what;
                EXPECT_EQ(gs.score[2], 21) << c.what;
                break;
            case Piece::RightWing:
                EXPECT_EQ(gs.bonusState, 2) << c.what;
                EXPECT_EQ(gs.bonusParts, parts - 2) << c.what;
                EXPECT_EQ(gs.score[2], 21) << c.what;
                break;
            case Piece::None:
                EXPECT_EQ(gs.bonusState, c.state) << c.what;
                EXPECT_EQ(gs.bonusParts, parts) << c.what;
                EXPECT_EQ(gs.score[2], 20) << c.what;
                EXPECT_EQ(platform::RandSeed(), 1234u) << c.what << ": no draw without a hit";
                EXPECT_EQ(gs.ballVX, 1.5f) << c.what;
                break;
        }
    }
}

TEST_F(BonusRulesTest, HitThrowsTheBallOffAtTheFrameSpeed) {
    // Core: sideways k/6, then the sign of x, then the sign of y. Wings: the
    // sign of x is fixed by the side, only y is drawn.
    struct Case {
        Piece piece;
        float x;
        float speed;
    };
    const Case cases[] = {
        {Piece::Core, 100, 3.7f},    {Piece::Core, 100, 2.0f},      {Piece::LeftWing, 91, 3.0f},
        {Piece::LeftWing, 91, 9.5f}, {Piece::RightWing, 109, 4.2f},
    };
    for (const Case& c : cases) {
        // The sideways draw runs over the whole part of five times the speed: 3.7 gives 18, so k
        // is 0 to 17 and k/6 is at most 2.83. Since k/6 stays below 5/6 of the speed, some
        // vertical speed is always left.
        const uint32_t n = static_cast<uint32_t>(5 * static_cast<double>(c.speed));
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Standing();
            BallAt(c.x, 100);
            gs.ballSpeed = c.speed;
            platform::SetRandSeed(seed);
            CheckBonusHits();

            // The mirror starts from the same seed and must draw in the same order as the hit: k,
            // then the x sign for the core only, then the y sign. A core hit therefore uses three
            // draws and a wing hit two.
            GeneratorMirror m{seed};
            const uint32_t k = m.Random(n);
            bool flipX = c.piece == Piece::LeftWing;
            if (c.piece == Piece::Core) flipX = m.Random(2) == 1;
            const bool flipY = m.Random(2) == 1;

            // The division is done in extended precision and rounded to float once. The exact
            // comparison below depends on that; rounding at another point could differ in the last
            // bit.
            const float side = static_cast<float>(k / 6.0_ext);
            // When k is 0 the flipped value is -0, which compares equal to 0, so a sign flip there
            // does not fail the test.
            EXPECT_EQ(gs.ballVX, flipX ? -side : side) << "seed " << seed;
            EXPECT_EQ(std::signbit(gs.ballVY), flipY) << "seed " << seed;
            EXPECT_NE(gs.ballVY, 0.0f);
            // The vertical part is what remains of the speed: at 3.7 with k = 12, sideways is 2
            // and vertical is the root of 13.69 - 4, about 3.11. The root is rounded, hence a
            // tolerance here.
            EXPECT_NEAR(std::hypot(gs.ballVX, gs.ballVY), c.speed, 1e-5) << "seed " << seed;
            EXPECT_EQ(platform::RandSeed(), m.seed) << "seed " << seed << ": draws beyond the hit's";
        }
    }
}

TEST_F(BonusRulesTest, AwardReachingTheLimitDecidesTheMatch) {
    struct Case {
        uint8_t tens;
        uint16_t before;
        float x;
        uint16_t after;
        bool decided;
    };
    // The ball's x selects the piece: 100 is the core for 3 points, 91 and 109 are the wings for
    // 1. A limit of 1 ten is 10 points, so 8 + 1 stays short of it.
    const Case cases[] = {
        {1, 7, 100, 10, true},                              // core +3 lands on the limit
        {1, 9, 91, 10, true},                               // a wing's point
        {1, 8, 109, 9, false},     {3, 29, 100, 32, true},  // passing the limit counts as well
        {0, 500, 100, 503, false},                          // no limit
    };
    for (const Case& c : cases) {
        Standing();
        gs.targetScoreTens = c.tens;
        gs.lastHitter = 3;
        gs.score[3] = c.before;
        BallAt(c.x, 100);
        CheckBonusHits();
        EXPECT_EQ(gs.score[3], c.after);
        EXPECT_EQ(gs.matchWon, c.decided ? 1 : 0) << "score " << c.before;
        // Deciding the match replaces the winner's number in lastHitter with 4, a value outside
        // the bat numbers 0 to 3. The spawn test below uses the same 4 for a decided match.
        EXPECT_EQ(gs.lastHitter, c.decided ? 4 : 3) << "score " << c.before;
        if (c.decided) {
            // The ball is still inside the field; the end of the rally that
            // follows must not add the winner's +10 on top.
            AwardPoints();
            EXPECT_EQ(gs.score[3], c.after) << "score " << c.before;
        }
    }
}

TEST_F(BonusRulesTest, NoSpawnAndNoDrawUnlessEveryConditionHolds) {
    struct Case {
        const char* what;
        float x, y, vx, vy;
        uint8_t lastHitter;
    };
    // Each row breaks one condition and keeps the others, so a spawn or a draw points at the
    // condition that failed. The distance must be more than 50, and the ball must be moving away,
    // not merely not approaching.
    const Case cases[] = {
        {"not touched since the serve", 170, 100, 2, 0, 6},
        {"match decided", 170, 100, 2, 0, 4},
        {"within 50 of the centre", 149, 100, 2, 0, 1},
        {"exactly 50 from the centre", 100, 150, 0, 2, 1},
        {"moving inwards", 170, 100, -2, 0, 0},
        {"passing at a constant distance", 100, 40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Standing();
        gs.bonusState = 1;
        gs.bonusParts = 0;
        BallAt(c.x, c.y);
        gs.ballVX = c.vx;
        gs.ballVY = c.vy;
        gs.lastHitter = c.lastHitter;
        platform::SetRandSeed(99);
        AdvanceBonus();
        EXPECT_EQ(gs.bonusState, 1) << c.what;
        // The seed is still 99 only if the conditions are checked before the draw. Drawing first
        // would shift every later random result of the match.
        EXPECT_EQ(platform::RandSeed(), 99u) << c.what;
    }
}

TEST_F(BonusRulesTest, SpawnChanceFollowsServeSpeedAndSpinIsDrawnNext) {
    for (uint8_t speed : {2, 3, 4}) {
        // The odds are one in 40, 30 and 20 for serve speeds 2, 3 and 4.
        const uint32_t odds = (6u - speed) * 10u;
        int spawns = 0;
        for (uint32_t seed = 0; seed < 600; ++seed) {
            Standing();
            gs.serveSpeed = speed;
            gs.bonusState = 1;
            gs.bonusParts = 0;
            // Leftovers of an earlier target: a spawn must reset angle and radius to 0. The spin
            // starts at 0, which no spawn produces, so an unwritten spin shows.
            gs.bonusAngle = 300;
            gs.bonusScale = -41.0f;
            gs.bonusSpin = 0;
            BallAt(30, 160);
            gs.ballVX = -1;
            gs.ballVY = 1;
            gs.lastHitter = 3;
            platform::SetRandSeed(seed);
            TrySpawnBonus();

            GeneratorMirror m{seed};
            // Only a draw of 0 spawns. The spin is then a second draw, so a failed attempt moves
            // the seed by one step and a spawn by two.
            if (m.Random(odds) == 0) {
                ++spawns;
                EXPECT_EQ(gs.bonusState, 2);
                EXPECT_EQ(gs.bonusParts, 3);
                EXPECT_EQ(gs.bonusAngle, 0);
                EXPECT_EQ(gs.bonusScale, 0.0f);
                EXPECT_EQ(gs.bonusSpin, m.Random(2) == 1 ? 1 : -1) << "seed " << seed;
            } else {
                EXPECT_EQ(gs.bonusState, 1) << "seed " << seed;
                EXPECT_EQ(gs.bonusSpin, 0);
            }
            EXPECT_EQ(platform::RandSeed(), m.seed) << "seed " << seed;
        }
        // Without a spawn among the seeds, the checks of the new target would never have run. At
        // the longest odds about 15 of the 600 are expected.
        EXPECT_GT(spawns, 0) << "speed " << int(speed);
    }
}

TEST_F(BonusRulesTest, BurstShowsSixteenFramesThenAFrameWithoutSpawn) {
    // Spawn conditions hold all along, so only the state keeps the draw away.
    BallAt(170, 100);
    gs.ballVX = 2;
    gs.ballVY = 0;
    // The state a core hit leaves behind. Each frame adds one to it, so the sixteenth ends at 19
    // and the seventeenth returns to 1, absent.
    gs.bonusState = 3;
    gs.bonusParts = 0;
    platform::SetRandSeed(5);

    int drawn = 0;
    for (int frame = 1; frame <= 16; ++frame) {
        // The buffer is refilled before each frame, so a byte that differs afterwards was drawn by
        // this frame and not by an earlier one.
        std::memset(gs.backBuffer, 0xEE, kPictureBytes);
        AdvanceBonus();
        EXPECT_EQ(gs.bonusState, 3 + frame);
        drawn += std::any_of(gs.backBuffer, gs.backBuffer + kPictureBytes, [](uint8_t v) { return v != 0xEE; });
    }
    EXPECT_EQ(drawn, 16);

    std::memset(gs.backBuffer, 0xEE, kPictureBytes);
    AdvanceBonus();
    EXPECT_EQ(gs.bonusState, 1);
    EXPECT_TRUE(std::all_of(gs.backBuffer, gs.backBuffer + kPictureBytes, [](uint8_t v) { return v == 0xEE; }));
    EXPECT_EQ(platform::RandSeed(), 5u) << "the frame that ends the burst tries no spawn";

    AdvanceBonus();
    // Only the draw is certain, not a spawn, so the test looks at the seed and leaves the state
    // unchecked.
    EXPECT_NE(platform::RandSeed(), 5u) << "the next frame does";
}
