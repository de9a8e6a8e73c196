// The bats, assembled from two end caps and a middle of variable length.
#pragma once

#include <cstdint>

// Draws bat n (0 top, 1 bottom, 2 left, 3 right) into the back buffer at
// its position; any other n draws nothing.
void DrawPaddle(uint8_t n);
