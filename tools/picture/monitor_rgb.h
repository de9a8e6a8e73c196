// The indexed pictures of the tools as the monitor showed them, for their
// PNG files (platform/picture/png_file.h).
#pragma once

#include <cstdint>
#include <vector>

namespace monitor_rgb {

// An indexed 320 x 200 picture seen through a colour table of 6-bit
// components, stretched to the 4:3 shape of the monitor (each row shown
// 1.2 times as tall) and scaled by a whole factor.
std::vector<uint8_t> IndexedToRgb43(const uint8_t* pixels, int width, int height, const uint8_t* dac, int scale,
                                    int* outWidth, int* outHeight);

}  // namespace monitor_rgb
