#include "autopilot/autopilot.h"

#include "match/field/arena.h"
#include "match/field/bats.h"
#include "platform/machine.h"
#include "state/game_state.h"

namespace autopilot {

namespace {

// Close enough to the ball to stand still.
constexpr int kDeadZone = 6;

}  // namespace

void Step(uint64_t frame) {
    // The rally is over: a key for the round-end wait (the last rally frame
    // may read one of the two as a play key).
    if (!BallInsideExitLines()) {
        platform::PushKeystroke(' ', 57);
        platform::PushKeystroke(' ', 57);
        return;
    }
    const int b = static_cast<int>(frame % (gs.lastPaddle + 1u));
    const float along = b < 2 ? gs.ballX : gs.ballY;
    const int want = along > gs.paddlePos[b] + kDeadZone ? 1 : along < gs.paddlePos[b] - kDeadZone ? -1 : 0;
    const int going = gs.paddleTarget[b] > 0 ? 1 : gs.paddleTarget[b] < 0 ? -1 : 0;
    if (want == going) return;
    // A key toggles: the key of the current direction stops the bat.
    const int key = want == 0 ? (going > 0 ? 1 : 0) : (want > 0 ? 1 : 0);
    platform::PushKeystroke(kBatKeys[b][key].ascii, kBatKeys[b][key].scan);
}

}  // namespace autopilot
