/*
 * Turns palette indices into RGB bytes, giving each output pixel the colour of the one source
 * pixel it falls on, without blending.
 */
#include "picture/monitor_rgb.h"

#include <cstddef>

#include "platform/picture/scaler.h"

namespace monitor_rgb {

std::vector<uint8_t> IndexedToRgb43(const uint8_t* pixels, int width, int height, const uint8_t* dac, int scale,
                                    int* outWidth, int* outHeight) {
    const int ow = width * scale;
    // Multiplying before dividing keeps the fraction: 200 rows at scale 3 give 720.
    const int oh = height * scale * 6 / 5;  // pixels 1.2 times taller than wide
    std::vector<uint8_t> rgb(static_cast<std::size_t>(ow) * oh * 3);
    for (int y = 0; y < oh; ++y) {
        // Undoes the stretch: at scale 3, output rows 0 to 3 read source row 0, and row 719 reads
        // row 199.
        const int sy = y * 5 / (scale * 6);
        for (int x = 0; x < ow; ++x) {
            const uint8_t c = pixels[sy * width + x / scale];
            uint8_t* out = &rgb[(static_cast<std::size_t>(y) * ow + x) * 3];
            for (int k = 0; k < 3; ++k) out[k] = platform::Expand6(dac[c * 3 + k]);
        }
    }
    *outWidth = ow;
    *outHeight = oh;
    return rgb;
}

}  // namespace monitor_rgb
