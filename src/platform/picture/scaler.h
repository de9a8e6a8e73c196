// Turns the 320 x 200 indexed picture into window pixels: the 4:3 letterbox,
// the colour table as packed pixels, and the sharp-bilinear scale. Pure
// functions and a scaler object with no SDL calls, so they test on their own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// The picture as the monitor showed it (4:3, pixels 1.2 times taller than
// wide), as large as the window allows and centred in it; the rest is black.
Rect LetterboxRect(int windowWidth, int windowHeight);

// A colour-table component is six bits; the screen shows v as round(v * 255 / 63).
constexpr uint8_t Expand6(uint8_t v) {
    v &= 63;
    return static_cast<uint8_t>((v * 255 + 31) / 63);
}

// Where a 32-bit window pixel keeps its components.
struct PixelLayout {
    int redShift, greenShift, blueShift;
    uint32_t alphaMask;  // set in every pixel so that it is opaque
};

using ColourTable = std::array<uint32_t, 256>;
void BuildColourTable(const uint8_t* dac, const PixelLayout& layout, ColourTable& out);

// Mixes two packed pixels byte by byte, rounded: weight/256 of b, the rest
// of a. Two bytes at a time, each in its own 16-bit lane.
inline uint32_t BlendPixels(uint32_t a, uint32_t b, uint32_t weight) {
    constexpr uint32_t kHalf = 0x00800080u;
    uint32_t keep = 256 - weight;
    uint32_t lo = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + kHalf) >> 8) & 0x00FF00FFu;
    uint32_t hi = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + kHalf) & 0xFF00FF00u;
    return lo | hi;
}

// One output column or row of the scale: it shows source pixel `first`,
// mixed with weight/256 of `first + 1` where it straddles their border.
struct AxisTap {
    uint16_t first;
    uint16_t weight;
};

// Sharp-bilinear along one axis: every output pixel is weighted by how much
// of each source pixel it covers. At a whole scale every source pixel is a
// block of whole output pixels; otherwise one seam pixel mixes the two sides
// of a border. Below 1:1 it falls back to nearest neighbour.
std::vector<AxisTap> SharpAxis(int sourceSize, int outputSize);

// Output rows [begin, end) that a render wrote; empty when begin == end.
struct RowBand {
    int begin = 0, end = 0;
};

// Output pixels of one axis that show a stretch of source pixels: every
// block and every seam that touches them.
struct Span {
    int begin = 0, end = 0;
};

class SharpScaler {
public:
    static constexpr int kSourceWidth = 320;
    static constexpr int kSourceHeight = 200;

    // Computes the weights for one output size; only a new size calls it.
    void Resize(int width, int height);
    int Width() const { return static_cast<int>(cols_.size()); }
    int Height() const { return static_cast<int>(rows_.size()); }

    // Draws every output row that shows source rows firstRow..lastRow into
    // 32-bit pixels at `out` (row stride `pitch` bytes).
    RowBand Render(const uint8_t* source, const ColourTable& colours, int firstRow, int lastRow, uint8_t* out,
                   int pitch);
    // The same for the output pixels that show one rectangle of the source;
    // returns the output rectangle written (empty when w or h is 0).
    Rect RenderArea(const uint8_t* source, const ColourTable& colours, const Rect& area, uint8_t* out, int pitch);
    // The output rectangle that shows one rectangle of the source.
    Rect OutputArea(const Rect& area) const;
    // Draws that output rectangle on its own: its top-left pixel at
    // `corner`, rows `pitch` bytes apart.
    void DrawArea(const uint8_t* source, const ColourTable& colours, const Rect& area, uint8_t* corner, int pitch);

private:
    // A stretch of output columns: `plain` copies of source column `first`,
    // then, if weight is not 0, one seam pixel mixing it with the next.
    struct ColumnRun {
        uint16_t first, begin, plain, weight;
    };

    // Writes output columns `columns` of one row, the first at out[0].
    void ScaleRow(const uint8_t* sourceRow, const ColourTable& colours, Span columns, uint32_t* out) const;
    // The same into a row of scratch, which keeps every column in its place.
    const uint32_t* ScaledRow(const uint8_t* source, const ColourTable& colours, Span columns, int row);

    std::vector<AxisTap> cols_, rows_;
    std::vector<ColumnRun> runs_;
    std::vector<uint16_t> runOf_;  // the run each output column belongs to
    // Output columns touching each source column, output rows each source row.
    std::array<Span, kSourceWidth> columnSpan_{};
    std::array<Span, kSourceHeight> rowSpan_{};
    // The two source rows a seam row mixes, already scaled across.
    std::vector<uint32_t> scratch_[2];
    int scratchRow_[2] = {-1, -1};
    int nextScratch_ = 0;
};

}  // namespace platform
