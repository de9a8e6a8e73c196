/*
 * Draws shapes on canvases of one-byte colours and reshapes masks. The shape functions change the
 * canvas they are given, pixel by pixel through Canvas::Set, while the mask functions leave their
 * input alone and return a new mask, so they can be chained. The dither and hash values depend on
 * nothing but their arguments, which keeps repeated drawings identical.
 */
#include "draw/canvas.h"

#include <cstdlib>
#include <utility>

namespace mkpic {

Canvas::Canvas(int w, int h, uint8_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

void FillRect(Canvas& c, int x, int y, int w, int h, uint8_t colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) c.Set(i, j, colour);
}

void HLine(Canvas& c, int x0, int x1, int y, uint8_t colour) {
    if (x0 > x1) std::swap(x0, x1);
    for (int x = x0; x <= x1; ++x) c.Set(x, y, colour);
}

void VLine(Canvas& c, int x, int y0, int y1, uint8_t colour) {
    if (y0 > y1) std::swap(y0, y1);
    for (int y = y0; y <= y1; ++y) c.Set(x, y, colour);
}

// Bresenham's line for all directions, both ends included. From (0, 0) to (3, 1), err starts at 3
// - 1 = 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
void Line(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        c.Set(x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        // Taken once, so that the y test does not see the change the x step makes to err.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The top right and bottom left corners stay light, because the dark lines start one pixel in.
void Bevel(Canvas& c, int x, int y, int w, int h, uint8_t light, uint8_t dark) {
    HLine(c, x, x + w - 1, y, light);
    VLine(c, x, y, y + h - 1, light);
    HLine(c, x + 1, x + w - 1, y + h - 1, dark);
    VLine(c, x + w - 1, y + 1, y + h - 1, dark);
}

void CopyRect(const Canvas& src, int sx, int sy, int w, int h, Canvas& dst, int dx, int dy) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) dst.Set(dx + i, dy + j, src.At(sx + i, sy + j));
}

// pos16 is the place on the ramp in sixteenths of an entry. At 24, cells below 8 give entry 1 and
// the others entry 2, an even mix; places off either end are clamped.
uint8_t DitherRamp(int x, int y, int first, int count, int pos16) {
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    int entry = (pos16 + kBayer[y & 3][x & 3]) >> 4;
    if (entry < 0) entry = 0;
    if (entry > count - 1) entry = count - 1;
    return static_cast<uint8_t>(first + entry);
}

int Hash(int x, int y, int salt) {
    // Unsigned arithmetic makes the overflow wrap, which the mixing relies on.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 255u);
}

int ISqrt(int v) {
    if (v <= 0) return 0;
    int r = 0;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// A quarter takes the value of its two adjoining neighbours when they agree and each differs from
// the neighbour opposite it. So a clear pixel with set ones above and left, and clear ones right
// and below, gains its upper left quarter.
Mask Scale2x(const Mask& m) {
    Mask out(m.width * 2, m.height * 2);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const bool b = m.At(x, y - 1), d = m.At(x - 1, y), e = m.At(x, y);
            const bool f = m.At(x + 1, y), h = m.At(x, y + 1);
            const bool e0 = (d == b && b != f && d != h) ? d : e;
            const bool e1 = (b == f && b != d && f != h) ? f : e;
            const bool e2 = (d == h && d != b && h != f) ? d : e;
            const bool e3 = (h == f && d != h && b != f) ? f : e;
            if (e0) out.Set(2 * x, 2 * y);
            if (e1) out.Set(2 * x + 1, 2 * y);
            if (e2) out.Set(2 * x, 2 * y + 1);
            if (e3) out.Set(2 * x + 1, 2 * y + 1);
        }
    return out;
}

Mask Scale3x(const Mask& m) {
    Mask out(m.width * 3, m.height * 3);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const bool a = m.At(x - 1, y - 1), b = m.At(x, y - 1), c = m.At(x + 1, y - 1);
            const bool d = m.At(x - 1, y), e = m.At(x, y), f = m.At(x + 1, y);
            const bool g = m.At(x - 1, y + 1), h = m.At(x, y + 1), i = m.At(x + 1, y + 1);
            const bool db = d == b && b != f && d != h;
            const bool bf = b == f && b != d && f != h;
            const bool dh = d == h && d != b && h != f;
            const bool hf = h == f && d != h && b != f;
            // Row by row, k % 3 being the column. Edge cells also compare e with a diagonal
            // neighbour; the centre stays e.
            const bool px[9] = {
                db ? d : e, ((db && e != c) || (bf && e != a)) ? b : e,
                bf ? f : e, ((db && e != g) || (dh && e != a)) ? d : e,
                e,          ((bf && e != i) || (hf && e != c)) ? f : e,
                dh ? d : e, ((dh && e != i) || (hf && e != g)) ? h : e,
                hf ? f : e,
            };
            for (int k = 0; k < 9; ++k)
                if (px[k]) out.Set(3 * x + k % 3, 3 * y + k / 3);
        }
    return out;
}

// Grows the shape by one pixel in eight directions. The size stays the same, so growth past the
// border is lost unless Pad made room first.
Mask Dilate(const Mask& m) {
    Mask out(m.width, m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            bool any = false;
            for (int dy = -1; dy <= 1 && !any; ++dy)
                for (int dx = -1; dx <= 1 && !any; ++dx) any = m.At(x + dx, y + dy);
            if (any) out.Set(x, y);
        }
    return out;
}

Mask Pad(const Mask& m, int margin) {
    Mask out(m.width + 2 * margin, m.height + 2 * margin);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.At(x, y)) out.Set(x + margin, y + margin);
    return out;
}

}  // namespace mkpic
