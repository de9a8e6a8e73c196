#include "render/bonus_sprites.h"

#include <cstdint>

#include "gfx/frame.h"
#include "state/extended.h"
#include "state/game_state.h"

namespace {

// One row of a picture: its source in the sheet and where its first pixel
// lies when the orbit radius is 0.
struct SheetRow {
    int16_t sx, sy, width, homeX, homeY;
};

// Rows lie at their sheet position plus (76, 91).
constexpr SheetRow kCore[] = {
    {21, 6, 7, 97, 97},   {20, 7, 9, 96, 98},    {19, 8, 11, 95, 99},
    {19, 9, 11, 95, 100}, {19, 10, 11, 95, 101}, {20, 11, 9, 96, 102},
};
constexpr SheetRow kLeftWing[] = {
    {15, 7, 1, 91, 98},   {14, 8, 3, 90, 99},   {13, 9, 6, 89, 100},
    {12, 10, 7, 88, 101}, {13, 11, 7, 89, 102}, {14, 12, 3, 90, 103},
};
constexpr SheetRow kRightWing[] = {
    {33, 7, 1, 109, 98},   {32, 8, 3, 108, 99},   {30, 9, 6, 106, 100},
    {30, 10, 7, 106, 101}, {29, 11, 7, 105, 102}, {32, 12, 3, 108, 103},
};
// Rows lie at their sheet position plus (74, 81).
constexpr SheetRow kBurst[] = {
    {19, 13, 17, 93, 94},  {14, 14, 25, 88, 95},  {13, 15, 27, 87, 96},  {12, 16, 29, 86, 97},  {12, 17, 30, 86, 98},
    {12, 18, 30, 86, 99},  {12, 19, 30, 86, 100}, {12, 20, 30, 86, 101}, {13, 21, 29, 87, 102}, {13, 22, 28, 87, 103},
    {14, 23, 26, 88, 104}, {15, 24, 24, 89, 105}, {16, 25, 21, 90, 106}, {20, 26, 17, 94, 107},
};

// Rows are copied whole, colour 0 included, so they hide the ball beneath.
// The column offset rounds toward zero, so a picture a fraction of a pixel
// either side of the centre stays put; the line is always positive and so
// comes out floored.
template <size_t N>
void DrawRows(const SheetRow (&rows)[N]) {
    const Extended r = Fabs(static_cast<Extended>(gs.bonusScale));
    const int dx = static_cast<int>(r * gs.cosTable[gs.bonusAngle] * 0.9_ext);
    const Extended dy = r * gs.sinTable[gs.bonusAngle];
    for (const SheetRow& row : rows)
        CopySheetOpaque(gs.backBuffer, row.sx, row.sy, row.width, 1, row.homeX + dx, static_cast<int>(row.homeY + dy));
}

}  // namespace

void DrawBonus() {
    DrawRows(kCore);
    if (gs.bonusParts == 1 || gs.bonusParts == 3) DrawRows(kLeftWing);
    if (gs.bonusParts == 2 || gs.bonusParts == 3) DrawRows(kRightWing);
}

void DrawBonusBurst() { DrawRows(kBurst); }
