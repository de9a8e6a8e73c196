#include "render/ball.h"

#include <cmath>
#include <cstdint>

#include "gfx/frame.h"
#include "state/extended.h"
#include "state/game_state.h"

namespace {

constexpr uint8_t kFirstTrailColour = 80;
constexpr uint8_t kCentreColour = 15;
constexpr int kFieldLast = 199;

}  // namespace

void DrawBall() {
    // Older dots are drawn later and win where two meet.
    for (int k = 0; k < 8; ++k)
        PutPixel(gs.backBuffer, static_cast<int>(gs.trailX[k]), static_cast<int>(gs.trailY[k]),
                 static_cast<uint8_t>(kFirstTrailColour + k));

    const int x = static_cast<int>(gs.ballX);
    const int y = static_cast<int>(gs.ballY);
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            if (std::abs(dx * dy) >= 4) continue;
            const int cx = x + dx;
            const int cy = y + dy;
            // Clipped to the field, never into the score panel.
            if (cx < 0 || cx > kFieldLast || cy < 0 || cy > kFieldLast) continue;
            const auto shade = static_cast<int>(3.0_ext * Sqrt(static_cast<Extended>(dx * dx + dy * dy)));
            // Just above the top edge two rows of the disc can land on row 0.
            const int row = static_cast<int>(static_cast<Extended>(gs.ballY) + dy);
            PutPixel(gs.backBuffer, cx, row, static_cast<uint8_t>(kCentreColour - shade));
        }
    }
}
