// Drawing the bonus target and its burst: which sheet rows, where, and how
// the orbit vector moves them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/bonus_sprites.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

struct Span {
    int sx, sy, w;
};

// Sheet row spans of each piece; each lies on screen at its sheet position
// plus a fixed home offset.
const std::vector<Span> kCore = {{21, 6, 7}, {20, 7, 9}, {19, 8, 11}, {19, 9, 11}, {19, 10, 11}, {20, 11, 9}};
const std::vector<Span> kLeftWing = {{15, 7, 1}, {14, 8, 3}, {13, 9, 6}, {12, 10, 7}, {13, 11, 7}, {14, 12, 3}};
const std::vector<Span> kRightWing = {{33, 7, 1}, {32, 8, 3}, {30, 9, 6}, {30, 10, 7}, {29, 11, 7}, {32, 12, 3}};
const std::vector<Span> kBurst = {{19, 13, 17}, {14, 14, 25}, {13, 15, 27}, {12, 16, 29}, {12, 17, 30},
                                  {12, 18, 30}, {12, 19, 30}, {12, 20, 30}, {13, 21, 29}, {13, 22, 28},
                                  {14, 23, 26}, {15, 24, 24}, {16, 25, 21}, {20, 26, 17}};
constexpr int kTargetHomeX = 76, kTargetHomeY = 91;
constexpr int kBurstHomeX = 74, kBurstHomeY = 81;
constexpr uint8_t kBackground = 0xEE;

class BonusDrawingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // A colour-0 pixel in a core row and in a burst row: rows are opaque,
        // so it must hide what lay beneath.
        gs.spriteSheet[9 * 320 + 22] = 0;
        gs.spriteSheet[18 * 320 + 25] = 0;
    }

    // A fresh picture to draw on, and the one the draw should leave.
    void Begin() {
        std::memset(gs.backBuffer, kBackground, kPictureBytes);
        expected_.assign(kPictureBytes, kBackground);
    }
    void Expect(const std::vector<Span>& rows, int x, int y) {
        for (const Span& s : rows)
            std::memcpy(&expected_[(s.sy + y) * 320 + s.sx + x], gs.spriteSheet + s.sy * 320 + s.sx,
                        static_cast<size_t>(s.w));
    }
    ::testing::AssertionResult Matches() {
        for (int k = 0; k < kPictureBytes; ++k)
            if (gs.backBuffer[k] != expected_[k])
                return ::testing::AssertionFailure() << "first difference at (" << k % 320 << ", " << k / 320 << ")";
        return ::testing::AssertionSuccess();
    }
    std::vector<uint8_t> expected_;
};

}  // namespace

TEST_F(BonusDrawingTest, WingsDrawnByPartsStanding) {
    struct Case {
        uint8_t parts;
        bool left, right;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        gs.bonusParts = c.parts;
        gs.bonusScale = 0;
        gs.bonusAngle = 0;
        Begin();
        DrawBonus();
        Expect(kCore, kTargetHomeX, kTargetHomeY);
        if (c.left) Expect(kLeftWing, kTargetHomeX, kTargetHomeY);
        if (c.right) Expect(kRightWing, kTargetHomeX, kTargetHomeY);
        EXPECT_TRUE(Matches()) << "parts " << int(c.parts);
    }
}

TEST_F(BonusDrawingTest, ColumnOffsetTruncatesLineFloors) {
    // Angle 0 points right, 314 left, 157 down and 471 up; the horizontal
    // displacement is 0.9 x r x cos.
    struct Case {
        const char* what;
        float scale;
        int16_t angle;
        int dx, dy;
    };
    const Case cases[] = {
        {"r = 0", 0.0f, 0, 0, 0},
        {"+0.5 across", 0.5556f, 0, 0, 0},
        {"-0.5 across", -0.5556f, 314, 0, 0},
        {"-3.7 across", 4.1112f, 314, -3, 0},
        {"+3.7 across", -4.1112f, 0, 3, 0},
        {"half a line up", 0.5f, 471, 0, -1},
        {"2.6 lines up", -2.6f, 471, 0, -3},
        {"70 down", 70.0f, 157, 0, 69},
        {"70 at the left", -70.0f, 314, -62, 0},
        {"70 up and right", 70.0f, 550, 44, -50},
    };
    for (const Case& c : cases) {
        gs.bonusScale = c.scale;
        gs.bonusAngle = c.angle;
        gs.bonusParts = 3;
        Begin();
        DrawBonus();
        Expect(kCore, kTargetHomeX + c.dx, kTargetHomeY + c.dy);
        Expect(kLeftWing, kTargetHomeX + c.dx, kTargetHomeY + c.dy);
        Expect(kRightWing, kTargetHomeX + c.dx, kTargetHomeY + c.dy);
        EXPECT_TRUE(Matches()) << c.what << ": target";

        Begin();
        DrawBonusBurst();
        Expect(kBurst, kBurstHomeX + c.dx, kBurstHomeY + c.dy);
        EXPECT_TRUE(Matches()) << c.what << ": burst";
    }
}
