// A rally that never ends, for measuring: the game's own frame steps on a
// field set up without the fades, and a keeper that puts every bat under the
// ball between frames so that the ball stays in play for as long as needed.
// Nothing here is part of the game; it only drives the game's routines.
#pragma once

#include <cstdint>

namespace bench {

enum class Bonus { kOff, kOn };

// Start-up as far as a match needs it (tables, settings, buffers, sprite
// sheet, palettes, the field picture as backdrop), without the half-second
// wait or a video mode switch. ZELKO.PIC must be in the current directory.
void LoadGame();

// A fresh rally: `bats` bats in play (2..4), no score limit, the ball
// served as the game serves it, the bonus target standing or kept away.
void StartRally(int bats, Bonus bonus);

// Between frames: every bat under the ball, a new serve if the ball got
// out anyway, and the bonus target kept standing (or away) as asked.
void KeepRallyGoing(Bonus bonus);

// Serves since StartRally that were needed because the ball left.
uint64_t Reserves();

}  // namespace bench
