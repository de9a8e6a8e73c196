// A whole match through the real entry point: from the menu into a match,
// rally after rally to a decided match, back to the menu and out.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "support/harness.h"

using namespace zelko_test;
namespace fs = std::filesystem;

namespace {

struct Round {
    bool servedDown;      // from (100, 20) towards the bottom bat
    uint64_t startFrame;  // the first frame, shown while black
    uint64_t startMicros;
    std::vector<uint64_t> presentMicros;  // every later frame of the round
    bool batsAtLeftLimits = false;        // in the rally's last frame
    bool topBatShownAtLimit = false;
    bool panelShowsScores = false;
    uint16_t scoresAtKey[2] = {0, 0};
};

// Everything the observers see; the observers are plain functions.
struct Watch {
    std::vector<uint8_t> menuPicture;
    std::vector<Round> rounds;
    int menusAfterMatch = 0;
};
Watch watch;

bool DacBlack() {
    const uint8_t* dac = platform::DacTable();
    return std::all_of(dac, dac + 768, [](uint8_t v) { return v == 0; });
}

bool ShowsMenu() { return std::equal(watch.menuPicture.begin(), watch.menuPicture.end(), platform::VideoMemory()); }

uint8_t Shown(int x, int y) { return platform::VideoMemory()[y * 320 + x]; }

// The ones digit of a player's score as the panel shows it.
bool PanelShows(int player, uint16_t score) {
    const int left = 230 + 59 * player;
    for (int j = 0; j < 7; ++j)
        for (int c = 0; c < 7; ++c) {
            const uint8_t glyph = gs.spriteSheet[(7 + j) * 320 + 54 + 7 * (score % 10) + c];
            if (glyph && Shown(left + c, 94 + j) != glyph) return false;
        }
    return true;
}

void OnPresent(uint64_t frame) {
    if (DacBlack() && ShowsMenu()) {
        if (!watch.rounds.empty()) {
            ++watch.menusAfterMatch;
            headless::KeyAtMs(headless::NowMicros() / 1000.0 + 8000, 'q');
        }
        return;
    }
    if (DacBlack()) {
        // A round's first frame: both players steer their bats to the left
        // end, out of the ball's way, and a key waits for the round's end.
        Round r;
        r.servedDown = gs.ballVY > 0;
        r.startFrame = frame;
        r.startMicros = headless::NowMicros();
        watch.rounds.push_back(r);
        headless::KeyAtFrame(frame, '1');
        headless::KeyAtFrame(frame, 0, kScanLeft);
        headless::KeyAtFrame(frame + 1000000, ' ');
        return;
    }
    if (watch.rounds.empty()) return;
    Round& r = watch.rounds.back();
    r.presentMicros.push_back(headless::NowMicros());
    const bool left = gs.ballY <= 2 || gs.ballY >= 197;
    if (left && !r.batsAtLeftLimits) {
        r.batsAtLeftLimits = gs.paddlePos[0] == 32 && gs.paddlePos[1] == 32;
        r.topBatShownAtLimit = true;
        for (int x = 16; x <= 28; ++x) r.topBatShownAtLimit &= Shown(x, 2) == gs.spriteSheet[2 * 320 + 27 + x - 16];
    }
    r.panelShowsScores = PanelShows(0, gs.score[0]) && PanelShows(1, gs.score[1]);
}

void OnKeyRead(uint8_t byte) {
    if (byte == ' ' && !watch.rounds.empty()) {
        watch.rounds.back().scoresAtKey[0] = gs.score[0];
        watch.rounds.back().scoresAtKey[1] = gs.score[1];
    }
}

class MatchEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { fs::copy_file(BuiltPic(), dir_.path() / "ZELKO.PIC"); }
    ScopedWorkDir dir_;
};

}  // namespace

TEST_F(MatchEndToEndTest, UntouchedServesDecideAMatchOfTwoAndTheGameReturnsToTheMenu) {
    const std::vector<uint8_t> pic = ReadFileBytes("ZELKO.PIC");
    watch = Watch{};
    watch.menuPicture.assign(pic.begin(), pic.begin() + kPictureBytes);
    headless::Reset({10, 30, 15, 0});
    headless::SetObserver({.onPresent = OnPresent, .onKeyRead = OnKeyRead});
    headless::KeyAtMs(8000, 'p');

    const RunResult result = RunZelko();
    EXPECT_EQ(result.exitCode, 0);
    std::istringstream lines(result.console);
    std::string banner, farewell;
    std::getline(lines, banner);
    std::getline(lines, farewell);
    EXPECT_EQ(banner, "ZELKO 1.00");
    EXPECT_TRUE(IsFarewellLine(farewell)) << farewell;
    EXPECT_EQ(watch.menusAfterMatch, 1);

    // Defaults: two players, limit 10, serve speed 3. Every serve runs past a
    // bat that has moved away, so the bat it was aimed at loses the rally and
    // the other gets 3; the match ends with the first score of 10 or more.
    uint16_t expected[2] = {0, 0};
    size_t roundsNeeded = 0;
    for (const Round& r : watch.rounds) {
        ++roundsNeeded;
        expected[r.servedDown ? 0 : 1] += 3;
        if (expected[0] >= 10 || expected[1] >= 10) break;
    }
    ASSERT_EQ(watch.rounds.size(), roundsNeeded);
    ASSERT_GE(roundsNeeded, 4u);
    EXPECT_EQ(std::max(expected[0], expected[1]), 12);

    uint16_t running[2] = {0, 0};
    for (size_t i = 0; i < watch.rounds.size(); ++i) {
        const Round& r = watch.rounds[i];
        running[r.servedDown ? 0 : 1] += 3;
        EXPECT_EQ(r.scoresAtKey[0], running[0]) << "round " << i;
        EXPECT_EQ(r.scoresAtKey[1], running[1]) << "round " << i;
        EXPECT_TRUE(r.batsAtLeftLimits) << "round " << i;
        EXPECT_TRUE(r.topBatShownAtLimit) << "round " << i;

        // At 3 pixels a frame from 20 (or 179) the ball reaches 197 (or 2)
        // in its 59th frame; the score panel follows it at once. Rally frames
        // come one per retrace, 14.27 ms apart, after the 6.4 s fade-in.
        ASSERT_GE(r.presentMicros.size(), 60u) << "round " << i;
        EXPECT_GE(r.presentMicros[0] - r.startMicros, 6400000u);
        for (int f = 1; f < 59; ++f) {
            const uint64_t gap = r.presentMicros[f] - r.presentMicros[f - 1];
            EXPECT_TRUE(gap == 14268 || gap == 14269) << "round " << i << " frame " << f << ": " << gap;
        }
        EXPECT_EQ(r.presentMicros[59], r.presentMicros[58]) << "round " << i;
        if (i + 1 < watch.rounds.size()) {
            EXPECT_EQ(r.presentMicros.size(), 60u) << "round " << i;
            EXPECT_TRUE(r.panelShowsScores) << "round " << i;
        }
    }
}
