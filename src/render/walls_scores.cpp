/*
 * Lays the backdrop, walls and scores into the back buffer. DrawWalls must come first: its fresh
 * backdrop clears the last frame's digits, which are drawn transparently. Both methods take the
 * sides in play from lastPaddle, the highest bat number.
 */
#include "render/walls_scores.h"

#include <cstdint>

#include "gfx/frame.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace {

constexpr uint8_t kFirstWallColour = 144;
constexpr int kWallTop = 16;
constexpr int kWallBottom = 183;
constexpr int kWallWidth = 5;

constexpr int kBoxTop = 109;
constexpr int kBoxBottom = 135;
constexpr int kBoxWidth = 37;

constexpr int kGlyph = 7;
constexpr int kGlyphStripX = 54;
constexpr int kGlyphStripY = 7;
constexpr int kDigitPitch = 8;

// Every row gets a colour of its own, drawn anew in every frame.
void DrawWall(int x) {
    for (int y = kWallTop; y <= kWallBottom; ++y)
        FillRun(gs.backBuffer, x, y, kWallWidth, static_cast<uint8_t>(kFirstWallColour + platform::Random(3)));
}

void BlackBox(int x) {
    for (int y = kBoxTop; y <= kBoxBottom; ++y) FillRun(gs.backBuffer, x, y, kBoxWidth, 0);
}

void DrawDigit(int d, int x, int y) {
    CopySheetTransparent(gs.backBuffer, kGlyphStripX + kGlyph * d, kGlyphStripY, kGlyph, kGlyph, x, y);
}

}  // namespace

void DrawWalls() {
    CopyBackdrop();
    // Each wall row takes one random number, so the order of the walls affects what a replay must
    // repeat.
    if (gs.lastPaddle < 3) DrawWall(195);
    if (gs.lastPaddle == 1) DrawWall(0);
}

void DrawScores() {
    if (gs.lastPaddle < 3) BlackBox(268);
    if (gs.lastPaddle == 1) BlackBox(209);
    // Right-aligned without leading zeros; only the last three digits show.
    for (int p = 0; p <= gs.lastPaddle; ++p) {
        const uint16_t s = gs.score[p];
        const int x = 230 + 59 * (p % 2);
        const int y = 94 + 31 * (p / 2);
        DrawDigit(s % 10, x, y);
        // Testing the quotient, not the digit, keeps inner zeros: 1205 gives 5, then 0, then 12 %
        // 10 = 2, shown as 205.
        if (s / 10 > 0) DrawDigit(s / 10 % 10, x - kDigitPitch, y);
        if (s / 100 > 0) DrawDigit(s / 100 % 10, x - 2 * kDigitPitch, y);
    }
}
