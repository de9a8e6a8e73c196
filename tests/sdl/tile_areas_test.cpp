// Which parts of a changed picture go to the display, and in how many pieces.
#include "platform/picture/tile_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace platform;
using platform::kScreenHeight;
using platform::kScreenWidth;

// Checks how a mask of changed tiles is turned into a short list of pixel rectangles, where each
// rectangle sent has a fixed cost on top of its pixels. One test fixes exact results for small
// patterns, one forces the list to overflow, and one runs pseudo-random masks against a cost
// bound. Each test passes its mask to MergeTileAreas and then gives the mask, the areas and the
// returned count to the shared coverage check. Only the first count entries of an area list are
// read.
struct Tile {
    int column, row;
};

// Tiles are given column first, but the mask is indexed row first. A tile listed twice is simply
// set twice.
TileMask MaskOf(const std::vector<Tile>& changed) {
    TileMask mask{};
    for (auto [column, row] : changed) mask[row][column] = true;
    return mask;
}

// Adds up each rectangle separately, so pixels where two overlap count twice, as they would be
// sent twice.
int Pixels(const AreaList& areas, int count) {
    int pixels = 0;
    for (int k = 0; k < count; ++k) pixels += areas[k].w * areas[k].h;
    return pixels;
}

// Every changed tile lies in a rectangle, and every rectangle is inside the picture.
void ExpectCovered(const TileMask& mask, const AreaList& areas, int count, const char* what) {
    // A failed ASSERT leaves only this helper, before the loops index the list with a bad count;
    // the calling test goes on.
    ASSERT_GE(count, 0) << what;
    ASSERT_LE(count, kMaxAreas) << what;
    for (int k = 0; k < count; ++k) {
        const Rect& r = areas[k];
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= kScreenWidth &&
                    r.y + r.h <= kScreenHeight)
            << what << ": area " << k;
    }
    for (int row = 0; row < kTileRows; ++row)
        for (int column = 0; column < kTileColumns; ++column) {
            if (!mask[row][column]) continue;
            const int x = column * kTile, y = row * kTile;
            bool inside = false;
            // One rectangle must hold the whole tile; two that each cover a part of it do not
            // count.
            for (int k = 0; k < count && !inside; ++k)
                inside = x >= areas[k].x && y >= areas[k].y && x + kTile <= areas[k].x + areas[k].w &&
                         y + kTile <= areas[k].y + areas[k].h;
            EXPECT_TRUE(inside) << what << ": tile " << column << "," << row << " is not sent";
        }
}

TEST(TileAreas, MergeOnlyWhereARequestCostsMoreThanThePixelsAdded) {
    // The gap case turns on this unit: tiles (10,10) and (12,11) span 3 x 2 = 6 tiles, 4 of them
    // unchanged. Saving a request worth 5 tiles pays for those 4, saving one worth 3 does not.
    constexpr int kOneTile = kTile * kTile;
    struct Case {
        const char* what;
        std::vector<Tile> changed;
        int requestCost;  // source pixels
        std::vector<Rect> want;
    } const cases[] = {
        {"nothing changed", {}, 300, {}},
        {"one tile", {{5, 7}}, 300, {{40, 56, 8, 8}}},
        {"a column of tiles is one rectangle", {{0, 2}, {0, 3}, {0, 4}}, 1, {{0, 16, 8, 24}}},
        {"two walls far apart stay apart", {{0, 2}, {0, 3}, {24, 2}, {24, 3}}, 300, {{0, 16, 8, 16}, {192, 16, 8, 16}}},
        {"tiles one tile apart merge when a request costs more than the gap",
         {{10, 10}, {12, 11}},
         5 * kOneTile,
         {{80, 80, 24, 16}}},
        {"but not when the request is cheaper", {{10, 10}, {12, 11}}, 3 * kOneTile, {{80, 80, 8, 8}, {96, 88, 8, 8}}},
        {"a ball's trail across rows becomes one band",
         {{10, 10}, {11, 11}, {12, 12}, {13, 13}},
         10 * kOneTile,
         {{80, 80, 32, 32}}},
    };
    for (const auto& c : cases) {
        AreaList areas{};
        const TileMask mask = MaskOf(c.changed);
        const int count = MergeTileAreas(mask, c.requestCost, areas);
        ExpectCovered(mask, areas, count, c.what);
        // With the counts equal, the loop below can look up each area in any order.
        ASSERT_EQ(count, static_cast<int>(c.want.size())) << c.what;
        for (int k = 0; k < count; ++k)
            EXPECT_NE(std::find(c.want.begin(), c.want.end(), areas[k]), c.want.end())
                << c.what << ": unexpected area " << areas[k].x << "," << areas[k].y << " " << areas[k].w << "x"
                << areas[k].h;
    }
}

TEST(TileAreas, TooManyPiecesBecomeOneBoundingRectangle) {
    // A checkerboard over part of the picture: far more runs than the list holds.
    TileMask mask{};
    // Odd and even rows alternate, so together they reach both edge columns, 2 and 29: x = 2 * 8 =
    // 16, width 28 tiles.
    for (int row = 3; row < 20; ++row)
        for (int column = 2; column < 30; ++column) mask[row][column] = (row + column) % 2 == 0;
    AreaList areas{};
    // At a request cost of 1, joining diagonal neighbours never pays, so the single rectangle
    // comes from the overflow, not from merging.
    const int count = MergeTileAreas(mask, 1, areas);
    ExpectCovered(mask, areas, count, "checkerboard");
    ASSERT_EQ(count, 1);
    EXPECT_EQ(areas[0], (Rect{16, 24, 28 * kTile, 17 * kTile}));
}

TEST(TileAreas, RandomChangesAreAllSentAndNeverCostMoreThanTheRuns) {
    // A fixed seed gives the same 300 masks on every run.
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat quickly, so
    // the callers shift them away.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 300; ++round) {
        // Fewer than the list holds, so that no case falls back to one rectangle.
        TileMask mask{};
        for (int k = static_cast<int>(next() >> 24) % kMaxAreas; k > 0; --k)
            mask[(next() >> 8) % kTileRows][(next() >> 8) % kTileColumns] = true;
        // Counted from the mask because the same tile can be drawn twice. With no tile drawn the
        // bound below is 0, which allows no area at all.
        int tiles = 0;
        for (const auto& row : mask) tiles += static_cast<int>(std::count(row.begin(), row.end(), true));
        const int requestCost = 1 + static_cast<int>(next() >> 20) % 2000;
        AreaList areas{};
        const int count = MergeTileAreas(mask, requestCost, areas);
        ExpectCovered(mask, areas, count, "random");
        // Sent one by one, the tiles would cost this much; merging only saves.
        EXPECT_LE(Pixels(areas, count) + count * requestCost, tiles * (kTile * kTile + requestCost));
    }
}

}  // namespace
