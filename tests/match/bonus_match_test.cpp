// A whole match on the headless host with the bats steered by keys: the
// bonus target turns up, bursts, and the match ends on the final scoreboard
// before the quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "match/field/bats.h"
#include "match/match.h"
#include "state/extended.h"
#include "support/harness.h"

using namespace zelko_test;
namespace fs = std::filesystem;

namespace {

struct Row {
    int sx, sy, w, homeX, homeY;
};
// The core's first three rows and the burst's widest rows are enough to
// recognise either on screen.
constexpr Row kCoreRows[] = {{21, 6, 7, 97, 97}, {20, 7, 9, 96, 98}, {19, 8, 11, 95, 99}};
constexpr Row kBurstRows[] = {{12, 17, 30, 86, 98}, {12, 18, 30, 86, 99}, {12, 19, 30, 86, 100}};

// Whether video memory shows these rows where the orbit puts them now.
template <size_t N>
bool OnScreen(const Row (&rows)[N]) {
    const Extended r = Fabs(static_cast<Extended>(gs.bonusScale));
    const int dx = static_cast<int>(r * gs.cosTable[gs.bonusAngle] * 0.9_ext);
    const Extended dy = r * gs.sinTable[gs.bonusAngle];
    const uint8_t* screen = platform::VideoMemory();
    for (const Row& row : rows) {
        const int y = static_cast<int>(row.homeY + dy);
        if (std::memcmp(screen + y * 320 + row.homeX + dx, gs.spriteSheet + row.sy * 320 + row.sx,
                        static_cast<size_t>(row.w)) != 0)
            return false;
    }
    return true;
}

// The scoreboard's top rows, above every digit and cover patch.
bool ScoreboardOnScreen() {
    const uint8_t* screen = platform::VideoMemory();
    for (int y = 0; y < 41; ++y) {
        if (std::memcmp(screen + (54 + y) * 320 + 56, gs.spriteSheet + y * 320 + 216, 104) != 0) return false;
        if (std::memcmp(screen + (54 + y) * 320 + 160, gs.spriteSheet + (93 + y) * 320 + 216, 104) != 0) return false;
    }
    return true;
}

// The colour table over the scoreboard: highlight colours in full, the rest
// at 31/63.
bool DimmedWithHighlights() {
    const uint8_t* dac = platform::DacTable();
    for (int k = 0; k < 768; ++k) {
        const int c = k / 3;
        const bool bright = (c >= 93 && c <= 95) || (c >= 118 && c <= 127) || (c >= 160 && c <= 175) ||
                            (c >= 208 && c <= 223) || (c >= 228 && c <= 235);
        if (dac[k] != (bright ? gs.gamePalette[k] : gs.gamePalette[k] * 31 / 63)) return false;
    }
    return true;
}

class BonusMatchTest : public ::testing::Test {
protected:
    void SetUp() override { fs::copy_file(BuiltPic(), dir_.path() / "ZELKO.PIC"); }
    ScopedWorkDir dir_;
};

struct MatchSeen {
    RunResult result;
    int targetFrames = 0, burstFrames = 0;
    bool scoreboardShown = false, dimmedAtScoreboard = false;
    uint16_t finalScores[4] = {};
};

bool BallOut() { return gs.ballX <= 2 || gs.ballY <= 2 || gs.ballX >= 197 || gs.ballY >= 197; }

// Plays from the menu, the top and bottom bats following the ball, one key
// a frame. Keys for the round end and the match end come once those screens
// are up; after the match, a quit from the menu once its fade-in is over.
MatchSeen PlayMatch(platform::TimeOfDay start) {
    MatchSeen seen;
    bool playing = false;
    int endPresents = 0;
    int nextBat = 0;
    headless::Reset(start);
    headless::KeyAtMs(8000, 'p');
    headless::SetObserver({
        .onPresent =
            [&](uint64_t) {
                if (!playing) return;
                const double now = static_cast<double>(headless::NowMicros()) / 1000;
                if (ScoreboardOnScreen()) {
                    seen.scoreboardShown = true;
                    std::copy(gs.score, gs.score + 4, seen.finalScores);
                    seen.dimmedAtScoreboard = DimmedWithHighlights();
                    playing = false;
                    headless::KeyAtMs(now, 'x');
                    headless::KeyAtMs(now + 30000, 'q');
                    return;
                }
                if (gs.bonusState == 2 && OnScreen(kCoreRows)) ++seen.targetFrames;
                if (gs.bonusState >= 4 && gs.bonusState <= 19 && OnScreen(kBurstRows)) ++seen.burstFrames;
                if (BallOut() || gs.matchWon == 1) {
                    // The rally's last frame, then the score panel before the key wait.
                    if (++endPresents == 2 && !IsMatchDecided()) headless::KeyAtMs(now, 'x');
                    return;
                }
                endPresents = 0;
                // One bat a frame, in turn: a key only when its heading must change.
                const int bat = nextBat;
                nextBat ^= 1;
                const float ball = gs.ballX;
                const int pos = gs.paddlePos[bat];
                const int want = ball < pos - 3 ? -1 : ball > pos + 3 ? 1 : 0;
                const int heading = (gs.paddleTarget[bat] > 0) - (gs.paddleTarget[bat] < 0);
                if (want == heading) return;
                const BatKey& k = kBatKeys[bat][(want != 0 ? want : heading) > 0];
                headless::KeyAtMs(now, k.ascii, k.scan);
            },
        .onKeyRead =
            [&](uint8_t byte) {
                if (byte == 'p' && !seen.scoreboardShown) playing = true;
            },
    });
    seen.result = RunZelko();
    headless::SetObserver({});
    return seen;
}

}  // namespace

TEST_F(BonusMatchTest, SteeredMatchesShowTargetBurstAndMatchEnd) {
    // The time of day seeds the generator. Whether the ball meets the core
    // depends on the whole course of play, so matches are played from one
    // starting minute to the next until one shows a burst; 10:03 does.
    bool sawBurst = false;
    for (uint16_t minute = 3; minute < 13 && !sawBurst; ++minute) {
        SCOPED_TRACE("start at 10:" + std::to_string(minute));
        MatchSeen seen = PlayMatch({10, minute, 0, 0});

        EXPECT_EQ(seen.result.exitCode, 0);
        std::istringstream console(seen.result.console);
        std::string banner, farewell;
        std::getline(console, banner);
        std::getline(console, farewell);
        EXPECT_TRUE(IsFarewellLine(farewell)) << seen.result.console;

        ASSERT_TRUE(seen.scoreboardShown);
        EXPECT_TRUE(seen.dimmedAtScoreboard);
        EXPECT_TRUE(seen.finalScores[0] >= 10 || seen.finalScores[1] >= 10)
            << seen.finalScores[0] << " : " << seen.finalScores[1];

        // A burst lasts 16 frames unless the rally ends during it.
        if (seen.targetFrames > 0 && seen.burstFrames >= 16) sawBurst = true;
    }
    EXPECT_TRUE(sawBurst);
}
