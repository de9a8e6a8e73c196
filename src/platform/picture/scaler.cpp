#include "platform/picture/scaler.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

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
                 static_cast<uint32_t>(Expand6(dac[c * 3 + 2])) << layout.blueShift | layout.alphaMask;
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

// For each source pixel along an axis, the output pixels that show it:
// every block and every seam that touches it.
template <std::size_t N>
void FillSpans(const std::vector<AxisTap>& taps, std::array<Span, N>& spans) {
    spans.fill({});
    for (std::size_t o = taps.size(); o-- > 0;) {
        const AxisTap tap = taps[o];
        for (int s = tap.first; s <= tap.first + (tap.weight != 0 ? 1 : 0) && s < static_cast<int>(N); ++s) {
            Span& span = spans[s];
            if (span.end == 0) span.end = static_cast<int>(o) + 1;
            span.begin = static_cast<int>(o);
        }
    }
    // Below 1:1 some source pixels show nowhere: an empty span where the
    // next shown one starts keeps every range of source pixels well formed.
    int next = static_cast<int>(taps.size());
    for (int s = static_cast<int>(N); s-- > 0;) {
        Span& span = spans[s];
        if (span.end == 0) span = {next, next};
        next = span.begin;
    }
}

}  // namespace

void SharpScaler::Resize(int width, int height) {
    cols_ = SharpAxis(kSourceWidth, width);
    rows_ = SharpAxis(kSourceHeight, height);
    for (auto& row : scratch_) row.assign(cols_.size(), 0);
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
    FillSpans(cols_, columnSpan_);
    FillSpans(rows_, rowSpan_);
}

void SharpScaler::ScaleRow(const uint8_t* sourceRow, const ColourTable& colours, Span columns, uint32_t* out) const {
    if (columns.begin >= columns.end) return;
    const std::size_t lastRun = runOf_[columns.end - 1];
    for (std::size_t r = runOf_[columns.begin]; r <= lastRun; ++r) {
        const ColumnRun run = runs_[r];
        const uint32_t colour = colours[sourceRow[run.first]];
        const int plainEnd = run.begin + run.plain;
        for (int x = std::max<int>(run.begin, columns.begin); x < std::min(plainEnd, columns.end); ++x)
            out[x - columns.begin] = colour;
        if (run.weight != 0 && plainEnd >= columns.begin && plainEnd < columns.end)
            out[plainEnd - columns.begin] = BlendPixels(colour, colours[sourceRow[run.first + 1]], run.weight);
    }
}

const uint32_t* SharpScaler::ScaledRow(const uint8_t* source, const ColourTable& colours, Span columns, int row) {
    for (int k = 0; k < 2; ++k)
        if (scratchRow_[k] == row) return scratch_[k].data();
    int k = nextScratch_;
    nextScratch_ ^= 1;
    ScaleRow(source + row * kSourceWidth, colours, columns, scratch_[k].data() + columns.begin);
    scratchRow_[k] = row;
    return scratch_[k].data();
}

RowBand SharpScaler::Render(const uint8_t* source, const ColourTable& colours, int firstRow, int lastRow, uint8_t* out,
                            int pitch) {
    const Rect written = RenderArea(source, colours, {0, firstRow, kSourceWidth, lastRow - firstRow + 1}, out, pitch);
    if (written.h <= 0) return {};
    return {written.y, written.y + written.h};
}

Rect SharpScaler::OutputArea(const Rect& area) const {
    const int firstRow = std::max(area.y, 0), lastRow = std::min(area.y + area.h, kSourceHeight) - 1;
    const int firstCol = std::max(area.x, 0), lastCol = std::min(area.x + area.w, kSourceWidth) - 1;
    if (firstRow > lastRow || firstCol > lastCol || cols_.empty()) return {};
    const Span columns{columnSpan_[firstCol].begin, columnSpan_[lastCol].end};
    const Span rows{rowSpan_[firstRow].begin, rowSpan_[lastRow].end};
    if (columns.begin >= columns.end || rows.begin >= rows.end) return {};
    return {columns.begin, rows.begin, columns.end - columns.begin, rows.end - rows.begin};
}

Rect SharpScaler::RenderArea(const uint8_t* source, const ColourTable& colours, const Rect& area, uint8_t* out,
                             int pitch) {
    const Rect written = OutputArea(area);
    if (written.w > 0 && written.h > 0)
        DrawArea(source, colours, area,
                 out + static_cast<std::ptrdiff_t>(written.y) * pitch + static_cast<std::ptrdiff_t>(written.x) * 4,
                 pitch);
    return written;
}

void SharpScaler::DrawArea(const uint8_t* source, const ColourTable& colours, const Rect& area, uint8_t* corner,
                           int pitch) {
    const Rect o = OutputArea(area);
    if (o.w <= 0 || o.h <= 0) return;
    const Span columns{o.x, o.x + o.w};
    const std::size_t rowBytes = static_cast<std::size_t>(o.w) * sizeof(uint32_t);
    scratchRow_[0] = scratchRow_[1] = -1;  // the picture may have changed since
    int plainRow = -1;                     // source row of the last plain output row written
    for (int y = o.y; y < o.y + o.h; ++y) {
        const AxisTap tap = rows_[y];
        uint8_t* dst = corner + static_cast<std::ptrdiff_t>(y - o.y) * pitch;
        if (tap.weight == 0) {
            // The same source row as the output row above: copy that row.
            if (plainRow == tap.first)
                std::memcpy(dst, dst - pitch, rowBytes);
            else
                ScaleRow(source + tap.first * kSourceWidth, colours, columns, reinterpret_cast<uint32_t*>(dst));
            plainRow = tap.first;
        } else {
            const uint32_t* a = ScaledRow(source, colours, columns, tap.first);
            const uint32_t* b = ScaledRow(source, colours, columns, tap.first + 1);
            BlendRow(a + columns.begin, b + columns.begin, tap.weight, reinterpret_cast<uint32_t*>(dst), o.w);
            plainRow = -1;
        }
    }
}

}  // namespace platform
