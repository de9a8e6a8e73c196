// The sprite sheet: 320 x 186 pixels of bats, digits, cursor frames, the
// options panel, the final scoreboard and the bonus target.
#pragma once

#include "draw/canvas.h"

namespace mkpic {

inline constexpr int kSheetWidth = 320;
inline constexpr int kSheetHeight = 186;

struct SheetRect {
    const char* name;
    int x, y, w, h;
};

// Every rectangle of the sheet that the game reads.
inline constexpr SheetRect kSheetCatalogue[] = {
    {"bottom bat left cap", 0, 0, 13, 6},
    {"bottom bat middle", 13, 0, 1, 6},
    {"bottom bat right cap", 14, 0, 13, 6},
    {"top bat left cap", 27, 0, 13, 6},
    {"top bat middle", 40, 0, 1, 6},
    {"top bat right cap", 41, 0, 13, 6},
    {"scoreboard cover patch", 54, 0, 25, 7},
    {"scoreboard digits", 124, 0, 60, 9},
    {"scoreboard left half", 216, 0, 104, 93},
    {"scoreboard right half", 216, 93, 104, 93},
    {"left bat top cap", 0, 6, 6, 13},
    {"left bat middle", 0, 19, 6, 1},
    {"left bat bottom cap", 0, 20, 6, 13},
    {"right bat top cap", 6, 6, 6, 13},
    {"right bat middle", 6, 19, 6, 1},
    {"right bat bottom cap", 6, 20, 6, 13},
    {"bonus core", 19, 6, 11, 6},
    {"bonus left wing", 12, 7, 8, 6},
    {"bonus right wing", 29, 7, 8, 6},
    {"bonus burst", 12, 13, 30, 14},
    {"panel digits", 54, 7, 70, 7},
    {"options digits", 54, 14, 70, 7},
    {"no-limit picture", 126, 12, 82, 10},
    {"cursor frames", 54, 21, 64, 8},
    {"options panel", 0, 33, 168, 76},
    {"player digit background", 88, 42, 7, 7},
    {"score-limit eraser", 80, 58, 82, 10},
    {"serve digit background", 117, 78, 7, 7},
    {"menu under the panel", 0, 110, 168, 76},
};

// The final scoreboard, 208 x 93, as the game shows it at (56, 54).
inline constexpr int kScoreboardX = 56;
inline constexpr int kScoreboardY = 54;
inline constexpr int kScoreboardW = 208;
inline constexpr int kScoreboardH = 93;

// The bonus target (core and both wings) at its sheet place moved by (ox, oy).
void DrawBonusTarget(Canvas& c, int ox, int oy);

// menuPicture is picture 0: the sheet keeps a copy of what the options panel covers.
Canvas DrawSpriteSheet(const Canvas& menuPicture);

}  // namespace mkpic
