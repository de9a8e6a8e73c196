// The match-end screen: winners' pulse, dimming with the highlights back at
// full strength, the final scoreboard, the key and the final fade.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "match/match_end.h"
#include "support/harness.h"

using namespace zelko_test;

namespace {

struct Snapshot {
    uint64_t ms;
    DacSnapshot dac;
};

struct KeyRead {
    uint64_t ms;
    uint8_t byte;
};

// Colours that stay bright over the dimmed screen.
bool IsHighlightColour(int c) {
    return (c >= 93 && c <= 95) || (c >= 118 && c <= 127) || (c >= 160 && c <= 175) || (c >= 208 && c <= 223) ||
           (c >= 228 && c <= 235);
}

class MatchEndTest : public GameTest {
protected:
    // Records the colour table at every wait, at the presentation of the
    // scoreboard, and every key read, while ShowMatchEnd runs.
    void Run() {
        initial_ = Dac();
        headless::SetObserver({
            .onPresent =
                [this](uint64_t) {
                    atPresent_ = {headless::NowMicros() / 1000, Dac()};
                    presented_ = true;
                },
            .onTime =
                [this](uint64_t now) {
                    (finalKeyRead_ ? afterKey_ : beforeKey_).push_back({now / 1000, Dac()});
                },
            .onKeyRead =
                [this](uint8_t byte) {
                    keys_.push_back({headless::NowMicros() / 1000, byte});
                    finalKeyRead_ = presented_;
                },
        });
        ShowMatchEnd();
        headless::SetObserver({});
        final_ = Dac();
    }

    DacSnapshot initial_{}, final_{};
    Snapshot atPresent_{};
    std::vector<Snapshot> beforeKey_, afterKey_;
    std::vector<KeyRead> keys_;
    bool presented_ = false;
    bool finalKeyRead_ = false;
};

std::array<uint8_t, 3> Colour(const DacSnapshot& t, int c) { return {t[c * 3], t[c * 3 + 1], t[c * 3 + 2]}; }

}  // namespace

TEST_F(MatchEndTest, WinnersPulseOneAfterAnotherInPlayerOrder) {
    gs.lastPaddle = 3;
    gs.targetScoreTens = 3;
    const uint16_t scores[4] = {30, 12, 45, 29};
    std::copy(scores, scores + 4, gs.score);
    headless::KeyAtMs(60000, 'x');
    Run();

    // Players 0 (red) and 2 (green) reach 30; each wait of a pulse shows the
    // level just set: up 0..63, the held 63, down 63..0.
    std::vector<uint8_t> levels;
    for (int c = 0; c <= 63; ++c) levels.push_back(static_cast<uint8_t>(c));
    levels.push_back(63);
    for (int c = 63; c >= 0; --c) levels.push_back(static_cast<uint8_t>(c));

    std::vector<Snapshot>& waits = beforeKey_;
    ASSERT_GE(waits.size(), 2 * levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        const uint8_t c = levels[i];
        const DacSnapshot& first = waits[i].dac;
        const DacSnapshot& second = waits[levels.size() + i].dac;
        EXPECT_EQ(Colour(first, 224), (std::array<uint8_t, 3>{c, 0, 0})) << "wait " << i;
        EXPECT_EQ(Colour(first, 226), Colour(initial_, 226)) << "wait " << i;
        EXPECT_EQ(Colour(second, 226), (std::array<uint8_t, 3>{0, c, 0})) << "wait " << i;
        EXPECT_EQ(Colour(second, 224), (std::array<uint8_t, 3>{0, 0, 0})) << "wait " << i;
        for (const DacSnapshot* t : {&first, &second}) {
            EXPECT_EQ(Colour(*t, 225), Colour(initial_, 225));
            EXPECT_EQ(Colour(*t, 227), Colour(initial_, 227));
        }
    }
    // Two pulses of 13.8 s, then 33 dimming steps of 200 ms.
    EXPECT_EQ(atPresent_.ms, 2 * 13800u + 6600u);
    EXPECT_EQ(gs.menuKey, 'x');
}

TEST_F(MatchEndTest, DimmingThenHighlightsThenFinalFade) {
    gs.lastPaddle = 1;
    gs.targetScoreTens = 1;
    gs.score[0] = 4;
    gs.score[1] = 10;
    // Even bytes 63, odd bytes 40.
    for (int k = 0; k < 768; ++k) gs.gamePalette[k] = k % 2 ? 40 : 63;
    headless::KeyAtMs(30000, kKeyEsc);
    Run();
    EXPECT_EQ(atPresent_.ms, 13800u + 6600u);

    struct Expect {
        uint8_t atScoreboard, level63, level0;
    };
    // Highlight bytes come back in full and fade from there; the others sit
    // at 31/63 and fade from 63/127.
    const Expect highlight63{63, 63, 0}, highlight40{40, 40, 0};
    const Expect plain63{31, 31, 0}, plain40{19, 19, 0};

    ASSERT_EQ(keys_.size(), 1u);
    ASSERT_EQ(afterKey_.size(), 64u);  // one wait before each fade level
    const DacSnapshot& level63 = afterKey_[1].dac;
    for (int k = 0; k < 768; ++k) {
        const bool bright = IsHighlightColour(k / 3);
        const Expect& e = bright ? (k % 2 ? highlight40 : highlight63) : (k % 2 ? plain40 : plain63);
        EXPECT_EQ(atPresent_.dac[k], e.atScoreboard) << "byte " << k;
        EXPECT_EQ(afterKey_[0].dac[k], e.atScoreboard) << "byte " << k;
        EXPECT_EQ(level63[k], e.level63) << "byte " << k;
        EXPECT_EQ(final_[k], e.level0) << "byte " << k;
    }
    EXPECT_EQ(afterKey_.back().ms - keys_[0].ms, 6400u);
    EXPECT_EQ(gs.menuKey, kKeyEsc);
}

TEST_F(MatchEndTest, KeysInPulsesAreThrownAwayKeysInDimmingWait) {
    gs.lastPaddle = 1;
    gs.targetScoreTens = 1;
    gs.score[0] = 10;
    // The pulse runs to 13.8 s, the dimming to 20.4 s.
    headless::KeyAtMs(450, 'a');
    headless::TypeAtMs(5050, "bc");
    headless::KeyAtMs(15000, 'd');
    Run();

    ASSERT_EQ(keys_.size(), 4u);
    EXPECT_EQ(keys_[0].byte, 'a');
    EXPECT_EQ(keys_[0].ms, 500u);
    EXPECT_EQ(keys_[1].byte, 'b');
    EXPECT_EQ(keys_[1].ms, 5100u);
    EXPECT_EQ(keys_[2].byte, 'c');
    EXPECT_EQ(keys_[2].ms, 5200u) << "one key a pulse step";
    EXPECT_EQ(keys_[3].byte, 'd');
    EXPECT_EQ(keys_[3].ms, 20400u) << "the dimming leaves keys in the buffer";
    EXPECT_EQ(gs.menuKey, 'd');
}

TEST_F(MatchEndTest, ScoreboardShowsPlayersInPlay) {
    // Make colour 0 common in the digits and the cover patch, so skipped
    // pixels show.
    for (int y = 0; y < 9; ++y)
        for (int x = 124; x < 184; ++x)
            if ((x + y) % 3 == 0) gs.spriteSheet[y * 320 + x] = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 54; x < 79; ++x)
            if ((x + y) % 3 == 0) gs.spriteSheet[y * 320 + x] = 0;

    struct Glyph {
        int digit, x, y;
    };
    struct Case {
        uint8_t lastPaddle;
        std::array<uint16_t, 4> scores;
        std::vector<std::array<int, 2>> patches;
        std::vector<Glyph> glyphs;
    };
    const Case cases[] = {
        {1, {7, 30, 55, 66}, {{159, 99}, {168, 120}}, {{7, 131, 95}, {3, 128, 120}, {0, 136, 120}}},
        {2,
         {105, 0, 99, 44},
         {{168, 120}},
         {{1, 115, 95}, {0, 123, 95}, {5, 131, 95}, {0, 136, 120}, {9, 198, 100}, {9, 206, 100}}},
        {3,
         {1000, 10, 5, 100},
         {},
         {{0, 115, 95},
          {0, 123, 95},
          {0, 131, 95},
          {1, 128, 120},
          {0, 136, 120},
          {5, 206, 100},
          {1, 200, 120},
          {0, 208, 120},
          {0, 216, 120}}},
    };
    for (const Case& c : cases) {
        gs.lastPaddle = c.lastPaddle;
        std::copy(c.scores.begin(), c.scores.end(), gs.score);
        std::memset(gs.backBuffer, 0xEE, kPictureBytes);
        std::vector<uint8_t> expected(kPictureBytes, 0xEE);
        const uint8_t* sheet = gs.spriteSheet;
        for (int y = 0; y < 93; ++y) {
            std::memcpy(&expected[(54 + y) * 320 + 56], sheet + y * 320 + 216, 104);
            std::memcpy(&expected[(54 + y) * 320 + 160], sheet + (93 + y) * 320 + 216, 104);
        }
        auto overlay = [&](int sx, int sy, int w, int h, int dx, int dy) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (uint8_t v = sheet[(sy + y) * 320 + sx + x]) expected[(dy + y) * 320 + dx + x] = v;
        };
        for (const auto& p : c.patches) overlay(54, 0, 25, 7, p[0], p[1]);
        for (const Glyph& g : c.glyphs) overlay(124 + 6 * g.digit, 0, 6, 9, g.x, g.y);

        DrawFinalScoreboard();
        int differences = 0;
        for (int k = 0; k < kPictureBytes; ++k)
            if (gs.backBuffer[k] != expected[k] && differences++ < 5)
                ADD_FAILURE() << c.lastPaddle + 1 << " players: (" << k % 320 << ", " << k / 320 << ")";
    }
}
