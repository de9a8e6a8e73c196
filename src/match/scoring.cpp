/*
 * Turns the way a rally ended into points, shows them, and chooses between a key wait with
 * fade-out and the match-end screen. AwardPoints must run first, since the panel and
 * IsMatchDecided both read the scores, lastHitter and matchWon it leaves.
 */
#include "match/scoring.h"

#include <cstdint>
#include <cstring>

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "match/field/arena.h"
#include "match/match.h"
#include "match/match_end.h"
#include "platform/platform.h"
#include "render/walls_scores.h"
#include "state/game_state.h"

namespace {

constexpr uint8_t kBonusDecided = 4;
constexpr uint8_t kAgainstBat = 5;
constexpr int kPanelX = 200;
constexpr int kPanelWidth = 120;

}  // namespace

void AwardPoints() {
    // A ball that leaves across the side of the bat that touched it last
    // counts against that bat.
    if (gs.ballY <= kExitLow && gs.lastHitter == 0) gs.lastHitter = kAgainstBat + 0;
    if (gs.ballY >= kExitHigh && gs.lastHitter == 1) gs.lastHitter = kAgainstBat + 1;
    if (gs.ballX <= kExitLow && gs.lastHitter == 2) gs.lastHitter = kAgainstBat + 2;
    if (gs.ballX >= kExitHigh && gs.lastHitter == 3) gs.lastHitter = kAgainstBat + 3;

    if (gs.lastHitter < kBonusDecided && gs.matchWon == 0) {
        // Reaching the limit here needs no matchWon: the decision reads the
        // winner's score.
        gs.score[gs.lastHitter] = static_cast<uint16_t>(gs.score[gs.lastHitter] + 10);
    } else if (gs.lastHitter >= kAgainstBat) {
        // A lastHitter of 7 gives loser 2: with four bats in play, bats 0, 1 and 3 get 3 points
        // each.
        const int loser = gs.lastHitter - kAgainstBat;
        for (int b = 0; b <= gs.lastPaddle; ++b)
            if (b != loser) gs.score[b] = static_cast<uint16_t>(gs.score[b] + 3);
        // Several bats can reach the limit at once here, and lastHitter names the charged bat
        // rather than a scorer, so the result is kept in matchWon.
        for (int b = 0; b <= gs.lastPaddle; ++b)
            if (ReachesLimit(gs.score[b])) gs.matchWon = 1;
    }
}

void RefreshScorePanel() {
    for (int y = 0; y < 200; ++y) {
        const int at = y * kRowBytes + kPanelX;
        std::memcpy(gs.backBuffer + at, gs.backdrop + at, kPanelWidth);
    }
    DrawScores();
    Present();
}

bool ReachesLimit(uint16_t score) {
    // With targetScoreTens 5 the limit is 50: 49 falls short, 52 passes.
    return gs.targetScoreTens > 0 && score >= static_cast<uint16_t>(10 * gs.targetScoreTens);
}

bool IsMatchDecided() { return ReachesLimit(gs.score[gs.lastHitter]) || gs.matchWon == 1; }

void EndRally() {
    AwardPoints();
    RefreshScorePanel();
    if (!IsMatchDecided()) {
        gs.menuKey = platform::ReadKey();
        FadeOut(kGamePalette);
    } else {
        ShowMatchEnd();
    }
}
