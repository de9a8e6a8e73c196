// The sine and cosine of 0, 0.01, ... 6.28 radians that the game turns the
// bonus target with, as floats. They are the values that sinl and cosl of
// the x86-64 C library gave in extended precision, kept as constants so that
// every machine starts from the same bits, whatever its own maths library
// says (tests/shell/trig_tables_test.cpp works them out there again).
#pragma once

#include "state/game_state.h"

extern const float kSines[kTrigEntries];
extern const float kCosines[kTrigEntries];
