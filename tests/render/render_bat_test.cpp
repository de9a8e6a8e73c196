// The bats as they appear in the back buffer: caps, middle, rounded ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/bat_sprites.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

uint8_t Sheet(int x, int y) { return gs.spriteSheet[y * 320 + x]; }

// What the bat writes, found by drawing it over two different backgrounds:
// a pixel is written where both drawings agree. -1 where nothing is written.
std::vector<int> Written(uint8_t bat) {
    std::vector<uint8_t> first(kPictureBytes);
    std::memset(gs.backBuffer, 0xA5, kPictureBytes);
    DrawPaddle(bat);
    std::memcpy(first.data(), gs.backBuffer, kPictureBytes);
    std::memset(gs.backBuffer, 0x5A, kPictureBytes);
    DrawPaddle(bat);
    std::vector<int> written(kPictureBytes, -1);
    for (int k = 0; k < kPictureBytes; ++k)
        if (first[k] == gs.backBuffer[k]) written[k] = first[k];
    return written;
}

// The bat as it should look, from the layout of its artwork: 6 rows (or
// columns) of two 13-pixel caps around a 6-pixel middle, ends rounded.
std::vector<int> Expected(uint8_t bat, int p) {
    std::vector<int> out(kPictureBytes, -1);
    // The first cap starts at a, the middle at b and the second cap at e, while z is one past the
    // end. For p = 100 they are 84, 97, 103 and 116.
    const int a = p - 16, b = p - 3, e = p + 3, z = p + 16;
    if (bat < 2) {
        // Pixels cut from the outer end of both caps, by row. Bat 1 has bat 0's values in reverse
        // order, so on either bat the deepest cut, 2, falls on the row nearest the middle of the
        // picture.
        static constexpr int kTrim[2][6] = {{1, 0, 0, 0, 1, 2}, {2, 1, 0, 0, 0, 1}};
        const int sheetX = bat == 0 ? 27 : 0;
        const int top = bat == 0 ? 0 : 194;
        for (int r = 0; r < 6; ++r) {
            const int t = kTrim[bat][r];
            // The trim skips sheet columns instead of shifting the artwork: with t = 2 the first
            // pixel lands at a + 2 and comes from column sheetX + 2.
            for (int x = a + t; x <= a + 12; ++x) out[(top + r) * 320 + x] = Sheet(sheetX + x - a, r);
            for (int x = b; x < e; ++x) out[(top + r) * 320 + x] = Sheet(sheetX + 13, r);
            for (int x = e; x <= e + 12 - t; ++x) out[(top + r) * 320 + x] = Sheet(sheetX + 14 + x - e, r);
        }
    } else {
        const int sheetX = bat == 2 ? 0 : 6;
        const int left = bat == 2 ? 0 : 194;
        for (int y = a + 1; y < z; ++y) {
            const int row = y < b ? 6 + (y - a - 1) : y <= b + 5 ? 19 : 33 - (z - y);
            const int inset = (row == 6 || row == 32) ? 1 : 0;
            const int width = (row == 6 || row == 32) ? 3 : (row == 7 || row == 31) ? 5 : 6;
            for (int c = inset; c < inset + width; ++c) out[y * 320 + left + c] = Sheet(sheetX + c, row);
        }
    }
    return out;
}

struct BatCase {
    uint8_t bat;
    uint16_t pos;
    int first;  // first column (bats 0, 1) or row (2, 3) that the bat covers
    int last;
};

// Googletest finds this by argument-dependent lookup, so it must stay in BatCase's namespace;
// without it a failing case would be listed as raw bytes.
void PrintTo(const BatCase& c, std::ostream* os) { *os << "bat " << int(c.bat) << " at " << c.pos; }

class RenderPaddleTest : public GameTest, public ::testing::WithParamInterface<BatCase> {};
using RenderPaddleShape = GameTest;

}  // namespace

TEST_P(RenderPaddleTest, BatIsAssembledFromItsCapsAndMiddle) {
    const BatCase& c = GetParam();
    // Colour 0 inside a copied run is written like any other colour.
    gs.spriteSheet[2 * 320 + 30] = 0;
    // The zeros are spread over the pieces: bat 0's left cap (above) and middle, bat 1's right
    // cap, bat 2's top cap, bat 3's middle and bottom cap. A skipped one would read -1 where
    // Expected gives 0.
    gs.spriteSheet[3 * 320 + 40] = 0;
    gs.spriteSheet[3 * 320 + 16] = 0;
    gs.spriteSheet[10 * 320 + 2] = 0;
    gs.spriteSheet[19 * 320 + 9] = 0;
    gs.spriteSheet[25 * 320 + 7] = 0;
    gs.paddlePos[c.bat] = c.pos;
    const std::vector<int> got = Written(c.bat);
    const std::vector<int> want = Expected(c.bat, c.pos);
    for (int k = 0; k < kPictureBytes; ++k)
        ASSERT_EQ(got[k], want[k]) << "bat " << int(c.bat) << " at " << c.pos << ", pixel " << k % 320 << ","
                                   << k / 320;

    // Its extent along the side.
    int first = 999, last = -1;
    for (int k = 0; k < kPictureBytes; ++k) {
        if (got[k] < 0) continue;
        const int along = c.bat < 2 ? k % 320 : k / 320;
        first = std::min(first, along);
        last = std::max(last, along);
    }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
}

// Besides 100, the positions put an end of the bat exactly at 16 or 183. Bats 0 and 1 cover p - 16
// to p + 15 but bats 2 and 3 cover p - 15 to p + 15, so their low position is 31, not 32.
INSTANTIATE_TEST_SUITE_P(Positions, RenderPaddleTest,
                         ::testing::Values(BatCase{0, 100, 84, 115}, BatCase{1, 100, 84, 115}, BatCase{2, 100, 85, 115},
                                           BatCase{3, 100, 85, 115}, BatCase{0, 32, 16, 47}, BatCase{1, 32, 16, 47},
                                           BatCase{2, 31, 16, 46}, BatCase{3, 31, 16, 46}, BatCase{0, 168, 152, 183},
                                           BatCase{1, 168, 152, 183}, BatCase{2, 168, 153, 183},
                                           BatCase{3, 168, 153, 183}));

TEST_F(RenderPaddleShape, TopBatAt100HasItsLeftEndRounded) {
    gs.paddlePos[0] = 100;
    const std::vector<int> got = Written(0);
    const int firstColumn[6] = {85, 84, 84, 84, 85, 86};
    for (int row = 0; row < 6; ++row) {
        int first = -1;
        for (int x = 0; x < 320 && first < 0; ++x)
            if (got[row * 320 + x] >= 0) first = x;
        EXPECT_EQ(first, firstColumn[row]) << "row " << row;
    }
}

TEST_F(RenderPaddleShape, LeftBatAt100ShowsTheMiddleRowOverTheTopCapsLastRow) {
    gs.paddlePos[2] = 100;
    const std::vector<int> got = Written(2);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(got[84 * 320 + x], -1);
        EXPECT_EQ(got[97 * 320 + x], Sheet(x, 19));
    }
}

TEST_F(RenderPaddleShape, NoBatBeyondTheFourth) {
    // Bats 0 to 3 all get a visible position, so drawing one of them for index 4 would leave
    // pixels.
    for (uint16_t& p : gs.paddlePos) p = 100;
    const std::vector<int> got = Written(4);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](int v) { return v < 0; }));
}
