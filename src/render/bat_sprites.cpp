#include "render/bat_sprites.h"

#include "gfx/frame.h"
#include "state/game_state.h"

namespace {

constexpr int kCap = 13;   // length of an end cap
constexpr int kThick = 6;  // thickness of every bat

// The caps' rounded ends: pixels left out of each of the six rows, at the
// outer end of the left cap and of the right cap.
constexpr int kTopTrim[kThick] = {1, 0, 0, 0, 1, 2};
constexpr int kBottomTrim[kThick] = {2, 1, 0, 0, 0, 1};

struct Span {
    int a, b, e, z;  // first cap, middle, second cap, far end
    int middle;      // length of the middle
};

Span SpanOf(uint8_t n) {
    const unsigned p = gs.paddlePos[n];
    const unsigned len = gs.paddleLen[n];
    return {static_cast<int>(p - len / 2), static_cast<int>(p - (len - 26) / 2), static_cast<int>(p + (len - 26) / 2),
            static_cast<int>(p + len / 2), static_cast<int>(len - 26)};
}

// Top (sheet columns 27..53) or bottom bat (0..26): left cap, middle, right cap.
void DrawAcross(const Span& s, int sheetX, int screenY, const int* trim) {
    uint8_t* out = gs.backBuffer;
    for (int r = 0; r < kThick; ++r)
        CopySheetOpaque(out, sheetX + trim[r], r, kCap - trim[r], 1, s.a + trim[r], screenY + r);
    for (int r = 0; r < kThick; ++r)
        FillRun(out, s.b, screenY + r, s.middle, gs.spriteSheet[r * kRowBytes + sheetX + kCap]);
    for (int r = 0; r < kThick; ++r) CopySheetOpaque(out, sheetX + kCap + 1, r, kCap - trim[r], 1, s.e, screenY + r);
}

// Left (sheet columns 0..5) or right bat (6..11), in sheet rows 6..32.
void DrawDown(const Span& s, int sheetX, int screenX) {
    uint8_t* out = gs.backBuffer;
    CopySheetOpaque(out, sheetX + 1, 6, 3, 1, screenX + 1, s.a + 1);
    CopySheetOpaque(out, sheetX, 7, 5, 1, screenX, s.a + 2);
    for (int k = 0; k <= 10; ++k) {
        CopySheetOpaque(out, sheetX, 8 + k, kThick, 1, screenX, s.a + 3 + k);
        CopySheetOpaque(out, sheetX, 30 - k, kThick, 1, screenX, s.z - 3 - k);
    }
    CopySheetOpaque(out, sheetX, 31, 5, 1, screenX, s.z - 2);
    CopySheetOpaque(out, sheetX + 1, 32, 3, 1, screenX + 1, s.z - 1);
    // Last, so that the middle covers the top cap's final row.
    for (int k = 0; k < s.middle; ++k) CopySheetOpaque(out, sheetX, 19, kThick, 1, screenX, s.b + k);
}

}  // namespace

void DrawPaddle(uint8_t n) {
    if (n > 3) return;
    const Span s = SpanOf(n);
    switch (n) {
        case 0: DrawAcross(s, 27, 0, kTopTrim); break;
        case 1: DrawAcross(s, 0, 194, kBottomTrim); break;
        case 2: DrawDown(s, 0, 0); break;
        default: DrawDown(s, 6, 194); break;
    }
}
