// The field's lines: the exit lines that end a rally, and the four
// diagonal deflectors that cut off the corners.
#pragma once

// The rally ends once the ball's centre reaches one of these lines.
inline constexpr float kExitLow = 2;
inline constexpr float kExitHigh = 197;

// The ball strictly inside the exit lines on both axes.
bool BallInsideExitLines();

// Rally step 7: a ball that has run into a corner's zone is stepped back
// along its path onto the deflector line and mirrored in it.
void DeflectCorners();
