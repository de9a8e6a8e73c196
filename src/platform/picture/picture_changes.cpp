/*
 * Finds what to redraw by comparing the machine with copies of the pixels and colours last shown.
 * Changes works from coarse to fine: recoloured entries, then tiles, then merged areas, then each
 * area trimmed to its changed pixels. It leaves the copies alone, so until Take is called the same
 * differences are reported again.
 */
#include "platform/picture/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool ShownPicture::FindRecoloured(const Machine& machine, ColourSet& recoloured) const {
    bool any = false;
    // Writes every entry, true or false, because the caller's set arrives uninitialised.
    for (int c = 0; c < 256; ++c) any |= recoloured[c] = std::memcmp(&dac_[c * 3], &machine.dac[c * 3], 3) != 0;
    return any;
}

int ShownPicture::ChangedTiles(const Machine& machine, const ColourSet* recoloured, TileMask& tiles) const {
    for (auto& row : tiles) row.fill(false);
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* now = machine.vram.data() + y * kScreenWidth;
        const uint8_t* shown = vram_.data() + y * kScreenWidth;
        // Most rows are as they were shown; one compare passes over them.
        if (!recoloured && std::memcmp(now, shown, kScreenWidth) == 0) continue;
        auto& band = tiles[y / kTile];
        // Several pixel rows share one band, so the results are or-ed: a later row that matches
        // must not clear a tile.
        for (int t = 0; t < kTileColumns; ++t) band[t] |= std::memcmp(now + t * kTile, shown + t * kTile, kTile) != 0;
        if (recoloured)
            for (int x = 0; x < kScreenWidth; ++x) band[x / kTile] |= (*recoloured)[now[x]];
    }
    int count = 0;
    for (const auto& row : tiles) count += static_cast<int>(std::count(row.begin(), row.end(), true));
    return count;
}

Rect ShownPicture::ChangedPart(const Machine& machine, const ColourSet* recoloured, const Rect& area) const {
    auto changed = [&](int x, int y) {
        const int at = y * kScreenWidth + x;
        return machine.vram[at] != vram_[at] || (recoloured && (*recoloured)[machine.vram[at]]);
    };
    // The bounds start inside out, so the first changed pixel sets all four sides. Changes at (10,
    // 5) and (12, 9) alone give {10, 5, 3, 5}.
    int left = area.x + area.w, right = area.x - 1, top = area.y + area.h, bottom = area.y - 1;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x)
            if (changed(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) return area;
    return {left, top, right - left + 1, bottom - top + 1};
}

int ShownPicture::Changes(const Machine& machine, int requestCost, AreaList& areas) const {
    // A colour whose value changed repaints every pixel that shows it.
    ColourSet recoloured;
    // Stays null when no colour differs, which lets ChangedTiles skip matching rows with one
    // compare.
    const ColourSet* anyRecoloured =
        ColoursChanged(machine) && FindRecoloured(machine, recoloured) ? &recoloured : nullptr;
    TileMask tiles;
    if (ChangedTiles(machine, anyRecoloured, tiles) == 0) return 0;
    const int count = MergeTileAreas(tiles, requestCost, areas);
    // Whole tiles are what is compared and merged; only the pixels that
    // changed in them are drawn.
    for (int a = 0; a < count; ++a) areas[a] = ChangedPart(machine, anyRecoloured, areas[a]);
    return count;
}

void ShownPicture::Take(const Machine& machine) {
    vram_ = machine.vram;
    dac_ = machine.dac;
}

}  // namespace platform
