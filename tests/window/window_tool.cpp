// Helper of the window tests.
//   window_tool close WINDOW-ID
//       asks the window to close the way a window manager does (WM_DELETE_WINDOW).
//   window_tool menu SHOT.ppm ZELKO.PIC
//       checks that a screenshot of the whole window shows picture 0 of the
//       resource file through the menu palette, at the letterboxed 4:3 place,
//       with black bars around it. The menu's animated cursor is left out.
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
    if (w * 3 > h * 4) w = h * 4 / 3; else h = w * 3 / 4;
    double x0 = (shot.width - w) / 2, y0 = (shot.height - h) / 2;
    std::cout << "window " << shot.width << "x" << shot.height << ", picture " << w << "x" << h << " at ("
              << x0 << ", " << y0 << ")\n";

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
                        std::cout << "pixel (" << sx << ", " << sy << ") at (" << px << ", " << py
                                  << ") component " << k << ": " << int(got[k]) << ", want " << want << "\n";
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) return CloseWindow(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "menu") == 0) return CheckMenu(argv[2], argv[3]);
    std::cerr << "usage: window_tool close WINDOW-ID | window_tool menu SHOT.ppm ZELKO.PIC\n";
    return 2;
}
