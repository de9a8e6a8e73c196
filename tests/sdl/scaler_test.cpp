// The picture's way into the window: letterbox, colours, sharp-bilinear scale.
#include "platform/picture/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace platform;

TEST(Letterbox, FourThreeCentredInAnyWindow) {
    struct Case {
        int winW, winH;
        Rect want;
    } const cases[] = {
        {1280, 960, {0, 0, 1280, 960}},  // the first window size: no bars
        {640, 480, {0, 0, 640, 480}},
        {1280, 1024, {0, 32, 1280, 960}},    // taller: bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},  // wider: bars left and right
        {800, 800, {0, 100, 800, 600}},
        {1001, 750, {0, 0, 1000, 750}},  // one column spare, on the right
        {1000, 751, {0, 0, 1000, 750}},
        {321, 1000, {0, 379, 321, 241}},  // 240.75 rows round to 241
        {0, 600, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(LetterboxRect(c.winW, c.winH), c.want) << c.winW << "x" << c.winH;
}

TEST(ColourTable, SixBitComponentsFillTheEightBitRange) {
    struct Case {
        uint8_t dac;
        uint8_t shown;
    } const cases[] = {
        {0, 0},    {1, 4},  {31, 125},  {32, 130},  {62, 251},
        {63, 255}, {64, 0}, {127, 255}, {255, 255},  // only the low six bits count
    };
    const PixelLayout xrgb{16, 8, 0, 0};
    const PixelLayout abgr{0, 8, 16, 0xFF000000u};
    for (const auto& c : cases) {
        uint8_t dac[768] = {};
        dac[5 * 3] = c.dac;      // red of colour 5
        dac[6 * 3 + 1] = c.dac;  // green of colour 6
        dac[7 * 3 + 2] = c.dac;  // blue of colour 7
        ColourTable t;
        BuildColourTable(dac, xrgb, t);
        EXPECT_EQ(t[5], uint32_t{c.shown} << 16) << int(c.dac);
        EXPECT_EQ(t[6], uint32_t{c.shown} << 8) << int(c.dac);
        EXPECT_EQ(t[7], uint32_t{c.shown}) << int(c.dac);
        BuildColourTable(dac, abgr, t);
        EXPECT_EQ(t[5], 0xFF000000u | c.shown) << int(c.dac);
        EXPECT_EQ(t[7], 0xFF000000u | uint32_t{c.shown} << 16) << int(c.dac);
        EXPECT_EQ(t[0], 0xFF000000u);
    }
}

TEST(Blend, MixesEachByteOnItsOwn) {
    EXPECT_EQ(BlendPixels(0x11223344u, 0xAABBCCDDu, 0), 0x11223344u);
    // Full bytes next to empty ones: no carry may leak into a neighbour.
    EXPECT_EQ(BlendPixels(0xFF00FF00u, 0x00FF00FFu, 128), 0x80808080u);
    EXPECT_EQ(BlendPixels(0x000000FFu, 0x00000000u, 64), 0x000000BFu);
    EXPECT_EQ(BlendPixels(0x00000000u, 0xFFFFFFFFu, 255), 0xFEFEFEFEu);
}

// A picture where neighbours always differ, and colours whose bytes differ.
struct Scene {
    std::vector<uint8_t> source = std::vector<uint8_t>(320 * 200);
    ColourTable colours{};
    Scene() {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) source[y * 320 + x] = static_cast<uint8_t>((x * 7 + y * 13) & 255);
        for (uint32_t i = 0; i < 256; ++i) colours[i] = (i << 16) | ((255 - i) << 8) | ((i * 3) & 255);
    }
    std::vector<uint32_t> Render(SharpScaler& scaler) const {
        std::vector<uint32_t> out(static_cast<std::size_t>(scaler.Width()) * scaler.Height(), 0xDEADBEEFu);
        scaler.Render(source.data(), colours, 0, 199, reinterpret_cast<uint8_t*>(out.data()), scaler.Width() * 4);
        return out;
    }
};

// Along one axis, the first source pixel under output pixel o and the share
// of the next one, from exact whole-number arithmetic: output pixel o covers
// [o*n, (o+1)*n) and source pixel i covers [i*out, (i+1)*out), in units of
// 1/out of a source pixel.
std::pair<int, double> Under(int o, int out, int n) {
    int i = static_cast<int>(static_cast<long>(o) * n / out);
    long over = static_cast<long>(o + 1) * n - static_cast<long>(i + 1) * out;
    return {i, over > 0 ? static_cast<double>(over) / n : 0.0};
}

class SharpScale : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SharpScale, EveryPixelIsItsAreaWeightedMix) {
    auto [w, h] = GetParam();
    Scene scene;
    SharpScaler scaler;
    scaler.Resize(w, h);
    std::vector<uint32_t> out = scene.Render(scaler);
    auto pixel = [&](int r, int c) { return scene.colours[scene.source[std::min(r, 199) * 320 + std::min(c, 319)]]; };
    for (int y = 0; y < h; ++y) {
        auto [r0, wr] = Under(y, h, 200);
        for (int x = 0; x < w; ++x) {
            auto [c0, wc] = Under(x, w, 320);
            uint32_t got = out[static_cast<std::size_t>(y) * w + x];
            // Weights are kept in 1/256 steps and each of the two mixes rounds.
            for (int shift : {0, 8, 16}) {
                auto ch = [&](int r, int c) { return static_cast<double>((pixel(r, c) >> shift) & 255); };
                double want = (1 - wr) * ((1 - wc) * ch(r0, c0) + wc * ch(r0, c0 + 1)) +
                              wr * ((1 - wc) * ch(r0 + 1, c0) + wc * ch(r0 + 1, c0 + 1));
                ASSERT_LE(std::abs(static_cast<double>((got >> shift) & 255) - want), 2.0)
                    << w << "x" << h << " at (" << x << ", " << y << ") shift " << shift;
            }
        }
    }
}

TEST_P(SharpScale, OneSeamPerBorderThatFallsInsideAPixel) {
    auto [w, h] = GetParam();
    for (auto [n, out] : {std::pair{320, w}, std::pair{200, h}}) {
        int borders = 0;
        for (int i = 1; i < n; ++i) borders += (static_cast<long>(i) * out) % n != 0;
        std::vector<AxisTap> taps = SharpAxis(n, out);
        long seams = std::count_if(taps.begin(), taps.end(), [](AxisTap t) { return t.weight != 0; });
        EXPECT_EQ(seams, borders) << n << " -> " << out;
        // Between seams, every source pixel keeps a block of whole pixels.
        for (std::size_t o = 1; o < taps.size(); ++o)
            ASSERT_LE(taps[o].first - taps[o - 1].first, 1) << n << " -> " << out << " at " << o;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, SharpScale,
                         ::testing::Values(std::pair{1280, 960}, std::pair{1000, 750}, std::pair{963, 722},
                                           std::pair{1440, 1080}, std::pair{320, 240}));

TEST(SharpScale, WholeScalesGivePureBlocks) {
    Scene scene;
    for (auto [w, h] : {std::pair{320, 200}, std::pair{640, 400}, std::pair{1600, 1200}}) {
        SharpScaler scaler;
        scaler.Resize(w, h);
        std::vector<uint32_t> out = scene.Render(scaler);
        const int bx = w / 320, by = h / 200;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out[static_cast<std::size_t>(y) * w + x],
                          scene.colours[scene.source[(y / by) * 320 + x / bx]])
                    << w << "x" << h << " at (" << x << ", " << y << ")";
    }
}

TEST(SharpScale, SmallerThanThePictureTakesNearestPixels) {
    Scene scene;
    SharpScaler scaler;
    scaler.Resize(160, 100);
    std::vector<uint32_t> out = scene.Render(scaler);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(out[y * 160 + x], scene.colours[scene.source[(2 * y + 1) * 320 + 2 * x + 1]]);
}

// Only the rows that changed are drawn again; what they draw must be what a
// whole redraw would give, including the seam rows on the band's edges.
TEST(SharpScale, RedrawingChangedRowsMatchesAWholeRedraw) {
    struct Case {
        int first, last;
    } const cases[] = {{0, 0}, {57, 57}, {57, 60}, {120, 199}, {199, 199}};
    for (const auto& c : cases) {
        Scene scene;
        SharpScaler scaler;
        scaler.Resize(1000, 750);
        std::vector<uint32_t> out = scene.Render(scaler);
        for (int y = c.first; y <= c.last; ++y)
            for (int x = 0; x < 320; ++x) scene.source[y * 320 + x] ^= 0x5A;
        RowBand band = scaler.Render(scene.source.data(), scene.colours, c.first, c.last,
                                     reinterpret_cast<uint8_t*>(out.data()), 1000 * 4);
        SharpScaler fresh;
        fresh.Resize(1000, 750);
        EXPECT_EQ(out, scene.Render(fresh)) << "rows " << c.first << ".." << c.last;
        // The band is where the changed rows show, seams included, and no more.
        EXPECT_EQ(band.begin, static_cast<int>(std::floor(c.first * 3.75))) << "rows " << c.first << ".." << c.last;
        EXPECT_EQ(band.end, static_cast<int>(std::ceil((c.last + 1) * 3.75))) << "rows " << c.first << ".." << c.last;
    }
}

// Only a changed rectangle is drawn again; what it draws must be what a
// whole redraw would give, and the rectangle it reports must hold every
// output pixel that shows the changed source pixels, seams included.
TEST(SharpScale, RedrawingAChangedRectangleMatchesAWholeRedraw) {
    struct Case {
        int w, h;
        Rect area;
    } const cases[] = {{1280, 960, {0, 16, 8, 168}},  {1280, 960, {192, 16, 8, 168}}, {1000, 750, {57, 57, 1, 1}},
                       {1000, 750, {312, 192, 8, 8}}, {963, 722, {100, 40, 37, 23}},  {320, 240, {0, 0, 320, 200}},
                       {160, 100, {33, 10, 20, 20}}};
    for (const auto& c : cases) {
        Scene scene;
        SharpScaler scaler;
        scaler.Resize(c.w, c.h);
        std::vector<uint32_t> out = scene.Render(scaler);
        const std::vector<uint32_t> before = out;
        for (int y = c.area.y; y < c.area.y + c.area.h; ++y)
            for (int x = c.area.x; x < c.area.x + c.area.w; ++x) scene.source[y * 320 + x] ^= 0x5A;
        Rect written = scaler.RenderArea(scene.source.data(), scene.colours, c.area,
                                         reinterpret_cast<uint8_t*>(out.data()), c.w * 4);
        SharpScaler fresh;
        fresh.Resize(c.w, c.h);
        const std::vector<uint32_t> whole = scene.Render(fresh);
        EXPECT_EQ(out, whole) << c.w << "x" << c.h << " area at " << c.area.x << "," << c.area.y;
        // Every output pixel that changed lies inside the reported rectangle.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (before[static_cast<std::size_t>(y) * c.w + x] != whole[static_cast<std::size_t>(y) * c.w + x]) {
                    ASSERT_TRUE(x >= written.x && x < written.x + written.w && y >= written.y &&
                                y < written.y + written.h)
                        << c.w << "x" << c.h << " pixel " << x << "," << y;
                }
        // Drawn on its own, rows packed one after another, it holds the same
        // pixels as that rectangle of the whole picture.
        ASSERT_EQ(scaler.OutputArea(c.area), written);
        std::vector<uint32_t> packed(static_cast<std::size_t>(written.w) * written.h);
        scaler.DrawArea(scene.source.data(), scene.colours, c.area, reinterpret_cast<uint8_t*>(packed.data()),
                        written.w * 4);
        for (int y = 0; y < written.h; ++y)
            for (int x = 0; x < written.w; ++x)
                ASSERT_EQ(packed[static_cast<std::size_t>(y) * written.w + x],
                          whole[static_cast<std::size_t>(written.y + y) * c.w + written.x + x])
                    << c.w << "x" << c.h << " packed pixel " << x << "," << y;
    }
}

}  // namespace
