/*
 * Sets up and sustains a rally by writing the game's state directly. LoadGame must run first,
 * because it allocates and fills the images; StartRally then fixes the number of bats and serves.
 * KeepRallyGoing belongs before each frame: it serves again if needed, then places the bats from
 * the ball's current position. The bat count and the serve count are kept here, the rest in gs.
 */
#include "rally_frames.h"

#include <algorithm>
#include <iterator>

#include "gfx/frame.h"
#include "gfx/resource.h"
#include "match/field/arena.h"
#include "match/field/bats.h"
#include "match/field/bonus.h"
#include "match/rally.h"
#include "match/round.h"
#include "render/ball.h"
#include "render/bat_sprites.h"
#include "render/pulse.h"
#include "render/walls_scores.h"
#include "shell/program.h"
#include "state/game_state.h"

namespace bench {

namespace {

constexpr uint8_t kAbsent = 1;
constexpr uint8_t kStanding = 2;
constexpr uint16_t kBatCentre = 100;
// Scores are cleared before they grow past what the panel's digits show.
constexpr uint16_t kScoreCeiling = 900;

int gBats = 2;
uint64_t gReserves = 0;

void ServeAgain() {
    gs.matchWon = 0;
    gs.frameCount = 0;
    for (int b = 0; b < gBats; ++b) {
        gs.paddlePos[b] = kBatCentre;
        gs.paddleVel[b] = 0;
        gs.paddleTarget[b] = 0;
    }
    ServeBall();
    // Filled after the serve, so that the trail starts at the new ball position and keeps no
    // points from before it.
    std::fill(std::begin(gs.trailX), std::end(gs.trailX), gs.ballX);
    std::fill(std::begin(gs.trailY), std::end(gs.trailY), gs.ballY);
}

void StandBonus() {
    gs.bonusState = kStanding;
    gs.bonusParts = 3;
    gs.bonusScale = 0;
    gs.bonusAngle = 0;
    gs.bonusSpin = 1;
}

// The fraction is dropped before clamping: 200.7 becomes 200, then 168. A positive least keeps a
// negative centre from wrapping in the unsigned result.
uint16_t Clamp(float centre, int least) {
    return static_cast<uint16_t>(std::clamp(static_cast<int>(centre), least, 168));
}

}  // namespace

void LoadGame() {
    ResetGameState();
    SetDefaults();
    FillTrigTables();
    AllocateBuffers();
    ReadStartupResources();
    ReadPicture(1, gs.backdrop);
}

void StartRally(int bats, Bonus bonus) {
    gBats = std::clamp(bats, 2, 4);
    gReserves = 0;
    gs.lastPaddle = static_cast<uint8_t>(gBats - 1);
    gs.targetScoreTens = 0;  // no limit: the rally is never decided
    std::fill(std::begin(gs.score), std::end(gs.score), 0);
    gs.bonusState = kAbsent;
    ServeAgain();
    if (bonus == Bonus::kOn) StandBonus();
}

void KeepRallyGoing(Bonus bonus) {
    const bool inPlay = BallInsideExitLines() && gs.matchWon != 1;
    if (!inPlay) {
        // The opening serve goes from StartRally straight to ServeAgain, so it is not counted.
        ++gReserves;
        ServeAgain();
    }
    gs.paddlePos[0] = gs.paddlePos[1] = Clamp(gs.ballX, 32);
    if (gBats >= 3) gs.paddlePos[2] = Clamp(gs.ballY, 31);
    if (gBats >= 4) gs.paddlePos[3] = Clamp(gs.ballY, 31);
    if (bonus == Bonus::kOn && gs.bonusState == kAbsent) StandBonus();
    if (bonus == Bonus::kOff && gs.bonusState == kStanding) gs.bonusState = kAbsent;
    for (int b = 0; b < gBats; ++b)
        if (gs.score[b] > kScoreCeiling) gs.score[b] = 0;
}

uint64_t Reserves() { return gReserves; }

}  // namespace bench
