// Picture 0: the main menu backdrop, shown with the menu palette.
#pragma once

#include "draw/canvas.h"

namespace mkpic {

// The cursor pair runs in two flat channels of the menu box; the cursor frames
// are painted on the same colour, because they are copied with their background.
inline constexpr int kCursorLeftX = 61;
inline constexpr int kCursorRightX = 253;
inline constexpr int kCursorSize = 8;
inline constexpr int kMenuCursorTop = 104;  // rows 104, 120, 136, 152
inline constexpr int kMenuCursorStep = 16;
inline constexpr int kOptionsCursorTop = 101;  // rows 101, 120, 139, 158
inline constexpr int kOptionsCursorStep = 19;

// Where the options screen lays its panel over the menu.
inline constexpr int kOptionsPanelX = 77;
inline constexpr int kOptionsPanelY = 94;
inline constexpr int kOptionsPanelW = 168;
inline constexpr int kOptionsPanelH = 76;

// The flat inside of the menu box.
uint8_t MenuBoxFill();

Canvas DrawMenuPicture();

// The sky, stars and grid floor shared by the menu and the credits card.
void DrawNightBackdrop(Canvas& c);
// The title logo, centred on column cx with its top at row y; scale 2, 3 or 6.
void DrawLogo(Canvas& c, int cx, int y, int scale);

}  // namespace mkpic
