#include "pictures/field_picture.h"

#include "draw/font.h"
#include "draw/palette.h"
#include "draw/widgets.h"
#include "pictures/menu_picture.h"
#include "pictures/sprites.h"

namespace mkpic {
namespace {

constexpr int kFieldSize = 200;
constexpr int kTile = 20;           // floor tiles; the centre (100, 100) is a tile corner
constexpr int kTrackDepth = 6;      // the bats' lines along the four edges
constexpr int kDeflectorLine = 23;  // the ball's centre turns back on x + y = 23
constexpr int kOrbitRadius = 70;    // the bonus target's widest orbit

// Distance into the corner nearest to (x, y), measured like the deflectors:
// x + y for the top-left corner, mirrored by c -> 199 - c for the others.
int CornerDepth(int x, int y) {
    const int mx = x < 100 ? x : 199 - x;
    const int my = y < 100 ? y : 199 - y;
    return mx + my;
}

void DrawFloor(Canvas& c) {
    for (int y = 0; y < kFieldSize; ++y)
        for (int x = 0; x < kFieldSize; ++x) {
            const bool odd = ((x / kTile) + (y / kTile)) & 1;
            int pos16 = (odd ? 3 : 2) * 16 + 4;
            // Darker towards the edges, so the middle of the field glows.
            const int ex = x < 100 ? x : 199 - x, ey = y < 100 ? y : 199 - y;
            const int edge = ex < ey ? ex : ey;
            if (edge < 30) pos16 -= (30 - edge);
            uint8_t col = DitherRamp(x, y, pal::kNavy, 16, pos16);
            if (x % kTile == 0 || y % kTile == 0) col = RampAt(pal::kNavy, 16, odd ? 5 : 4);
            c.Set(x, y, col);
        }
    // The bonus target's widest orbit, 0.9 times as wide as tall, a faint ring.
    for (int y = 100 - kOrbitRadius; y <= 100 + kOrbitRadius; ++y)
        for (int x = 100 - kOrbitRadius; x <= 100 + kOrbitRadius; ++x) {
            // Inside test on the ellipse (x/0.9r)^2 + (y/r)^2 = 1, in integers.
            const int dx = (x - 100) * 10, dy = (y - 100) * 9;
            const int r = 9 * kOrbitRadius;
            const int d = dx * dx + dy * dy;
            if (d <= r * r && d > (r - 9) * (r - 9)) c.Set(x, y, RampAt(pal::kNavy, 16, 6));
        }
    // Centre mark where the target appears.
    for (int k = -3; k <= 3; ++k) {
        c.Set(100 + k, 100, RampAt(pal::kNavy, 16, 9));
        c.Set(100, 100 + k, RampAt(pal::kNavy, 16, 9));
    }
}

// A track for the bat along each side: a dark groove with studs, a light lip
// towards the field. Along-coordinate t, depth d (0 at the screen edge).
uint8_t TrackPixel(int t, int d) {
    if (d == 0) return RampAt(pal::kGunmetal, 6, 1);
    if (d == kTrackDepth - 1) return RampAt(pal::kSteel, 16, 9);
    if (d == kTrackDepth - 2) return RampAt(pal::kSteel, 16, 2);
    if ((d == 2 || d == 3) && t % 8 == 4) return pal::kPulseTrack;
    return RampAt(pal::kNavy, 16, d == 1 ? 0 : 1);
}

void DrawTracks(Canvas& c) {
    for (int t = 0; t < kFieldSize; ++t)
        for (int d = 0; d < kTrackDepth; ++d) {
            const uint8_t col = TrackPixel(t, d);
            c.Set(t, d, col);                   // top
            c.Set(t, kFieldSize - 1 - d, col);  // bottom
            c.Set(d, t, col);                   // left
            c.Set(kFieldSize - 1 - d, t, col);  // right
        }
}

// The four corner deflectors: a striped block up to the 45-degree line, a
// steel rim, and a glowing face where the ball's edge meets it.
void DrawDeflectors(Canvas& c) {
    for (int y = 0; y < kFieldSize; ++y)
        for (int x = 0; x < kFieldSize; ++x) {
            const int depth = CornerDepth(x, y);
            if (depth > kDeflectorLine) continue;
            const int mx = x < 100 ? x : 199 - x;
            const int my = y < 100 ? y : 199 - y;
            uint8_t col;
            if (depth == kDeflectorLine) {
                col = RampAt(pal::kNavy, 16, 7);
            } else if (depth >= kDeflectorLine - 3) {
                col = pal::kPulseDeflector;
            } else if (depth == kDeflectorLine - 4) {
                col = RampAt(pal::kSteel, 16, 13);
            } else if (depth == kDeflectorLine - 5) {
                col = RampAt(pal::kSteel, 16, 8);
            } else {
                const bool stripe = ((mx - my + 64) / 3) & 1;
                col = stripe ? RampAt(pal::kAmber, 16, 9 - depth / 6) : RampAt(pal::kNavy, 16, 1);
            }
            c.Set(x, y, col);
        }
}

void DrawPanelBackground(Canvas& c) {
    for (int y = 0; y < 200; ++y)
        for (int x = kFieldSize; x < 320; ++x) {
            // Brushed metal: vertical streaks.
            const int streak = Hash(x, 0, 21) & 15;
            c.Set(x, y, DitherRamp(x, y, pal::kGunmetal, 6, 24 + streak + (y * 12) / 200));
        }
    VLine(c, 200, 0, 199, 0);
    VLine(c, 201, 0, 199, RampAt(pal::kGunmetal, 6, 5));
    VLine(c, 202, 0, 199, RampAt(pal::kGunmetal, 6, 3));
    Bevel(c, 204, 2, 114, 196, RampAt(pal::kGunmetal, 6, 0), RampAt(pal::kGunmetal, 6, 5));
    for (int k = 0; k < 4; ++k) Rivet(c, k % 2 ? 312 : 207, k / 2 ? 192 : 5);
}

void DrawPlayerBox(Canvas& c, int p) {
    const int bx = kPlayerBoxX + kScoreColumnStep * (p % 2);
    const int by = kPlayerBoxY + kScoreRowStep * (p / 2);
    // A socket around the box, so a box the game blacks out reads as an empty slot.
    Bevel(c, bx - 1, by - 1, kPlayerBoxW + 2, kPlayerBoxH + 2, RampAt(pal::kGunmetal, 6, 0),
          RampAt(pal::kGunmetal, 6, 5));
    Bevel(c, bx, by, kPlayerBoxW, kPlayerBoxH, RampAt(pal::kSteel, 16, 12), RampAt(pal::kSteel, 16, 1));
    FillRect(c, bx + 1, by + 1, kPlayerBoxW - 2, kPlayerBoxH - 2, RampAt(pal::kSteel, 16, 4));
    // Header in the player colour, which pulses for the winners at the end.
    FillRect(c, bx + 2, by + 2, kPlayerBoxW - 4, 9, static_cast<uint8_t>(pal::kPlayer + p));
    Bevel(c, bx + 2, by + 2, kPlayerBoxW - 4, 9, PlayerShade(p, 7), PlayerShade(p, 2));
    static constexpr const char* kNames[4] = {"P1", "P2", "P3", "P4"};
    DrawText(c, bx + 4, by + 3, kNames[p], PlayerShade(p, 0));
    PlayerChip(c, bx + kPlayerBoxW - 11, by + 3, p);
    // The digits stand in a flat well: the game draws them with colour 0 left out.
    const int onesX = kScoreOnesX + kScoreColumnStep * (p % 2);
    const int rowY = kScoreOnesY + kScoreRowStep * (p / 2);
    Well(c, onesX - 16 - 2, rowY - 3, 29, 12, RampAt(pal::kNavy, 16, 0));
}

// The final scoreboard covers the panel's columns up to its right edge in its
// rows; what stands in those rows must lie wholly left or wholly right of that
// edge, or a piece of it peeks out beside the board at the match end.
constexpr int kBoardRight = kScoreboardX + kScoreboardW - 1;
constexpr int kBoardTop = kScoreboardY, kBoardBottom = kScoreboardY + kScoreboardH - 1;

// Two rows of status lamps that blink with the pulse of play, one group over
// each column of player boxes.
void DrawLamps(Canvas& c) {
    constexpr int kLampY = 64, kPitch = 9;
    for (int column = 0; column < 2; ++column) {
        const int boxX = kPlayerBoxX + kScoreColumnStep * column;
        for (int k = 0; k < 4; ++k) {
            const int x = boxX + kPlayerBoxW / 2 - (3 * kPitch + 5) / 2 + kPitch * k;
            Well(c, x, kLampY, 5, 5, k % 2 ? pal::kPulseLed : pal::kPulseLamp);
        }
    }
    static_assert(kPlayerBoxX + kScoreColumnStep > kBoardRight, "the right-hand lamps stand clear of the scoreboard");
    static_assert(kLampY >= kBoardTop && kLampY + 5 <= kBoardBottom);
}

// The bonus target and what it is worth, under the logo: above the
// scoreboard's rows, which it would cross.
constexpr int kBonusKeyTop = 33, kBonusKeyH = 21;
static_assert(kBonusKeyTop + kBonusKeyH <= kBoardTop);

void DrawBonusKey(Canvas& c) {
    constexpr int kTop = kBonusKeyTop;
    Well(c, 212, kTop, 96, kBonusKeyH, RampAt(pal::kNavy, 16, 1));
    DrawBonusTarget(c, 222 - 12, kTop + 3 - 6);
    TextStyle small;
    small.rows = RampRows(pal::kTeal, 16, 15, 11, kFontHeight);
    DrawText(c, 252, kTop + 3, "BONUS", small);
    TextStyle rule;
    rule.rows = {RampAt(pal::kGrey, 15, 12)};
    DrawText(c, 217, kTop + 12, "WING +1", rule);
    DrawText(c, 303 - TextWidth("CORE +3"), kTop + 12, "CORE +3", rule);
}

// What Esc does depends on the moment, so the keys stand under the moment
// they are for: in a rally Esc quits the game; after one the field stands
// still until a key, and there Esc goes back to the menu. Below the
// scoreboard's rows.
void DrawKeys(Canvas& c) {
    constexpr int kLeft = 210, kRight = 310;
    constexpr int kRallyY = kBoardBottom + 3, kAfterY = kRallyY + 16;
    constexpr int kKeysY = kAfterY + kFontHeight + 2;
    static_assert(kKeysY + 2 * kKeycapHeight + 1 <= 197, "the keys stand inside the panel's frame");
    TextStyle head;
    head.rows = RampRows(pal::kGrey, 15, 14, 9, kFontHeight);
    head.shadow = 0;
    TextStyle text;
    text.rows = {RampAt(pal::kGrey, 15, 13)};
    text.shadow = 0;

    DrawText(c, kLeft, kRallyY + 2, "IN A RALLY", head);
    const int quitX = kRight - TextWidth("QUITS");
    Keycap(c, quitX - 4 - KeycapWidth("ESC"), kRallyY, "ESC");
    DrawText(c, quitX, kRallyY + 2, "QUITS", text);

    DrawTextCentred(c, 260, kAfterY, "AFTER A RALLY", head);
    const int headHalf = TextWidth("AFTER A RALLY") / 2;
    for (int side = -1; side <= 1; side += 2) {
        const int inner = 260 + side * (headHalf + 4), outer = 260 + side * 50;
        HLine(c, inner, outer, kAfterY + 3, RampAt(pal::kGunmetal, 6, 5));
        HLine(c, inner, outer, kAfterY + 4, RampAt(pal::kGunmetal, 6, 0));
    }
    Keycap(c, kLeft + 2, kKeysY, "ANY KEY");
    DrawText(c, kLeft + 2 + KeycapWidth("ANY KEY") + 4, kKeysY + 2, "NEXT BALL", text);
    Keycap(c, kLeft + 2, kKeysY + kKeycapHeight + 1, "ESC");
    DrawText(c, kLeft + 2 + KeycapWidth("ESC") + 4, kKeysY + kKeycapHeight + 3, "MENU", text);
}

void DrawPanel(Canvas& c) {
    DrawPanelBackground(c);
    DrawLogo(c, 261, 7, 3);
    DrawBonusKey(c);
    DrawLamps(c);
    for (int p = 0; p < 4; ++p) DrawPlayerBox(c, p);
    DrawKeys(c);
}

}  // namespace

Canvas DrawFieldPicture() {
    Canvas c(320, 200);
    DrawFloor(c);
    DrawTracks(c);
    DrawDeflectors(c);
    DrawPanel(c);
    return c;
}

}  // namespace mkpic
