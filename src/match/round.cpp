#include "match/round.h"

#include <cstdint>

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "match/match.h"
#include "platform/platform.h"
#include "render/ball.h"
#include "render/bat_sprites.h"
#include "render/walls_scores.h"
#include "state/extended.h"
#include "state/game_state.h"

namespace {

constexpr uint16_t kBatCentre = 100;
constexpr float kNearLine = 20;  // 12 pixels inside the top and left bat lines
constexpr float kFarLine = 179;  // 12 pixels inside the bottom and right bat lines
constexpr float kMiddle = 100;
// Until a bat touches the ball, the rally counts against the bat it was
// served towards: 5 + that bat.
constexpr uint8_t kAgainstBat = 5;

}  // namespace

void ServeBall() {
    const uint32_t d = platform::Random(gs.lastPaddle + 1u);
    const auto speed = static_cast<float>(gs.serveSpeed);
    switch (d) {
        case 0:
            gs.ballX = kMiddle;
            gs.ballY = kNearLine;
            gs.ballVY = speed;
            gs.lastHitter = kAgainstBat + 1;
            break;
        case 1:
            gs.ballX = kMiddle;
            gs.ballY = kFarLine;
            gs.ballVY = -speed;
            gs.lastHitter = kAgainstBat + 0;
            break;
        case 2:
            gs.ballX = kNearLine;
            gs.ballY = kMiddle;
            gs.ballVX = speed;
            gs.lastHitter = kAgainstBat + 3;
            break;
        default:
            gs.ballX = kFarLine;
            gs.ballY = kMiddle;
            gs.ballVX = -speed;
            gs.lastHitter = kAgainstBat + 2;
            break;
    }
    // Never exactly straight: a drift of -0.05 or +0.05.
    const auto drift = static_cast<float>((static_cast<Extended>(platform::Random(2)) - 0.5_ext) / 10.0_ext);
    if (d < 2)
        gs.ballVX = drift;
    else
        gs.ballVY = drift;
}

void StartRound() {
    // A target left standing or bursting from the last rally is gone.
    gs.matchWon = 0;
    gs.bonusState = 1;
    gs.bonusAngle = 0;
    gs.bonusParts = 0;
    gs.frameCount = 0;
    for (int b = 0; b <= gs.lastPaddle; ++b) {
        gs.paddlePos[b] = kBatCentre;
        gs.paddleVel[b] = 0;
        gs.paddleTarget[b] = 0;
    }
    ServeBall();
    for (int k = 0; k < 8; ++k) {
        gs.trailX[k] = gs.ballX;
        gs.trailY[k] = gs.ballY;
    }

    // The first frame reaches the screen while the palette is still black.
    DrawWalls();
    for (uint8_t b = 0; b <= gs.lastPaddle; ++b) DrawPaddle(b);
    DrawBall();
    WaitRetrace();
    DrawScores();
    Present();
    FadeIn(kGamePalette);
}
