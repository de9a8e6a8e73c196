// What changed in the picture since it was last shown, as a few source
// rectangles: the tiles whose pixels changed, or that show a colour whose
// value changed, merged while that saves work (tile_areas.h), each cut down
// to the pixels that changed in it. A host that draws only what changed
// (the window, the page's canvas) keeps one. Plain code, tested on its own.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"
#include "platform/picture/tile_areas.h"

namespace platform {

class ShownPicture {
public:
    // The parts of `machine`'s picture that differ from the one last shown,
    // in `areas`; their count, 0 when nothing shown changed. A rectangle is
    // worth `requestCost` source pixels (MergeTileAreas).
    int Changes(const Machine& machine, int requestCost, AreaList& areas) const;
    // Whether a colour of the table differs from the one shown.
    bool ColoursChanged(const Machine& machine) const { return dac_ != machine.dac; }
    // `machine`'s picture is the one shown from now on.
    void Take(const Machine& machine);
    const uint8_t* Vram() const { return vram_.data(); }
    const uint8_t* Dac() const { return dac_.data(); }

private:
    using ColourSet = std::array<bool, 256>;
    // The colours whose value differs from the one shown; whether any does.
    bool FindRecoloured(const Machine& machine, ColourSet& recoloured) const;
    // Tiles whose pixels differ from what is shown, or use a colour whose
    // value changed (none when `recoloured` is null); the number of them.
    int ChangedTiles(const Machine& machine, const ColourSet* recoloured, TileMask& tiles) const;
    // The smallest rectangle in `area` that holds every such pixel.
    Rect ChangedPart(const Machine& machine, const ColourSet* recoloured, const Rect& area) const;

    std::array<uint8_t, kDacBytes> dac_{};
    std::array<uint8_t, kScreenBytes> vram_{};
};

}  // namespace platform
