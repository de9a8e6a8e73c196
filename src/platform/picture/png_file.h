// PNG files of RGB pictures (libpng): the one writer of the window host's
// screenshots and of the tools' pictures (the artwork previews and icons of
// zelko-mkpic, the screenshots of zelko-shot). No host calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Writes width x height RGB pixels (three bytes each, rows top to bottom) as
// an 8-bit PNG to an open file. Returns false with the reason in `error`.
bool WritePng(std::FILE* file, int width, int height, const uint8_t* rgb, std::string& error);

// Writes `rgb` (width x height pixels, as above) as the PNG file `path`,
// first under path + ".tmp", then renamed into place. Returns false (and
// leaves no partial file) when the file cannot be written or `rgb` is not
// of that size.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace platform
