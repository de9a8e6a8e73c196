// ZELKO's own pixel font: proportional capitals, digits and signs, 7 rows tall,
// with enlarged versions for titles and menus.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "draw/canvas.h"

namespace mkpic {

inline constexpr int kFontHeight = 7;

// Characters outside the printable set name the arrow glyphs.
inline constexpr char kArrowLeft = '\x01';
inline constexpr char kArrowRight = '\x02';
inline constexpr char kArrowUp = '\x03';
inline constexpr char kArrowDown = '\x04';

int TextWidth(std::string_view text);
Mask TextMask(std::string_view text);
// The text at twice the size, diagonals smoothed (14 rows tall).
Mask LargeTextMask(std::string_view text);

// How a mask is coloured in: one colour per mask row (the last one repeats),
// optionally a 1-pixel outline all round and a drop shadow below right.
struct TextStyle {
    std::vector<uint8_t> rows;
    int outline = -1;
    int shadow = -1;
    int shadowOffset = 1;
};

void DrawMask(Canvas& c, const Mask& m, int x, int y, const TextStyle& style);
// The glyph pixels of a mask at (x, y) as the canvas holds them now.
std::vector<uint8_t> InkUnder(const Canvas& c, const Mask& m, int x, int y);
void DrawText(Canvas& c, int x, int y, std::string_view text, const TextStyle& style);
void DrawText(Canvas& c, int x, int y, std::string_view text, uint8_t colour);
// The text at twice the size (LargeTextMask), top-left at (x, y).
void DrawLargeText(Canvas& c, int x, int y, std::string_view text, const TextStyle& style);
// Centred on column cx.
void DrawTextCentred(Canvas& c, int cx, int y, std::string_view text, const TextStyle& style);

// A colour per row running along a ramp from level `top` to level `bottom`.
std::vector<uint8_t> RampRows(int first, int count, int top, int bottom, int rows);

}  // namespace mkpic
