// The animated cursor pair that marks the highlighted item on the main menu
// and on the options screen. Both screens share cursorFrame and cursorStep.
#pragma once

// Left sprite (frame cursorFrame) at (61, y) and right sprite (frame
// 7 - cursorFrame) at (253, y), opaque, into the back buffer.
void DrawCursorPair(int y);
// One animation step along cursorStep; at either end the step turns round,
// so each end frame is shown on two passes in a row.
void AdvanceCursor();
