// A steady player for the headless host: types the bat keys that turn the
// bats towards the ball, so scripted matches have long rallies and hit the
// bonus target. Used by the screenshot tool and the soak test.
#pragma once

#include <cstdint>

namespace autopilot {

// Types at most one key, for one bat in play (a different one each frame):
// the key that starts it towards the ball, or stops it when it is there.
// Once the ball is out, types Space for the round-end wait instead. Call
// once per presented frame of a match; the rally reads the key next.
void Step(uint64_t frame);

}  // namespace autopilot
