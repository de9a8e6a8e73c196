// Indexed drawing surfaces and the primitives every picture is built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mkpic {

// A text as it was drawn: the words a picture shows, where, and the colours
// its glyphs took (in the order of the mask's set pixels), so that a check
// can read a picture's words and tell that nothing drawn later covers them.
struct PlacedText {
    int x = 0, y = 0;  // the glyph mask's top-left corner
    std::string text;
    bool large = false;  // twice the size (LargeTextMask)
    bool onKey = false;  // the legend of a keyboard key
    std::vector<uint8_t> ink;
};

// An indexed image: one palette index per pixel, rows top to bottom, and
// the texts drawn on it in the order they were drawn.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<PlacedText> texts;

    Canvas(int w, int h, uint8_t fill = 0);
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Writes outside the canvas are dropped, so shapes may run over the edge.
    void Set(int x, int y, uint8_t c) {
        if (Inside(x, y)) pixels[static_cast<size_t>(y) * width + x] = c;
    }
};

// A one-bit shape (text, logo letters) before it is coloured in.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    Mask(int w, int h) : width(w), height(h), bits(static_cast<size_t>(w) * h, 0) {}
    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && bits[static_cast<size_t>(y) * width + x];
    }
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height) bits[static_cast<size_t>(y) * width + x] = 1;
    }
};

void FillRect(Canvas& c, int x, int y, int w, int h, uint8_t colour);
void HLine(Canvas& c, int x0, int x1, int y, uint8_t colour);
void VLine(Canvas& c, int x, int y0, int y1, uint8_t colour);
void Line(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour);
// A raised (or, with light and dark swapped, sunken) 1-pixel bevel around a rectangle.
void Bevel(Canvas& c, int x, int y, int w, int h, uint8_t light, uint8_t dark);
// Copies a rectangle between canvases, colour 0 included.
void CopyRect(const Canvas& src, int sx, int sy, int w, int h, Canvas& dst, int dx, int dy);

// Ordered (4 x 4 Bayer) dithering along a palette ramp: pos16 is the position on
// the ramp in sixteenths of an entry; the result is an entry of first..first+count-1.
uint8_t DitherRamp(int x, int y, int first, int count, int pos16);

// A fixed, repeatable hash of a pixel position, 0..255: texture and star
// placement that come out the same on every run.
int Hash(int x, int y, int salt);

// Integer square root (floor).
int ISqrt(int v);

// Pixel-art enlargements that round off diagonals instead of making staircases.
Mask Scale2x(const Mask& m);
Mask Scale3x(const Mask& m);
// Every pixel next to (8 ways) a set pixel of m, m itself included.
Mask Dilate(const Mask& m);
// m with an empty margin of the given width on every side.
Mask Pad(const Mask& m, int margin);

}  // namespace mkpic
