#include "platform/sdl/scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// A seam row: BlendPixels over a whole row. Nearly a fifth of the rows at
// 1280 x 960 are seams, so four pixels go at a time where the processor
// allows; the arithmetic is the same, byte for byte.
void BlendRow(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, int count) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i half = _mm_set1_epi16(128);
    auto mix = [&](__m128i p, __m128i q) {
        // Each sum is at most 255 x 256 + 128, so it fits a 16-bit lane.
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(p, keep), _mm_mullo_epi16(q, take));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i low = mix(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x) out[x] = BlendPixels(a[x], b[x], weight);
}

// Copies the row's pixels in `columns` to `out`, leaving alone those that
// already hold the same value, and returns the columns that changed (empty
// when none did). The window's pixels are read by the display server too:
// storing a pixel it has already read costs far more than looking at it, and
// most pixels of a redrawn rectangle keep their value from frame to frame.
Span StoreChanged(const uint32_t* row, Span columns, uint32_t* out) {
    Span changed{columns.end, columns.begin};
    auto note = [&changed](int first, int last) {
        changed.begin = std::min(changed.begin, first);
        changed.end = std::max(changed.end, last + 1);
    };
    int x = columns.begin;
#if defined(__SSE2__)
    for (; x + 4 <= columns.end; x += 4) {
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i shown = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const auto differs = static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi32(now, shown))) & 0xFFFFu;
        if (differs == 0) continue;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), now);
        note(x + std::countr_zero(differs) / 4, x + (31 - std::countl_zero(differs)) / 4);
    }
#endif
    for (; x < columns.end; ++x)
        if (out[x] != row[x]) {
            out[x] = row[x];
            note(x, x);
        }
    return changed;
}

}  // namespace

void SharpScaler::Resize(int width, int height) {
    cols_ = SharpAxis(kSourceWidth, width);
    rows_ = SharpAxis(kSourceHeight, height);
    for (auto& row : scratch_) row.assign(cols_.size(), 0);
    line_.assign(cols_.size(), 0);
    scratchRow_[0] = scratchRow_[1] = -1;

    // Runs of equal plain columns, each closed by its seam if it has one:
    // a row is then one colour lookup per run instead of one per pixel.
    runs_.clear();
    runOf_.assign(cols_.size(), 0);
    for (std::size_t x = 0; x < cols_.size(); ++x) {
        const AxisTap tap = cols_[x];
        const bool extend = !runs_.empty() && runs_.back().first == tap.first && runs_.back().weight == 0;
        if (!extend) runs_.push_back({tap.first, static_cast<uint16_t>(x), 0, 0});
        if (tap.weight == 0)
            ++runs_.back().plain;
        else
            runs_.back().weight = tap.weight;
        runOf_[x] = static_cast<uint16_t>(runs_.size() - 1);
    }
    columnSpan_.fill({});
    for (std::size_t x = cols_.size(); x-- > 0;) {
        const AxisTap tap = cols_[x];
        for (int s = tap.first; s <= tap.first + (tap.weight != 0 ? 1 : 0) && s < kSourceWidth; ++s) {
            Span& span = columnSpan_[s];
            if (span.end == 0) span.end = static_cast<int>(x) + 1;
            span.begin = static_cast<int>(x);
        }
    }
    // Below 1:1 some source columns show nowhere: an empty span where the
    // next shown column starts keeps every range of columns well formed.
    int next = static_cast<int>(cols_.size());
    for (int s = kSourceWidth; s-- > 0;) {
        Span& span = columnSpan_[s];
        if (span.end == 0) span = {next, next};
        next = span.begin;
    }
}

void SharpScaler::ScaleRow(const uint8_t* sourceRow, const ColourTable& colours, Span columns,
                           uint32_t* out) const {
    if (columns.begin >= columns.end) return;
    const std::size_t lastRun = runOf_[columns.end - 1];
    for (std::size_t r = runOf_[columns.begin]; r <= lastRun; ++r) {
        const ColumnRun run = runs_[r];
        const uint32_t colour = colours[sourceRow[run.first]];
        const int plainEnd = run.begin + run.plain;
        for (int x = std::max<int>(run.begin, columns.begin); x < std::min(plainEnd, columns.end); ++x)
            out[x] = colour;
        if (run.weight != 0 && plainEnd >= columns.begin && plainEnd < columns.end)
            out[plainEnd] = BlendPixels(colour, colours[sourceRow[run.first + 1]], run.weight);
    }
}

const uint32_t* SharpScaler::ScaledRow(const uint8_t* source, const ColourTable& colours, Span columns, int row) {
    for (int k = 0; k < 2; ++k)
        if (scratchRow_[k] == row) return scratch_[k].data();
    int k = nextScratch_;
    nextScratch_ ^= 1;
    ScaleRow(source + row * kSourceWidth, colours, columns, scratch_[k].data());
    scratchRow_[k] = row;
    return scratch_[k].data();
}

RowBand SharpScaler::Render(const uint8_t* source, const ColourTable& colours, int firstRow,
                            int lastRow, uint8_t* out, int pitch) {
    const Rect written = RenderArea(source, colours, {0, firstRow, kSourceWidth, lastRow - firstRow + 1}, out, pitch);
    if (written.h <= 0) return {};
    return {written.y, written.y + written.h};
}

Rect SharpScaler::RenderArea(const uint8_t* source, const ColourTable& colours, const Rect& area, uint8_t* out,
                             int pitch) {
    const int firstRow = std::max(area.y, 0), lastRow = std::min(area.y + area.h, kSourceHeight) - 1;
    const int firstCol = std::max(area.x, 0), lastCol = std::min(area.x + area.w, kSourceWidth) - 1;
    if (firstRow > lastRow || firstCol > lastCol || cols_.empty()) return {};
    const Span columns{columnSpan_[firstCol].begin, columnSpan_[lastCol].end};
    if (columns.begin >= columns.end) return {};
    scratchRow_[0] = scratchRow_[1] = -1;  // the picture may have changed since
    int plainRow = -1;                     // source row that `line_` holds, if a plain one
    bool banded = false;
    Span changedColumns{columns.end, columns.begin};
    int changedTop = -1, changedBottom = -1;
    for (int y = 0; y < Height(); ++y) {
        AxisTap tap = rows_[y];
        bool touched = (tap.first >= firstRow && tap.first <= lastRow) ||
                       (tap.weight != 0 && tap.first + 1 >= firstRow && tap.first + 1 <= lastRow);
        if (!touched) {
            if (banded) break;  // rows only move forward: the band is over
            continue;
        }
        banded = true;
        // A plain row of the same source row as the row above is that row again.
        if (tap.weight == 0) {
            if (plainRow != tap.first) ScaleRow(source + tap.first * kSourceWidth, colours, columns, line_.data());
            plainRow = tap.first;
        } else {
            const uint32_t* a = ScaledRow(source, colours, columns, tap.first);
            const uint32_t* b = ScaledRow(source, colours, columns, tap.first + 1);
            BlendRow(a + columns.begin, b + columns.begin, tap.weight, line_.data() + columns.begin,
                     columns.end - columns.begin);
            plainRow = -1;
        }
        auto* dst = reinterpret_cast<uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * pitch);
        const Span changed = StoreChanged(line_.data(), columns, dst);
        if (changed.begin < changed.end) {
            changedColumns = {std::min(changedColumns.begin, changed.begin), std::max(changedColumns.end, changed.end)};
            if (changedTop < 0) changedTop = y;
            changedBottom = y;
        }
    }
    if (changedTop < 0) return {};
    return {changedColumns.begin, changedTop, changedColumns.end - changedColumns.begin, changedBottom - changedTop + 1};
}

}  // namespace platform::sdl
