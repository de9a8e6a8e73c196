// The bats: steering from the keyboard, motion along their sides, and the
// ball's contact with the four sides of the field.
#pragma once

// Rally step 1: each bat in play moves by its velocity, stopped at its limits.
void MovePaddles();
// Rally step 8: at most one contact of the ball with a side, bat or wall.
void BounceSides();
// Part of a bat hit: the ball is brought back to ballSpeed, up by 1 % a
// pass, then down by 1 % a pass.
void RenormaliseSpeed();
// Rally step 15: each velocity one step towards its target.
void RampPaddles();
// Rally step 16: at most one key; bat keys toggle targets, Esc quits.
void ReadPlayKeys();
