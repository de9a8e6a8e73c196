#include "match/rally.h"

#include <cstdint>

#include "gfx/frame.h"
#include "match/field/arena.h"
#include "match/field/bats.h"
#include "match/field/bonus.h"
#include "match/match.h"
#include "render/ball.h"
#include "render/bat_sprites.h"
#include "render/pulse.h"
#include "render/walls_scores.h"
#include "state/extended.h"
#include "state/game_state.h"

namespace {

constexpr Extended kSpeedLimit = 10.0_ext;

}  // namespace

Extended BallSpeedNow() {
    const Extended vx = gs.ballVX;
    const Extended vy = gs.ballVY;
    return Sqrt(vx * vx + vy * vy);
}

void ShiftTrail() {
    for (int k = 7; k >= 1; --k) {
        gs.trailX[k] = gs.trailX[k - 1];
        gs.trailY[k] = gs.trailY[k - 1];
    }
    gs.trailX[0] = gs.ballX;
    gs.trailY[0] = gs.ballY;
}

void StepBall() {
    gs.ballX = static_cast<float>(static_cast<Extended>(gs.ballX) + gs.ballVX);
    gs.ballY = static_cast<float>(static_cast<Extended>(gs.ballY) + gs.ballVY);
    gs.ballSpeed = static_cast<float>(0.9_ext * BallSpeedNow());
    if (gs.serveSpeed > gs.ballSpeed) gs.ballSpeed = gs.serveSpeed;
}

void CapBallSpeed() {
    // Both components are stored after each pass, and the speed is measured
    // again from what was stored.
    while (BallSpeedNow() > kSpeedLimit) {
        gs.ballVX = static_cast<float>(gs.ballVX * 0.99_ext);
        gs.ballVY = static_cast<float>(gs.ballVY * 0.99_ext);
    }
}

void ComposeRallyFrame() {
    MovePaddles();
    ShiftTrail();
    StepBall();
    CheckBonusHits();
    CapBallSpeed();
    DeflectCorners();
    BounceSides();

    DrawWalls();
    MoveBonus();
    PulsePalette();
    for (uint8_t b = 0; b <= gs.lastPaddle; ++b) DrawPaddle(b);
    DrawBall();
    DrawScores();
    AdvanceBonus();
}

void RunRally() {
    // One pass per retrace; every speed is in pixels per frame.
    do {
        ComposeRallyFrame();
        WaitRetrace();
        Present();

        // A key changes only a target; the bat answers from the next frame on.
        RampPaddles();
        ReadPlayKeys();
    } while (BallInsideExitLines() && gs.matchWon != 1);
}
