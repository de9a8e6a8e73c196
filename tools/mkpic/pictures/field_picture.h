// Picture 1: the playing field and the score panel, shown with the game palette.
#pragma once

#include "draw/canvas.h"

namespace mkpic {

// Score digits: player p's ones digit at column 230 + 59 (p mod 2), row
// 94 + 31 (p div 2); the tens 8 and the hundreds 16 columns to its left.
inline constexpr int kScoreOnesX = 230;
inline constexpr int kScoreOnesY = 94;
inline constexpr int kScoreColumnStep = 59;
inline constexpr int kScoreRowStep = 31;
// Player boxes: the game blacks out those of absent players 2 and 3.
inline constexpr int kPlayerBoxX = 209;
inline constexpr int kPlayerBoxY = 78;
inline constexpr int kPlayerBoxW = 37;
inline constexpr int kPlayerBoxH = 27;

Canvas DrawFieldPicture();

}  // namespace mkpic
