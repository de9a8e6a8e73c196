#include "platform/picture/tile_areas.h"

#include <algorithm>

namespace platform {

namespace {

int Area(const Rect& r) { return r.w * r.h; }

Rect Bounding(const Rect& a, const Rect& b) {
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

}  // namespace

int MergeTileAreas(const TileMask& tiles, int requestCost, AreaList& areas) {
    // Runs of changed tiles along each band of rows; a run under one that
    // ends on the band above, with the same columns, lengthens it.
    std::array<Rect, kTileRows*(kTileColumns + 1) / 2> runs;
    int count = 0;
    for (int band = 0; band < kTileRows; ++band) {
        for (int t = 0; t < kTileColumns;) {
            if (!tiles[band][t]) {
                ++t;
                continue;
            }
            const int from = t;
            while (t < kTileColumns && tiles[band][t]) ++t;
            const Rect run{from * kTile, band * kTile, (t - from) * kTile, kTile};
            auto above = std::find_if(runs.begin(), runs.begin() + count, [&run](const Rect& r) {
                return r.x == run.x && r.w == run.w && r.y + r.h == run.y;
            });
            if (above != runs.begin() + count)
                above->h += kTile;
            else
                runs[count++] = run;
        }
    }
    if (count == 0) return 0;

    Rect all = runs[0];
    for (int k = 1; k < count; ++k) all = Bounding(all, runs[k]);
    // Beyond the list's room, one rectangle around everything; it is never
    // more than the whole picture, which was the price of so many changes.
    if (count > kMaxAreas) {
        areas[0] = all;
        return 1;
    }

    // Greedy: the pair whose bounding rectangle saves the most, while any saves.
    for (;;) {
        int bestSaving = 0, first = -1, second = -1;
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j) {
                const int saving = Area(runs[i]) + Area(runs[j]) + requestCost - Area(Bounding(runs[i], runs[j]));
                if (saving > bestSaving) {
                    bestSaving = saving;
                    first = i;
                    second = j;
                }
            }
        if (first < 0) break;
        runs[first] = Bounding(runs[first], runs[second]);
        runs[second] = runs[--count];
    }

    int pixels = 0;
    for (int k = 0; k < count; ++k) pixels += Area(runs[k]);
    if (count > 1 && Area(all) + requestCost < pixels + count * requestCost) {
        areas[0] = all;
        return 1;
    }
    std::copy(runs.begin(), runs.begin() + count, areas.begin());
    return count;
}

}  // namespace platform
