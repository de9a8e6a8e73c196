#include "pictures/menu_picture.h"

#include <string_view>

#include "draw/font.h"
#include "draw/palette.h"
#include "draw/widgets.h"

namespace mkpic {
namespace {

// The menu box frames the four items and the two cursor channels.
constexpr int kBoxX = 50;
constexpr int kBoxY = 88;
constexpr int kBoxW = 220;
constexpr int kBoxH = 86;

// The third item (C) opens the card that tells how to play (the credits
// close it): named for what a newcomer looks for there.
constexpr const char* kItems[4] = {"PLAY", "OPTIONS", "HOW TO PLAY", "QUIT"};

constexpr int kHorizonY = 172;

// a or b in an ordered-dither pattern, b on t16 of every 16 pixels.
uint8_t Mix(int x, int y, uint8_t a, uint8_t b, int t16) { return DitherRamp(x, y, 0, 2, t16) == 0 ? a : b; }

void DrawFloor(Canvas& c) {
    const int vx = 160;
    for (int y = kHorizonY; y < 200; ++y)
        for (int x = 0; x < 320; ++x) c.Set(x, y, RampAt(pal::kNavy, 16, 0));
    // Receding cross lines, closer together towards the horizon.
    static constexpr int kRows[] = {173, 175, 178, 182, 187, 193, 200};
    for (int k = 0; k < 6; ++k) HLine(c, 0, 319, kRows[k], RampAt(pal::kViolet, 16, 5 + 2 * k));
    for (int k = -12; k <= 12; ++k) {
        const int xb = vx + k * 48;
        Line(c, vx + k * 6, kHorizonY + 1, xb, 199, RampAt(pal::kViolet, 16, 9));
    }
    HLine(c, 0, 319, kHorizonY, RampAt(pal::kViolet, 16, 14));
}

// Small print at the foot of the menu on a dark plate of its own, so that no
// line of the floor grid runs through it.
void DrawFootTag(Canvas& c, int x, std::string_view text) {
    constexpr int kY = 190, kPad = 3;
    const int w = TextWidth(text) + 2 * kPad + 1, h = kFontHeight + 2 * kPad - 1;
    FillRect(c, x - kPad, kY - kPad + 1, w, h, RampAt(pal::kNavy, 16, 0));
    Bevel(c, x - kPad, kY - kPad + 1, w, h, RampAt(pal::kViolet, 16, 8), RampAt(pal::kViolet, 16, 4));
    TextStyle foot;
    foot.rows = {RampAt(pal::kViolet, 16, 15)};
    foot.shadow = RampAt(pal::kViolet, 16, 2);
    DrawText(c, x, kY + 1, text, foot);
}

}  // namespace

uint8_t MenuBoxFill() { return RampAt(pal::kNavy, 16, 1); }

void DrawNightBackdrop(Canvas& c) {
    for (int y = 0; y < kHorizonY; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t sky = DitherRamp(x, y, pal::kNavy, 16, y * 16 * 8 / kHorizonY);
            // A violet glow rising from the horizon.
            const int glow = y < 120 ? 0 : (y - 120) * 16 / (kHorizonY - 120);
            const uint8_t haze = RampAt(pal::kViolet, 16, 3 + (y - 120) * 5 / (kHorizonY - 120));
            c.Set(x, y, glow > 0 ? Mix(x, y, sky, haze, glow) : sky);
        }
    for (int y = 0; y < kHorizonY - 20; ++y)
        for (int x = 0; x < 320; ++x) {
            const int h = Hash(x, y, 7);
            if (h == 0)
                c.Set(x, y, RampAt(pal::kGrey, 15, 14));
            else if (h < 3)
                c.Set(x, y, RampAt(pal::kGrey, 15, 8 + (Hash(y, x, 3) & 3)));
            else if (h < 6 && y < 110)
                c.Set(x, y, RampAt(pal::kSteel, 16, 6));
        }
    DrawFloor(c);
}

void DrawLogo(Canvas& c, int cx, int y, int scale) {
    Mask face = TextMask("ZELKO");
    face = scale == 6 ? Scale2x(Scale3x(face)) : scale == 3 ? Scale3x(face) : Scale2x(face);
    const int kDepth = scale >= 6 ? 4 : 2;
    const int x = cx - face.width / 2;
    // The extruded side first, one step at a time, then the chrome face.
    Mask all = Pad(face, kDepth + 2);
    for (int d = 1; d <= kDepth; ++d)
        for (int j = 0; j < face.height; ++j)
            for (int i = 0; i < face.width; ++i)
                if (face.At(i, j)) all.Set(i + kDepth + 2 + d, j + kDepth + 2 + d);
    const Mask ring = Dilate(all);
    for (int j = 0; j < ring.height; ++j)
        for (int i = 0; i < ring.width; ++i)
            if (ring.At(i, j) && !all.At(i, j)) c.Set(x - kDepth - 2 + i, y - kDepth - 2 + j, 0);
    for (int d = kDepth; d >= 1; --d)
        for (int j = 0; j < face.height; ++j)
            for (int i = 0; i < face.width; ++i)
                if (face.At(i, j)) c.Set(x + i + d, y + j + d, RampAt(pal::kViolet, 16, 10 - 2 * d));
    const int h = face.height;
    const int horizon = h * 11 / 20;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < face.width; ++i) {
            if (!face.At(i, j)) continue;
            uint8_t col;
            if (j < horizon) {
                col = DitherRamp(i, j, pal::kTeal, 16, (15 - j * 9 / horizon) * 16);
            } else {
                const int t = (j - horizon) * 16 * 10 / (h - horizon);
                col = DitherRamp(i, j, pal::kFire, 16, 64 + t);
            }
            // Bright rims where the face meets its edge above.
            if (!face.At(i, j - 1))
                col = RampAt(pal::kGrey, 15, 14);
            else if (!face.At(i - 1, j))
                col = j < horizon ? RampAt(pal::kTeal, 16, 15) : RampAt(pal::kFire, 16, 15);
            else if (!face.At(i, j + 1) || !face.At(i + 1, j))
                col = j < horizon ? RampAt(pal::kTeal, 16, 7) : RampAt(pal::kFire, 16, 5);
            c.Set(x + i, y + j, col);
        }
    // The chrome horizon line.
    for (int i = 0; i < face.width; ++i)
        if (face.At(i, horizon) && face.At(i, horizon - 1)) c.Set(x + i, horizon + y, RampAt(pal::kViolet, 16, 4));
}

Canvas DrawMenuPicture() {
    Canvas c(320, 200);
    DrawNightBackdrop(c);
    DrawLogo(c, 160, 14, 6);
    Sparkle(c, 92, 16, 4, RampAt(pal::kGrey, 15, 14), RampAt(pal::kTeal, 16, 12));
    Sparkle(c, 226, 49, 3, RampAt(pal::kGrey, 15, 14), RampAt(pal::kFire, 16, 13));

    TextStyle sub;
    sub.rows = RampRows(pal::kTeal, 16, 15, 10, kFontHeight);
    sub.shadow = RampAt(pal::kNavy, 16, 0);
    DrawTextCentred(c, 160, 70, "BAT AND BALL FOR TWO TO FOUR PLAYERS", sub);

    // The menu box: a metal frame around one flat colour, so the cursor pair
    // can be copied anywhere along its channels without a seam.
    RaisedPanel(c, kBoxX, kBoxY, kBoxW, kBoxH, MenuBoxFill());
    for (int k = 0; k < 4; ++k) {
        const int rx = k % 2 ? kBoxX + kBoxW - 6 : kBoxX + 4;
        const int ry = k / 2 ? kBoxY + kBoxH - 6 : kBoxY + 4;
        Rivet(c, rx, ry);
    }

    TextStyle item;
    item.rows = RampRows(pal::kFire, 16, 15, 7, 14);
    item.shadow = RampAt(pal::kViolet, 16, 3);
    for (int k = 0; k < 4; ++k) {
        const int w = LargeTextMask(kItems[k]).width, h = 2 * kFontHeight;
        const int cursorMid = kMenuCursorTop + kMenuCursorStep * k + kCursorSize / 2;
        DrawLargeText(c, 161 - w / 2, cursorMid - h / 2, kItems[k], item);
    }

    DrawFootTag(c, 7, "V1.00");
    DrawFootTag(c, 313 - TextWidth("ZELKO TEAM"), "ZELKO TEAM");
    return c;
}

}  // namespace mkpic
