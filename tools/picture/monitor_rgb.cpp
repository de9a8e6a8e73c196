#include "png/png_writer.h"

#include <png.h>

#include <cstdio>

namespace png_out {

bool WriteRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    if (rgb.size() != static_cast<size_t>(width) * height * 3) return false;
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> IndexedToRgb43(const uint8_t* pixels, int width, int height, const uint8_t* dac, int scale,
                                    int* outWidth, int* outHeight) {
    const int ow = width * scale;
    const int oh = height * scale * 6 / 5;  // pixels 1.2 times taller than wide
    std::vector<uint8_t> rgb(static_cast<size_t>(ow) * oh * 3);
    for (int y = 0; y < oh; ++y) {
        const int sy = y * 5 / (scale * 6);
        for (int x = 0; x < ow; ++x) {
            const uint8_t c = pixels[sy * width + x / scale];
            uint8_t* out = &rgb[(static_cast<size_t>(y) * ow + x) * 3];
            for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(((dac[c * 3 + k] & 63) * 255 + 31) / 63);
        }
    }
    *outWidth = ow;
    *outHeight = oh;
    return rgb;
}

}  // namespace png_out
