/*
 * Turns a string into a one-bit Mask, colours that mask onto a Canvas and notes on the canvas what
 * was drawn. TextWidth and TextMask look characters up in the same glyph table and advance in the
 * same way, so a measured width matches the drawn one. The text drawing functions build the mask,
 * colour it through DrawMask, then append a PlacedText whose ink is read back from the canvas. A
 * mask coloured through DrawMask alone leaves no such record.
 */
#include "draw/font.h"

#include <array>
#include <cstring>

#include "draw/palette.h"

namespace mkpic {
namespace {

// Rows hold '#' for a set pixel. All seven must be equally long, because the width is measured on
// the first row and then used to index the others.
struct Glyph {
    char ch;
    const char* rows[kFontHeight];
};

// Round letters are four pixels wide, letters with a centre stroke five.
constexpr Glyph kGlyphs[] = {
    {' ', {"...", "...", "...", "...", "...", "...", "..."}},
    {'A', {".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'B', {"###.", "#..#", "#..#", "###.", "#..#", "#..#", "###."}},
    {'C', {".##.", "#..#", "#...", "#...", "#...", "#..#", ".##."}},
    {'D', {"###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."}},
    {'E', {"####", "#...", "#...", "###.", "#...", "#...", "####"}},
    {'F', {"####", "#...", "#...", "###.", "#...", "#...", "#..."}},
    {'G', {".##.", "#..#", "#...", "#.##", "#..#", "#..#", ".###"}},
    {'H', {"#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'J', {"...#", "...#", "...#", "...#", "#..#", "#..#", ".##."}},
    {'K', {"#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "#...", "####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'P', {"###.", "#..#", "#..#", "###.", "#...", "#...", "#..."}},
    {'Q', {".##.", "#..#", "#..#", "#..#", "#..#", "#.#.", ".#.#"}},
    {'R', {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"}},
    {'S', {".###", "#...", "#...", ".##.", "...#", "...#", "###."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".##.", "#..#", "#.##", "#..#", "##.#", "#..#", ".##."}},
    {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'2', {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"}},
    {'3', {"###.", "...#", "...#", ".##.", "...#", "...#", "###."}},
    {'4', {"#..#", "#..#", "#..#", "####", "...#", "...#", "...#"}},
    {'5', {"####", "#...", "#...", "###.", "...#", "#..#", ".##."}},
    {'6', {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."}},
    {'7', {"####", "...#", "...#", "..#.", ".#..", ".#..", ".#.."}},
    {'8', {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."}},
    {'9', {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."}},
    {'.', {".", ".", ".", ".", ".", ".", "#"}},
    {',', {"..", "..", "..", "..", "..", ".#", "#."}},
    {':', {".", ".", "#", ".", ".", "#", "."}},
    {'-', {"...", "...", "...", "###", "...", "...", "..."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'/', {"...#", "...#", "..#.", ".##.", ".#..", "#...", "#..."}},
    {'!', {"#", "#", "#", "#", "#", ".", "#"}},
    {'?', {".##.", "#..#", "...#", "..#.", ".#..", "....", ".#.."}},
    {'\'', {"#", "#", ".", ".", ".", ".", "."}},
    {'(', {".#", "#.", "#.", "#.", "#.", "#.", ".#"}},
    {')', {"#.", ".#", ".#", ".#", ".#", ".#", "#."}},
    {'=', {"....", "....", "####", "....", "####", "....", "...."}},
    {kArrowLeft, {".....", "..#..", ".#...", "#####", ".#...", "..#..", "....."}},
    {kArrowRight, {".....", "..#..", "...#.", "#####", "...#.", "..#..", "....."}},
    {kArrowUp, {"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."}},
    {kArrowDown, {"..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."}},
};

const Glyph* Find(char ch) {
    for (const Glyph& g : kGlyphs)
        if (g.ch == ch) return &g;
    // A character without a glyph, lower case included, becomes a space, so the space has to stay
    // first in the table.
    return &kGlyphs[0];
}

int GlyphWidth(const Glyph& g) { return static_cast<int>(std::strlen(g.rows[0])); }

}  // namespace

// Each glyph counts its own width plus one blank column, and the gap after the last is taken off
// again: "P1" is 4 + 1 + 3 = 8. Empty text gives 0, not -1.
int TextWidth(std::string_view text) {
    int w = 0;
    for (char ch : text) w += GlyphWidth(*Find(ch)) + 1;
    return w > 0 ? w - 1 : 0;
}

Mask TextMask(std::string_view text) {
    Mask m(TextWidth(text), kFontHeight);
    int x = 0;
    for (char ch : text) {
        const Glyph& g = *Find(ch);
        const int w = GlyphWidth(g);
        for (int y = 0; y < kFontHeight; ++y)
            for (int i = 0; i < w; ++i)
                if (g.rows[y][i] == '#') m.Set(x + i, y);
        x += w + 1;
    }
    return m;
}

// Scaling happens after the text is laid out, so the gaps between letters double along with the
// letters.
Mask LargeTextMask(std::string_view text) { return Scale2x(TextMask(text)); }

// Paints shadow, outline and face in that order; each pass overwrites the one before where they
// overlap, so the face ends up on top. Colour 0 is a real colour here, which is why only negative
// values switch the shadow or outline off.
void DrawMask(Canvas& c, const Mask& m, int x, int y, const TextStyle& style) {
    if (style.shadow >= 0)
        for (int j = 0; j < m.height; ++j)
            for (int i = 0; i < m.width; ++i)
                if (m.At(i, j))
                    c.Set(x + i + style.shadowOffset, y + j + style.shadowOffset, static_cast<uint8_t>(style.shadow));
    // The outline lies outside the shape, so the scan runs one pixel past the mask on every side;
    // Mask::At answers false out there.
    if (style.outline >= 0)
        for (int j = -1; j <= m.height; ++j)
            for (int i = -1; i <= m.width; ++i) {
                if (m.At(i, j)) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = m.At(i + dx, j + dy);
                if (near) c.Set(x + i, y + j, static_cast<uint8_t>(style.outline));
            }
    for (int j = 0; j < m.height; ++j) {
        // Rows beyond the end of the list take its last colour, so a one-entry list colours the
        // whole text. An empty list falls back to entry 15.
        const uint8_t colour =
            style.rows.empty() ? 15 : style.rows[j < static_cast<int>(style.rows.size()) ? j : style.rows.size() - 1];
        for (int i = 0; i < m.width; ++i)
            if (m.At(i, j)) c.Set(x + i, y + j, colour);
    }
}

std::vector<uint8_t> InkUnder(const Canvas& c, const Mask& m, int x, int y) {
    std::vector<uint8_t> ink;
    // Row by row, left to right, with one entry for each set pixel. Pixels off the canvas add a 0
    // instead of being skipped, so that the entries stay in step with the mask.
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i)
            if (m.At(i, j)) ink.push_back(c.Inside(x + i, y + j) ? c.At(x + i, y + j) : 0);
    return ink;
}

void DrawText(Canvas& c, int x, int y, std::string_view text, const TextStyle& style) {
    const Mask m = TextMask(text);
    DrawMask(c, m, x, y, style);
    // The ink must be read after DrawMask, or it would hold the background instead of the glyph
    // colours.
    c.texts.push_back({x, y, std::string(text), false, false, InkUnder(c, m, x, y)});
}

void DrawLargeText(Canvas& c, int x, int y, std::string_view text, const TextStyle& style) {
    const Mask m = LargeTextMask(text);
    DrawMask(c, m, x, y, style);
    // The large flag tells a reader to rebuild the mask with LargeTextMask when matching the ink
    // to its pixels.
    c.texts.push_back({x, y, std::string(text), true, false, InkUnder(c, m, x, y)});
}

void DrawText(Canvas& c, int x, int y, std::string_view text, uint8_t colour) {
    TextStyle s;
    s.rows = {colour};
    DrawText(c, x, y, text, s);
}

void DrawTextCentred(Canvas& c, int cx, int y, std::string_view text, const TextStyle& style) {
    // The halving rounds down: a width of 9 leaves 4 columns on either side of cx, while a width
    // of 8 covers cx - 4 to cx + 3.
    DrawText(c, cx - TextWidth(text) / 2, y, text, style);
}

std::vector<uint8_t> RampRows(int first, int count, int top, int bottom, int rows) {
    std::vector<uint8_t> out(rows);
    for (int j = 0; j < rows; ++j) {
        // A single row takes the top level, as the division by rows - 1 would otherwise be by
        // zero.
        const int level = rows > 1 ? top + ((bottom - top) * j * 2 + (rows - 1)) / (2 * (rows - 1)) : top;
        out[j] = RampAt(first, count, level);
    }
    return out;
}

}  // namespace mkpic
