// The bats: steering from the keyboard, motion along their sides, and the
// ball's contact with the four sides of the field.
#pragma once

#include <cstdint>

#include "state/game_state.h"

// A key as the rally reads it: an ASCII code, or 0 and then the scan code
// of an extended key.
struct BatKey {
    uint8_t ascii;
    uint8_t scan;  // with ASCII 0 only
};

// The keys that steer each bat (top, bottom, left, right): towards smaller
// coordinates (left, up), towards larger ones (right, down). A key starts
// its bat that way, or stops it if it already goes that way. The rally
// takes the letters in either case.
inline constexpr BatKey kBatKeys[4][2] = {
    {{'1', 0}, {'2', 0}},
    {{0, kScanLeft}, {0, kScanRight}},
    {{'0', 0}, {'p', 0}},
    {{'g', 0}, {'v', 0}},
};

// Rally step 1: each bat in play moves by its velocity, stopped at its limits.
void MovePaddles();
// Rally step 8: at most one contact of the ball with a side, bat or wall.
void BounceSides();
// Part of a bat hit: the ball is brought back to ballSpeed, up by 1 % a
// pass, then down by 1 % a pass.
void RenormaliseSpeed();
// Rally step 15: each velocity one step towards its target.
void RampPaddles();
// Rally step 16: at most one key; bat keys (kBatKeys) toggle targets, Esc
// quits.
void ReadPlayKeys();
