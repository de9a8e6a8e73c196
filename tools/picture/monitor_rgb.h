// Writes 8-bit RGB PNG files through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_out {

// rgb holds width x height pixels, three bytes each, rows top to bottom.
// Returns false (and leaves no partial file) when the file cannot be written.
bool WriteRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// An indexed 320 x 200 picture seen through a colour table of 6-bit
// components, stretched to the 4:3 shape of the monitor (each row shown
// 1.2 times as tall) and scaled by a whole factor.
std::vector<uint8_t> IndexedToRgb43(const uint8_t* pixels, int width, int height, const uint8_t* dac, int scale,
                                    int* outWidth, int* outHeight);

}  // namespace png_out
