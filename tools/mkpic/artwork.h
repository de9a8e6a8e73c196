// Everything ZELKO.PIC holds, and the file's layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draw/canvas.h"
#include "draw/palette.h"

namespace mkpic {

// Byte offsets of the blocks; the file is their plain concatenation.
inline constexpr int kMenuPictureOffset = 0;
inline constexpr int kFieldPictureOffset = 64000;
inline constexpr int kCreditsPictureOffset = 128000;
inline constexpr int kSheetOffset = 192000;
inline constexpr int kGamePaletteOffset = 251520;
inline constexpr int kMenuPaletteOffset = 252288;
inline constexpr int kResourceFileSize = 253056;

struct Artwork {
    Canvas menuPicture{320, 200};
    Canvas fieldPicture{320, 200};
    Canvas creditsPicture{320, 200};
    Canvas sheet{320, 186};
    Palette gamePalette{};
    Palette menuPalette{};
};

Artwork DrawArtwork();
std::vector<uint8_t> ResourceBytes(const Artwork& art);
// Writes the file through a temporary name, so a failed run leaves no half
// file behind. Returns false with errorText set on failure.
bool WriteResourceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* errorText);

}  // namespace mkpic
