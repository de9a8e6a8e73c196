// Walls of the sides without a bat, and the score panel.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/frame.h"
#include "render/walls_scores.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

class RenderWallsScoresTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Values run from 1 to 199 and are never 0, so a black pixel cannot pass for backdrop, and
        // since 320 is not a multiple of 199, a copy shifted by one row shows as well.
        for (int k = 0; k < kPictureBytes; ++k) gs.backdrop[k] = static_cast<uint8_t>(k % 199 + 1);
    }
    uint8_t At(int x, int y) const { return gs.backBuffer[y * 320 + x]; }
    uint8_t Backdrop(int x, int y) const { return gs.backdrop[y * 320 + x]; }
    uint8_t Glyph(int d, int c, int j) const { return gs.spriteSheet[(7 + j) * 320 + 54 + 7 * d + c]; }
};

}  // namespace

TEST_F(RenderWallsScoresTest, WallsShimmerRowByRowRightWallFirst) {
    for (uint8_t lastPaddle = 1; lastPaddle <= 3; ++lastPaddle) {
        gs.lastPaddle = lastPaddle;
        // DrawWalls is expected to bring in the backdrop itself: the buffer starts at 0, and each
        // pixel outside the walls must equal the backdrop afterwards.
        std::memset(gs.backBuffer, 0, kPictureBytes);
        platform::SetRandSeed(0x1234567u * lastPaddle);
        GeneratorMirror draws{platform::RandSeed()};
        DrawWalls();

        uint8_t right[200] = {}, left[200] = {};
        // Both walls draw from one sequence, one number per row shared by the wall's five columns,
        // so the right wall's 168 numbers must be taken first; the other order would swap the
        // expected shades.
        if (lastPaddle < 3)
            for (int y = 16; y <= 183; ++y) right[y] = static_cast<uint8_t>(144 + draws.Random(3));
        if (lastPaddle == 1)
            for (int y = 16; y <= 183; ++y) left[y] = static_cast<uint8_t>(144 + draws.Random(3));
        EXPECT_EQ(platform::RandSeed(), draws.seed) << "168 draws per wall";

        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                uint8_t want = Backdrop(x, y);
                if (x >= 195 && x <= 199 && right[y]) want = right[y];
                if (x <= 4 && left[y]) want = left[y];
                ASSERT_EQ(At(x, y), want) << int(lastPaddle) << " players-1, pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(RenderWallsScoresTest, ScoresShowRightAlignedWithoutLeadingZeros) {
    struct Case {
        uint16_t score;
        int hundreds, tens, ones;  // -1: nothing drawn there
    };
    // Just the last three digits are shown: 1000 gives 000, its zeros kept because the thousands
    // digit is not 0, and 65534 gives 534. Odd players get one more, which still fits in 16 bits
    // (65535) and never carries, as no ones digit here exceeds 7.
    const Case cases[] = {
        {0, -1, -1, 0}, {7, -1, -1, 7}, {10, -1, 1, 0}, {100, 1, 0, 0}, {1000, 0, 0, 0}, {65534, 5, 3, 4},
    };
    gs.lastPaddle = 3;
    for (const Case& c : cases) {
        for (int p = 0; p < 4; ++p) gs.score[p] = static_cast<uint16_t>(c.score + p % 2);
        // Each case needs a fresh backdrop, or digits of the previous score would remain where the
        // next one has none.
        CopyBackdrop();
        DrawScores();
        for (int p = 0; p < 4; ++p) {
            const int onesX = p % 2 == 0 ? 230 : 289;
            const int top = p < 2 ? 94 : 125;
            const int ones = c.ones + p % 2;  // odd players score one more
            const int digits[3] = {c.hundreds, c.tens, ones};
            for (int place = 0; place < 3; ++place) {
                // Places are 8 apart and glyphs 7 wide: with onesX = 230 the digits start at 214,
                // 222 and 230.
                const int left = onesX - 16 + 8 * place;
                for (int j = 0; j < 7; ++j) {
                    for (int col = 0; col < 7; ++col) {
                        const int d = digits[place];
                        const uint8_t glyph = d < 0 ? 0 : Glyph(d, col, j);
                        const uint8_t want = glyph ? glyph : Backdrop(left + col, top + j);
                        ASSERT_EQ(At(left + col, top + j), want)
                            << "score " << gs.score[p] << ", player " << p << ", place " << place;
                    }
                }
            }
        }
    }
}

TEST_F(RenderWallsScoresTest, BoxesOfPlayersNotInPlayAreBlack) {
    for (uint8_t lastPaddle = 1; lastPaddle <= 3; ++lastPaddle) {
        gs.lastPaddle = lastPaddle;
        for (int p = 0; p < 4; ++p) gs.score[p] = 888;
        CopyBackdrop();
        DrawScores();
        const bool box2Black = lastPaddle == 1;
        const bool box3Black = lastPaddle < 3;
        for (int y = 109; y <= 135; ++y) {
            for (int x = 0; x < 37; ++x) {
                if (box2Black) {
                    ASSERT_EQ(At(209 + x, y), 0) << int(lastPaddle);
                }
                if (box3Black) {
                    ASSERT_EQ(At(268 + x, y), 0) << int(lastPaddle);
                }
            }
        }
        // Around the boxes the panel is untouched.
        for (int y = 108; y <= 136; y += 28) {
            EXPECT_EQ(At(220, y), Backdrop(220, y));
            EXPECT_EQ(At(280, y), Backdrop(280, y));
        }
        // Box 2 starts at column 209 and box 3 ends at 268 + 36 = 304, so these two columns lie
        // just outside.
        EXPECT_EQ(At(208, 120), Backdrop(208, 120));
        EXPECT_EQ(At(305, 120), Backdrop(305, 120));
        // Players in play show their digits over their box.
        bool box2Shows = false;
        // One matching non-zero pixel of player 2's ones digit is enough; in a blackened box each
        // pixel is 0, so none can match.
        for (int j = 0; j < 7; ++j)
            for (int col = 0; col < 7; ++col)
                if (Glyph(8, col, j) && At(230 + col, 125 + j) == Glyph(8, col, j)) box2Shows = true;
        EXPECT_EQ(box2Shows, lastPaddle >= 2);
    }
}
