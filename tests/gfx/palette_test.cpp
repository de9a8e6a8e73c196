// Fades, the black palette and the colour table they write to.
#include "gfx/palette.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

class FadeTest : public GameTest {
protected:
    // DAC contents (entries 0 and 1) at every level a fade loads, in order.
    std::vector<std::array<uint8_t, 6>> RecordLevels(void (*fade)(uint8_t), uint8_t which) {
        static std::vector<std::array<uint8_t, 6>> seen;
        seen.clear();
        // Each level is loaded right after its 100 ms wait, so the table at
        // the next wait shows the level before.
        headless::SetObserver({.onTime = [](uint64_t) {
            const uint8_t* d = platform::DacTable();
            seen.push_back({d[0], d[1], d[2], d[3], d[4], d[5]});
        }});
        const uint64_t before = headless::NowMicros();
        fade(which);
        elapsed = headless::NowMicros() - before;
        const uint8_t* d = platform::DacTable();
        seen.push_back({d[0], d[1], d[2], d[3], d[4], d[5]});
        headless::SetObserver({});
        return {seen.begin() + 1, seen.end()};
    }
    uint64_t elapsed = 0;
};

}  // namespace

TEST_F(FadeTest, LevelArithmeticTruncates) {
    // Colour 0 of the game palette: components 63, 1 and 32; colour 1 of the
    // menu palette: 63, 62, 0.
    const uint8_t game[6] = {63, 1, 32, 0, 0, 0};
    const uint8_t menu[6] = {0, 0, 0, 63, 62, 0};
    std::copy(game, game + 6, gs.gamePalette);
    std::copy(menu, menu + 6, gs.menuPalette);

    auto in = RecordLevels(FadeIn, kGamePalette);
    ASSERT_EQ(in.size(), 64u);
    EXPECT_EQ(elapsed, 6400000u);
    struct Level {
        int level;
        uint8_t red, green, blue;
    };
    for (const Level& l : {Level{0, 0, 0, 0}, Level{1, 1, 0, 0}, Level{62, 62, 0, 31}, Level{63, 63, 1, 32}}) {
        EXPECT_EQ(in[l.level][0], l.red) << "level " << l.level;
        EXPECT_EQ(in[l.level][1], l.green) << "level " << l.level;
        EXPECT_EQ(in[l.level][2], l.blue) << "level " << l.level;
    }

    auto out = RecordLevels(FadeOut, kMenuPalette);
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ((std::array<uint8_t, 6>{0, 0, 0, 63, 62, 0}), out.front());
    EXPECT_EQ((std::array<uint8_t, 6>{0, 0, 0, 62, 61, 0}), out[1]);
    EXPECT_EQ((std::array<uint8_t, 6>{0, 0, 0, 0, 0, 0}), out.back());
}

TEST_F(FadeTest, KeysTypedDuringAFadeStayInTheBuffer) {
    headless::KeyAtMs(3000, 'k');
    FadeIn(kMenuPalette);
    ASSERT_TRUE(platform::KeyPressed());
    EXPECT_EQ(platform::ReadKey(), 'k');
}

TEST_F(FadeTest, BlackPaletteClearsEveryColour) {
    FadeIn(kMenuPalette);
    SetBlackPalette();
    const uint8_t* d = platform::DacTable();
    EXPECT_TRUE(std::all_of(d, d + 768, [](uint8_t v) { return v == 0; }));
}

TEST(ColourTable, KeepsSixBitsAndMovesOnByItself) {
    platform::ResetMachine();
    platform::DacSetWriteIndex(255);
    const uint8_t writes[] = {64 + 5, 127, 200, 1, 2, 3};
    for (uint8_t v : writes) platform::DacWrite(v);
    const uint8_t* d = platform::DacTable();
    EXPECT_EQ(d[765], 5);
    EXPECT_EQ(d[766], 63);
    EXPECT_EQ(d[767], 200 % 64);
    // After blue of colour 255 the index wraps to colour 0.
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 2);
    EXPECT_EQ(d[2], 3);
}
