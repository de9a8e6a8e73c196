/*
 * Draws the cursor sprites and steps them back and forth through a strip of eight frames. The
 * right sprite runs opposite to the left: frame 2 there goes with frame 5 here.
 */
#include "shell/menu_cursor.h"

#include "gfx/frame.h"
#include "state/game_state.h"

namespace {

constexpr int kFrameSize = 8;
constexpr int kStripX = 54;  // frame f sits at (54 + 8 f, 21) on the sheet
constexpr int kStripY = 21;
constexpr int kLastFrame = 7;
constexpr int kLeftX = 61;
constexpr int kRightX = 253;

void DrawCursorFrame(int frame, int x, int y) {
    CopySheetOpaque(gs.backBuffer, kStripX + kFrameSize * frame, kStripY, kFrameSize, kFrameSize, x, y);
}

}  // namespace

void DrawCursorPair(int y) {
    DrawCursorFrame(gs.cursorFrame, kLeftX, y);
    DrawCursorFrame(kLastFrame - gs.cursorFrame, kRightX, y);
}

void AdvanceCursor() {
    gs.cursorFrame = static_cast<int8_t>(gs.cursorFrame + gs.cursorStep);
    // Only one step past an end is caught, so cursorStep must stay 1 or -1.
    if (gs.cursorFrame == -1) {
        gs.cursorFrame = 0;
        gs.cursorStep = static_cast<int8_t>(-gs.cursorStep);
    } else if (gs.cursorFrame == kLastFrame + 1) {
        gs.cursorFrame = kLastFrame;
        gs.cursorStep = static_cast<int8_t>(-gs.cursorStep);
    }
}
