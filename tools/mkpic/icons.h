// The game's icon: the first letter of the title logo on the night sky, cut
// from the menu picture as the menu palette shows it, at the sizes a desktop
// asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "artwork.h"

namespace mkpic {

inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};
// The size built into the program for its window.
inline constexpr int kWindowIconSize = 64;

// size x size pixels, three bytes each, rows top to bottom.
std::vector<uint8_t> DrawIcon(const Artwork& art, int size);

// Writes DIR/hicolor/NxN/apps/zelko.png for every size, and the window's
// icon as a C++ header. Returns false with errorText set on failure.
bool WriteIcons(const Artwork& art, const std::string& dir, const std::string& header, std::string* errorText);

}  // namespace mkpic
