/*
 * Draws boxes, keys and small ornaments straight onto a Canvas, layering fills, bevels and single
 * pixels so that later steps cover earlier ones. Colours come mostly from the palette ramps, and
 * nothing is kept between calls. Keycap also leaves a text record on the canvas, through DrawText.
 */
#include "draw/widgets.h"

#include "draw/font.h"
#include "draw/palette.h"

namespace mkpic {

void Well(Canvas& c, int x, int y, int w, int h, uint8_t fill) {
    Well(c, x, y, w, h, fill, RampAt(pal::kSteel, 16, 1), RampAt(pal::kSteel, 16, 9));
}

void Well(Canvas& c, int x, int y, int w, int h, uint8_t fill, uint8_t shade, uint8_t light) {
    FillRect(c, x + 1, y + 1, w - 2, h - 2, fill);
    // The shade goes in as the bevel's light colour and the light as its dark one, which makes the
    // box look sunken.
    Bevel(c, x, y, w, h, shade, light);
}

// A dark outline and two bevels take three pixels on each side, so a panel 20 wide has a face 14
// wide.
void RaisedPanel(Canvas& c, int x, int y, int w, int h, uint8_t face) {
    FillRect(c, x, y, w, h, RampAt(pal::kSteel, 16, 0));
    Bevel(c, x + 1, y + 1, w - 2, h - 2, RampAt(pal::kSteel, 16, 13), RampAt(pal::kSteel, 16, 4));
    Bevel(c, x + 2, y + 2, w - 4, h - 4, RampAt(pal::kSteel, 16, 9), RampAt(pal::kSteel, 16, 6));
    FillRect(c, x + 3, y + 3, w - 6, h - 6, face);
}

uint8_t PlayerShade(int p, int level) {
    if (level < 0) level = 0;
    if (level > 7) level = 7;
    switch (p) {
        case 0: return static_cast<uint8_t>(pal::kRed + 1 + 2 * level);
        case 1: return static_cast<uint8_t>(pal::kAmber + 1 + 2 * level);
        // The green ramp has 13 entries instead of 16, so the eight levels are spread over 0..12:
        // level 4 gives 51 / 7 = 7, and level 7 gives 12.
        case 2: return static_cast<uint8_t>(pal::kGreen + (level * 12 + 3) / 7);
        default: return static_cast<uint8_t>(pal::kBlue + 1 + 2 * level);
    }
}

// p must be 0..3, since it indexes the arrow table directly.
void PlayerChip(Canvas& c, int x, int y, int p, bool highlight) {
    // Arrow shapes, 5 x 5, pointing to the top, bottom, left and right sides.
    static constexpr const char* kArrows[4][5] = {
        {".....", "..#..", ".###.", "#####", "....."},
        {".....", "#####", ".###.", "..#..", "....."},
        {"...#.", "..##.", ".###.", "..##.", "...#."},
        {".#...", ".##..", ".###.", ".##..", ".#..."},
    };
    // Each player owns two neighbouring highlight entries, light then dark: player 2 has 232 and
    // 233.
    const uint8_t light = highlight ? static_cast<uint8_t>(pal::kHiPlayer + 2 * p) : PlayerShade(p, 7);
    const uint8_t dark = highlight ? static_cast<uint8_t>(pal::kHiPlayer + 2 * p + 1) : PlayerShade(p, 1);
    const uint8_t ink = highlight ? static_cast<uint8_t>(pal::kHiPlayer + 2 * p + 1) : PlayerShade(p, 0);
    FillRect(c, x, y, 7, 7, static_cast<uint8_t>(pal::kPlayer + p));
    Bevel(c, x, y, 7, 7, light, dark);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            if (kArrows[p][j][i] == '#') c.Set(x + 1 + i, y + 1 + j, ink);
}

// Three columns on each side of the legend, matching the x + 3 where Keycap draws it.
int KeycapWidth(std::string_view legend) { return TextWidth(legend) + 6; }

int Keycap(Canvas& c, int x, int y, std::string_view legend) {
    const int w = KeycapWidth(legend);
    // This dark base stays visible at the sides and in the bottom row, where the later fills and
    // lines don't reach.
    FillRect(c, x, y, w, kKeycapHeight, RampAt(pal::kGrey, 15, 1));
    FillRect(c, x + 1, y, w - 2, kKeycapHeight - 2, RampAt(pal::kGrey, 15, 11));
    HLine(c, x + 1, x + w - 2, y, RampAt(pal::kGrey, 15, 14));
    VLine(c, x + 1, y, y + kKeycapHeight - 3, RampAt(pal::kGrey, 15, 13));
    VLine(c, x + w - 2, y + 1, y + kKeycapHeight - 3, RampAt(pal::kGrey, 15, 8));
    HLine(c, x + 1, x + w - 2, y + kKeycapHeight - 2, RampAt(pal::kGrey, 15, 6));
    DrawText(c, x + 3, y + 1, legend, RampAt(pal::kNavy, 16, 1));
    // Must directly follow DrawText, whose new record is the last one in the list.
    c.texts.back().onKey = true;
    return w;
}

void Sparkle(Canvas& c, int x, int y, int arm, uint8_t core, uint8_t glow) {
    for (int k = 1; k <= arm; ++k) {
        const uint8_t col = k == 1 ? core : glow;
        c.Set(x + k, y, col);
        c.Set(x - k, y, col);
        c.Set(x, y + k, col);
        c.Set(x, y - k, col);
    }
    c.Set(x, y, core);
}

void Rivet(Canvas& c, int x, int y) {
    c.Set(x, y, RampAt(pal::kGrey, 15, 13));
    c.Set(x + 1, y, RampAt(pal::kGrey, 15, 9));
    c.Set(x, y + 1, RampAt(pal::kGrey, 15, 8));
    c.Set(x + 1, y + 1, RampAt(pal::kGrey, 15, 3));
}

}  // namespace mkpic
