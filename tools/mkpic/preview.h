// PNG previews of the artwork, for looking at it without starting the game.
#pragma once

#include <string>

#include "artwork.h"

namespace mkpic {

// Writes into dir: the three pictures, each through the palette it is shown
// with; the sprite sheet through both palettes with every catalogued
// rectangle outlined; and both palettes as swatch grids.
bool WritePreviews(const Artwork& art, const std::string& dir, std::string* errorText);

}  // namespace mkpic
