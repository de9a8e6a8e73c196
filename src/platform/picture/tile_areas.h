// Which parts of the picture to send: the picture is compared in tiles of
// 8 x 8 source pixels, and the changed tiles go to the display as a few
// rectangles. Every rectangle is one request the display server handles on
// its own, so a request costs as much as a good many pixels; rectangles are
// merged while that saves work. Plain code without SDL, tested on its own.
#pragma once

#include <array>

#include "platform/picture/scaler.h"
#include "platform/platform.h"

namespace platform {

inline constexpr int kTile = 8;
inline constexpr int kTileColumns = kScreenWidth / kTile;
inline constexpr int kTileRows = kScreenHeight / kTile;
inline constexpr int kMaxAreas = 32;

using TileMask = std::array<std::array<bool, kTileColumns>, kTileRows>;
using AreaList = std::array<Rect, kMaxAreas>;

// The changed tiles as source rectangles that cover every one of them; the
// count (0 when no tile changed). A request to the display is worth
// `requestCost` source pixels: two rectangles become their bounding
// rectangle whenever the pixels that adds cost less than the request it
// saves, and all become one when that is cheaper still.
int MergeTileAreas(const TileMask& tiles, int requestCost, AreaList& areas);

}  // namespace platform
