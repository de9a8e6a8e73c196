// The ball's motion within a rally frame.
#pragma once

#include "state/extended.h"

// The ball's speed now: the length of its velocity, worked out in Extended
// from the stored components (every speed test of the rally and the bats
// measures it so).
Extended BallSpeedNow();
// Ages the trail by one position; entry 0 gets the ball's position from
// before this frame's move.
void ShiftTrail();
// Moves the ball by its velocity and sets the reference speed a bonus hit
// gives it: 0.9 of the speed, at least the serve speed.
void StepBall();
// Brings the ball down to 10 pixels per frame or just under, 1 % a pass.
void CapBallSpeed();
// The first thirteen steps of a rally frame: bats, trail and ball move, the
// bonus target is tested, the speed capped, corners and sides deflect, and
// the frame is composed in the back buffer, ready to be shown.
void ComposeRallyFrame();
