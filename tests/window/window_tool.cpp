// Helper of the window tests.
//   window_tool close WINDOW-ID
//       asks the window to close the way a window manager does (WM_DELETE_WINDOW).
//   window_tool menu SHOT.ppm ZELKO.PIC
//       checks that a screenshot of the whole window shows picture 0 of the
//       resource file through the menu palette, at the letterboxed 4:3 place,
//       with black bars around it. The menu's animated cursor is left out.
//   window_tool field SHOT.ppm ZELKO.PIC
//       how far a screenshot shows the playing field (picture 1 through the
//       game palette) at its letterboxed place: prints the share of checked
//       pixels that match and the brightness against the full palette; exit
//       0 when at least 97 % match. Walls, bats, pulsing colours and the
//       score panel are left out; the ball may cover a few pixels.
//   window_tool bat SHOT.ppm ZELKO.PIC
//       prints the column (0..199) of the middle of the bottom bat, found as
//       the pixels of its rows that differ from the field picture.
//   window_tool covered SHOT.ppm ZELKO.PIC N X0 Y0 X1 Y1
//       exit 0 when something covers picture N (0 menu, 1 field; through
//       its palette) somewhere in the area X0..X1, Y0..Y1 of the picture.
//   window_tool same SHOT.ppm PICTURE.ppm
//       exit 0 when a screenshot of the window shows the same 320 x 200
//       picture as another 4:3 image of it (a headless screenshot): every
//       picture pixel, sampled at its centre in both, within 1 per channel.
//   window_tool differ A.ppm B.ppm X0 Y0 X1 Y1
//       exit 0 when two screenshots of the same window differ somewhere in
//       the picture's area X0..X1, Y0..Y1 (320 x 200 coordinates, inclusive).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int CloseWindow(const char* idText) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "window_tool: cannot open the display\n";
        return 2;
    }
    auto window = static_cast<Window>(std::strtoul(idText, nullptr, 0));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    std::cout << "sent WM_DELETE_WINDOW to " << idText << "\n";
    return sent ? 0 : 2;
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// Reads a binary PPM (P6, maxval 255) as ImageMagick's import writes it.
bool ReadPpm(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic;
    auto skipComments = [&in] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string line;
            std::getline(in, line);
            in >> std::ws;
        }
    };
    skipComments();
    in >> image.width;
    skipComments();
    in >> image.height;
    skipComments();
    in >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0) return false;
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    return static_cast<std::size_t>(in.gcount()) == image.rgb.size();
}

// Where the 320 x 200 picture sits in a screenshot: 4:3, as large as fits,
// centred. Worked out in real numbers here so that an off-by-one in the
// game's own integer arithmetic shows.
struct Placement {
    double x0, y0, w, h;
    explicit Placement(const Image& shot) {
        w = shot.width;
        h = shot.height;
        if (w * 3 > h * 4)
            w = h * 4 / 3;
        else
            h = w * 3 / 4;
        x0 = (shot.width - w) / 2;
        y0 = (shot.height - h) / 2;
    }
    // The screenshot pixel at the centre of picture pixel (sx, sy).
    const unsigned char* At(const Image& shot, int sx, int sy) const {
        int px = static_cast<int>(x0 + (sx + 0.5) * w / 320);
        int py = static_cast<int>(y0 + (sy + 0.5) * h / 200);
        return &shot.rgb[(static_cast<std::size_t>(py) * shot.width + px) * 3];
    }
};

constexpr long kFieldPicture = 64000;
constexpr long kGamePalette = 252288 - 768;

std::vector<unsigned char> ReadPic(const char* picPath) {
    std::ifstream pic(picPath, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(pic)), std::istreambuf_iterator<char>());
    if (file.size() < 253056) {
        std::cerr << "window_tool: " << picPath << " is too short\n";
        std::exit(2);
    }
    return file;
}

Image ReadShot(const char* path) {
    Image shot;
    if (!ReadPpm(path, shot)) {
        std::cerr << "window_tool: " << path << " is not a readable P6 image\n";
        std::exit(2);
    }
    return shot;
}

int Expand(unsigned v) { return static_cast<int>(((v & 63) * 255 + 31) / 63); }

// Field pixels that only the picture decides: no wall, bat, pulse or panel.
bool StaticFieldPixel(const std::vector<unsigned char>& file, int sx, int sy) {
    if (sx >= 200 || sy < 16 || sy > 183 || sx < 5 || sx > 194) return false;
    unsigned colour = file[kFieldPicture + sy * 320 + sx];
    return colour < 88 || colour > 92;
}

int CheckField(const char* shotPath, const char* picPath) {
    Image shot = ReadShot(shotPath);
    std::vector<unsigned char> file = ReadPic(picPath);
    Placement place(shot);
    long checked = 0, matching = 0;
    double shown = 0, full = 0;
    for (int sy = 0; sy < 200; ++sy)
        for (int sx = 0; sx < 200; ++sx) {
            if (!StaticFieldPixel(file, sx, sy)) continue;
            unsigned colour = file[kFieldPicture + sy * 320 + sx];
            const unsigned char* got = place.At(shot, sx, sy);
            bool same = true;
            for (int k = 0; k < 3; ++k) {
                int want = Expand(file[kGamePalette + colour * 3 + k]);
                shown += got[k];
                full += want;
                same &= std::abs(got[k] - want) <= 1;
            }
            ++checked;
            matching += same;
        }
    double share = checked ? static_cast<double>(matching) / checked : 0;
    std::cout << "field: " << matching << " of " << checked << " pixels match (" << share * 100 << " %), brightness "
              << (full > 0 ? shown / full * 100 : 0) << " %\n";
    return share >= 0.97 ? 0 : 1;
}

int FindBat(const char* shotPath, const char* picPath) {
    Image shot = ReadShot(shotPath);
    std::vector<unsigned char> file = ReadPic(picPath);
    Placement place(shot);
    // Columns where most of the bat's six rows differ from the field.
    std::vector<int> columns;
    for (int sx = 0; sx < 200; ++sx) {
        int differing = 0;
        for (int sy = 194; sy < 200; ++sy) {
            unsigned colour = file[kFieldPicture + sy * 320 + sx];
            const unsigned char* got = place.At(shot, sx, sy);
            for (int k = 0; k < 3; ++k)
                if (std::abs(got[k] - Expand(file[kGamePalette + colour * 3 + k])) > 1) {
                    ++differing;
                    break;
                }
        }
        if (differing >= 4) columns.push_back(sx);
    }
    if (columns.size() < 20) {
        std::cout << "no bat in the bottom rows (" << columns.size() << " columns)\n";
        return 1;
    }
    std::cout << columns[columns.size() / 2] << "\n";
    return 0;
}

int Covered(const char* shotPath, const char* picPath, int picture, int x0, int y0, int x1, int y1) {
    Image shot = ReadShot(shotPath);
    std::vector<unsigned char> file = ReadPic(picPath);
    Placement place(shot);
    const long palette = picture == 0 ? kGamePalette + 768 : kGamePalette;
    long differing = 0;
    for (int sy = y0; sy <= y1; ++sy)
        for (int sx = x0; sx <= x1; ++sx) {
            unsigned colour = file[picture * 64000L + sy * 320 + sx];
            const unsigned char* got = place.At(shot, sx, sy);
            for (int k = 0; k < 3; ++k)
                if (std::abs(got[k] - Expand(file[palette + colour * 3 + k])) > 1) {
                    ++differing;
                    break;
                }
        }
    std::cout << differing << " pixels covered\n";
    return differing > 0 ? 0 : 1;
}

int Differ(const char* aPath, const char* bPath, int x0, int y0, int x1, int y1) {
    Image a = ReadShot(aPath), b = ReadShot(bPath);
    if (a.width != b.width || a.height != b.height) return 0;
    Placement place(a);
    long differing = 0;
    for (int sy = y0; sy <= y1; ++sy)
        for (int sx = x0; sx <= x1; ++sx) differing += std::memcmp(place.At(a, sx, sy), place.At(b, sx, sy), 3) != 0;
    std::cout << differing << " pixels differ\n";
    return differing > 0 ? 0 : 1;
}

int CheckMenu(const char* shotPath, const char* picPath) {
    constexpr long kMenuPalette = 252288;
    Image shot;
    if (!ReadPpm(shotPath, shot)) {
        std::cerr << "window_tool: " << shotPath << " is not a readable P6 image\n";
        return 2;
    }
    std::ifstream pic(picPath, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(pic)), std::istreambuf_iterator<char>());
    if (static_cast<long>(file.size()) < kMenuPalette + 768) {
        std::cerr << "window_tool: " << picPath << " is too short\n";
        return 2;
    }
    // Where the picture must be: 4:3, as large as fits, centred. Worked out
    // in real numbers here so that an off-by-one in the game's own integer
    // arithmetic shows.
    double w = shot.width, h = shot.height;
    if (w * 3 > h * 4)
        w = h * 4 / 3;
    else
        h = w * 3 / 4;
    double x0 = (shot.width - w) / 2, y0 = (shot.height - h) / 2;
    std::cout << "window " << shot.width << "x" << shot.height << ", picture " << w << "x" << h << " at (" << x0 << ", "
              << y0 << ")\n";

    // Where the cursor sprites run, beside the four items.
    auto underCursor = [](int sx, int sy) {
        return sy >= 104 && sy < 160 && ((sx >= 61 && sx < 69) || (sx >= 253 && sx < 261));
    };
    long checked = 0, wrong = 0;
    for (int sy = 0; sy < 200; ++sy) {
        for (int sx = 0; sx < 320; ++sx) {
            if (underCursor(sx, sy)) continue;
            int px = static_cast<int>(x0 + (sx + 0.5) * w / 320);
            int py = static_cast<int>(y0 + (sy + 0.5) * h / 200);
            unsigned colour = file[static_cast<std::size_t>(sy) * 320 + sx];
            const unsigned char* got = &shot.rgb[(static_cast<std::size_t>(py) * shot.width + px) * 3];
            ++checked;
            for (int k = 0; k < 3; ++k) {
                int want = (file[kMenuPalette + colour * 3 + k] & 63) * 255;
                want = (want + 31) / 63;  // round(v * 255 / 63)
                if (std::abs(got[k] - want) > 1) {
                    if (++wrong <= 5)
                        std::cout << "pixel (" << sx << ", " << sy << ") at (" << px << ", " << py << ") component "
                                  << k << ": " << int(got[k]) << ", want " << want << "\n";
                    break;
                }
            }
        }
    }
    // The bars beside or above and below the picture are black.
    long barPixels = 0, litBar = 0;
    for (int y = 0; y < shot.height; y += 7) {
        for (int x = 0; x < shot.width; x += 7) {
            bool inside = x >= x0 - 1 && x < x0 + w + 1 && y >= y0 - 1 && y < y0 + h + 1;
            if (inside) continue;
            ++barPixels;
            const unsigned char* p = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
            if (p[0] | p[1] | p[2]) ++litBar;
        }
    }
    std::cout << "checked " << checked << " pixel centres: " << wrong << " wrong; " << barPixels
              << " bar samples: " << litBar << " not black\n";
    return wrong == 0 && litBar == 0 ? 0 : 1;
}

// A 320 x 200 image that must be the menu picture through the menu palette,
// exactly: every pixel but those the cursor sprites may cover.
int CheckExactMenu(const char* shotPath, const char* picPath) {
    constexpr long kMenuPalette = 252288;
    const Image shot = ReadShot(shotPath);
    const std::vector<unsigned char> file = ReadPic(picPath);
    if (shot.width != 320 || shot.height != 200) {
        std::cout << "image is " << shot.width << "x" << shot.height << ", want 320x200\n";
        return 1;
    }
    long checked = 0, wrong = 0;
    for (int sy = 0; sy < 200; ++sy)
        for (int sx = 0; sx < 320; ++sx) {
            if (sy >= 104 && sy < 160 && ((sx >= 61 && sx < 69) || (sx >= 253 && sx < 261))) continue;
            const unsigned colour = file[static_cast<std::size_t>(sy) * 320 + sx];
            const unsigned char* got = &shot.rgb[(static_cast<std::size_t>(sy) * 320 + sx) * 3];
            ++checked;
            for (int k = 0; k < 3; ++k)
                if (got[k] != Expand(file[kMenuPalette + colour * 3 + k])) {
                    if (++wrong <= 5)
                        std::cout << "pixel (" << sx << ", " << sy << ") component " << k << ": " << int(got[k])
                                  << ", want " << Expand(file[kMenuPalette + colour * 3 + k]) << "\n";
                    break;
                }
        }
    std::cout << "checked " << checked << " pixels: " << wrong << " wrong\n";
    return wrong == 0 ? 0 : 1;
}

}  // namespace

int Same(const char* shotPath, const char* picturePath) {
    const Image shot = ReadShot(shotPath);
    const Image picture = ReadShot(picturePath);
    const Placement inShot(shot), inPicture(picture);
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int sy = 0; sy < 200; ++sy)
        for (int sx = 0; sx < 320; ++sx) {
            const unsigned char* a = inShot.At(shot, sx, sy);
            const unsigned char* b = inPicture.At(picture, sx, sy);
            if (std::abs(a[0] - b[0]) > 1 || std::abs(a[1] - b[1]) > 1 || std::abs(a[2] - b[2]) > 1) {
                if (differing++ == 0) firstX = sx, firstY = sy;
            }
        }
    if (differing == 0) {
        std::cout << "all 64000 picture pixels match\n";
        return 0;
    }
    std::cout << differing << " picture pixels differ, the first at (" << firstX << ", " << firstY << ")\n";
    return 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) return CloseWindow(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "menu") == 0) return CheckMenu(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "exact-menu") == 0) return CheckExactMenu(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "field") == 0) return CheckField(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "bat") == 0) return FindBat(argv[2], argv[3]);
    if (argc == 9 && std::strcmp(argv[1], "covered") == 0)
        return Covered(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]),
                       std::atoi(argv[8]));
    if (argc == 4 && std::strcmp(argv[1], "same") == 0) return Same(argv[2], argv[3]);
    if (argc == 8 && std::strcmp(argv[1], "differ") == 0)
        return Differ(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
    std::cerr << "usage: window_tool close WINDOW-ID | menu SHOT.ppm ZELKO.PIC | exact-menu SHOT.ppm ZELKO.PIC | field "
                 "SHOT.ppm ZELKO.PIC |"
                 " bat SHOT.ppm ZELKO.PIC | covered SHOT.ppm ZELKO.PIC N X0 Y0 X1 Y1 |"
                 " same SHOT.ppm PICTURE.ppm | differ A.ppm B.ppm X0 Y0 X1 Y1\n";
    return 2;
}
