/*
 * Renders the artwork to PNG files that can be looked at outside the game. WritePreviews hands
 * each output to one of three writers: pictures go through IndexedToRgb43 for the monitor's shape,
 * while the sheet and the palettes are enlarged here with square pixels. The writers fill an RGB
 * buffer from palette components, and the result of WritePngFile travels back up as the success
 * flag.
 */
#include "preview.h"

#include <vector>

#include "picture/monitor_rgb.h"
#include "pictures/sprites.h"
#include "platform/picture/png_file.h"
#include "platform/picture/scaler.h"

namespace mkpic {
namespace {

constexpr int kPictureScale = 3;
// At 4, a sheet pixel keeps its inner 2 x 2 dots even when outlined on all four sides; at 2, the
// outline of a one-pixel-wide rectangle would cover it whole.
constexpr int kSheetScale = 4;
constexpr int kSwatch = 24;

bool WritePicture(const std::string& path, const Canvas& c, const Palette& p) {
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb =
        monitor_rgb::IndexedToRgb43(c.pixels.data(), c.width, c.height, p.data(), kPictureScale, &w, &h);
    return platform::WritePngFile(path, w, h, rgb);
}

// The sheet is no screen: square pixels, with each catalogued rectangle
// outlined on the enlarged image (between the sheet's pixels, so no art is hidden).
bool WriteSheet(const std::string& path, const Canvas& c, const Palette& p) {
    const int w = c.width * kSheetScale, h = c.height * kSheetScale;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t idx = c.At(x / kSheetScale, y / kSheetScale);
            for (int k = 0; k < 3; ++k)
                rgb[(static_cast<size_t>(y) * w + x) * 3 + k] = platform::Expand6(p[idx * 3 + k]);
        }
    auto plot = [&](int x, int y, int r, int g, int b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* px = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        px[0] = static_cast<uint8_t>(r);
        px[1] = static_cast<uint8_t>(g);
        px[2] = static_cast<uint8_t>(b);
    };
    int n = 0;
    for (const SheetRect& r : kSheetCatalogue) {
        // Alternate two outline colours so neighbouring rectangles stay apart.
        const bool alt = (n++ & 1) != 0;
        const int cr = alt ? 255 : 255, cg = alt ? 64 : 255, cb = alt ? 255 : 0;
        const int x0 = r.x * kSheetScale, y0 = r.y * kSheetScale;
        // The - 1 makes the far edges inclusive, so neighbours get outlines side by side: the
        // bottom bat's left cap ends at x 51, and its middle, one sheet pixel wide, spans 52 to
        // 55.
        const int x1 = (r.x + r.w) * kSheetScale - 1, y1 = (r.y + r.h) * kSheetScale - 1;
        for (int x = x0; x <= x1; ++x) {
            plot(x, y0, cr, cg, cb);
            plot(x, y1, cr, cg, cb);
        }
        for (int y = y0; y <= y1; ++y) {
            plot(x0, y, cr, cg, cb);
            plot(x1, y, cr, cg, cb);
        }
    }
    return platform::WritePngFile(path, w, h, rgb);
}

// Entry e goes to column e % 16 and row e / 16: entry 35 is the fourth swatch of the third row.
bool WriteSwatches(const std::string& path, const Palette& p) {
    const int w = 16 * kSwatch, h = 16 * kSwatch;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 40);
    for (int e = 0; e < 256; ++e) {
        const int sx = (e % 16) * kSwatch, sy = (e / 16) * kSwatch;
        // Skipping the outermost dots of a cell leaves the grey fill of 40 as a grid between the
        // swatches.
        for (int y = 1; y < kSwatch - 1; ++y)
            for (int x = 1; x < kSwatch - 1; ++x)
                for (int k = 0; k < 3; ++k)
                    rgb[(static_cast<size_t>(sy + y) * w + sx + x) * 3 + k] = platform::Expand6(p[e * 3 + k]);
    }
    return platform::WritePngFile(path, w, h, rgb);
}

}  // namespace

bool WritePreviews(const Artwork& art, const std::string& dir, std::string* errorText) {
    struct Job {
        const char* name;
        bool ok;
    };
    // The files are written while this array is being built, so one failure does not keep the
    // others from being tried; the loop below reports the first failure in this order.
    const Job jobs[] = {
        {"menu.png", WritePicture(dir + "/menu.png", art.menuPicture, art.menuPalette)},
        {"field.png", WritePicture(dir + "/field.png", art.fieldPicture, art.gamePalette)},
        {"credits.png", WritePicture(dir + "/credits.png", art.creditsPicture, art.menuPalette)},
        {"sheet-game.png", WriteSheet(dir + "/sheet-game.png", art.sheet, art.gamePalette)},
        {"sheet-menu.png", WriteSheet(dir + "/sheet-menu.png", art.sheet, art.menuPalette)},
        {"palette-game.png", WriteSwatches(dir + "/palette-game.png", art.gamePalette)},
        {"palette-menu.png", WriteSwatches(dir + "/palette-menu.png", art.menuPalette)},
    };
    for (const Job& j : jobs)
        if (!j.ok) {
            *errorText = "cannot write " + dir + "/" + j.name;
            return false;
        }
    return true;
}

}  // namespace mkpic
