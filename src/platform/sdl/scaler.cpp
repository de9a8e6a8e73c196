#include "platform/sdl/scaler.h"

#include <algorithm>
#include <cstring>

namespace platform::sdl {

Rect LetterboxRect(int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return {0, 0, 0, 0};
    int w, h;
    if (windowWidth * 3 <= windowHeight * 4) {
        w = windowWidth;
        h = (windowWidth * 3 + 2) / 4;
    } else {
        h = windowHeight;
        w = (windowHeight * 4 + 1) / 3;
    }
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

void BuildColourTable(const uint8_t* dac, const PixelLayout& layout, ColourTable& out) {
    for (int c = 0; c < 256; ++c) {
        out[c] = static_cast<uint32_t>(Expand6(dac[c * 3])) << layout.redShift |
                 static_cast<uint32_t>(Expand6(dac[c * 3 + 1])) << layout.greenShift |
                 static_cast<uint32_t>(Expand6(dac[c * 3 + 2])) << layout.blueShift |
                 layout.alphaMask;
    }
}

std::vector<AxisTap> SharpAxis(int sourceSize, int outputSize) {
    std::vector<AxisTap> taps(static_cast<std::size_t>(std::max(outputSize, 0)));
    const int64_t n = sourceSize, m = outputSize;
    for (int64_t o = 0; o < m; ++o) {
        AxisTap& tap = taps[o];
        if (m < n) {
            tap = {static_cast<uint16_t>((2 * o + 1) * n / (2 * m)), 0};
            continue;
        }
        // Measured in 1/m of a source pixel, output pixel o covers
        // [o*n, (o+1)*n) and source pixel i covers [i*m, (i+1)*m).
        int64_t first = o * n / m;
        int64_t border = (first + 1) * m;
        int64_t over = (o + 1) * n - border;  // the part beyond the border
        int64_t weight = over <= 0 ? 0 : (over * 256 + n / 2) / n;
        if (weight >= 256) {
            ++first;
            weight = 0;
        }
        tap = {static_cast<uint16_t>(first), static_cast<uint16_t>(weight)};
    }
    return taps;
}

void SharpScaler::Resize(int width, int height) {
    cols_ = SharpAxis(kSourceWidth, width);
    rows_ = SharpAxis(kSourceHeight, height);
    for (auto& row : scratch_) row.assign(cols_.size(), 0);
    scratchRow_[0] = scratchRow_[1] = -1;
}

void SharpScaler::ScaleRow(const uint8_t* sourceRow, const ColourTable& colours, uint32_t* out) const {
    const std::size_t width = cols_.size();
    for (std::size_t x = 0; x < width; ++x) {
        AxisTap tap = cols_[x];
        uint32_t a = colours[sourceRow[tap.first]];
        out[x] = tap.weight == 0 ? a : BlendPixels(a, colours[sourceRow[tap.first + 1]], tap.weight);
    }
}

const uint32_t* SharpScaler::ScaledRow(const uint8_t* source, const ColourTable& colours, int row) {
    for (int k = 0; k < 2; ++k)
        if (scratchRow_[k] == row) return scratch_[k].data();
    int k = nextScratch_;
    nextScratch_ ^= 1;
    ScaleRow(source + row * kSourceWidth, colours, scratch_[k].data());
    scratchRow_[k] = row;
    return scratch_[k].data();
}

RowBand SharpScaler::Render(const uint8_t* source, const ColourTable& colours, int firstRow,
                            int lastRow, uint8_t* out, int pitch) {
    RowBand band{-1, -1};
    const std::size_t width = cols_.size();
    const std::size_t rowBytes = width * sizeof(uint32_t);
    scratchRow_[0] = scratchRow_[1] = -1;  // the picture may have changed since
    int plainRow = -1;                     // source row of the last plain output row written
    for (int y = 0; y < Height(); ++y) {
        AxisTap tap = rows_[y];
        bool touched = (tap.first >= firstRow && tap.first <= lastRow) ||
                       (tap.weight != 0 && tap.first + 1 >= firstRow && tap.first + 1 <= lastRow);
        if (!touched) continue;
        auto* dst = reinterpret_cast<uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * pitch);
        if (tap.weight == 0) {
            // Rows only move forward, so the same source row means the row above.
            if (plainRow == tap.first)
                std::memcpy(dst, out + static_cast<std::ptrdiff_t>(y - 1) * pitch, rowBytes);
            else
                ScaleRow(source + tap.first * kSourceWidth, colours, dst);
            plainRow = tap.first;
        } else {
            const uint32_t* a = ScaledRow(source, colours, tap.first);
            const uint32_t* b = ScaledRow(source, colours, tap.first + 1);
            for (std::size_t x = 0; x < width; ++x) dst[x] = BlendPixels(a[x], b[x], tap.weight);
        }
        if (band.begin < 0) band.begin = y;
        band.end = y + 1;
    }
    if (band.begin < 0) return {};
    return band;
}

}  // namespace platform::sdl
