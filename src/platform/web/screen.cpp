#include "platform/web/screen.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/picture/picture_changes.h"
#include "platform/picture/scaler.h"

namespace platform::web::screen {

namespace {

using platform::AreaList;
using platform::BuildColourTable;
using platform::ColourTable;
using platform::LetterboxRect;
using platform::PixelLayout;
using platform::Rect;
using platform::SharpScaler;
using platform::ShownPicture;

// ImageData keeps red, green, blue and alpha bytes in that order: a
// little-endian word holds red lowest.
constexpr PixelLayout kCanvasLayout{0, 8, 16, 0xFF000000u};
// What one more rectangle put on the canvas costs, in canvas pixels: a call
// into the page, and a piece of the canvas the browser draws again.
constexpr int kRequestPixels = 20000;

struct Versions {
    uint32_t vram = 0, dac = 0;
    bool operator==(const Versions&) const = default;
};

Versions Of(const Machine& m) { return {m.vramVersion, m.dacVersion}; }

struct Screen {
    bool running = false;
    bool graphics = false;
    int areaWidth = 0, areaHeight = 0;  // the page's screen, in device pixels
    Rect picture{};                     // the canvas inside it
    SharpScaler scaler;
    ColourTable colours{};
    std::vector<uint32_t> pixels;
    bool drawn = false;  // the canvas holds a whole picture
    Versions shownVersions;
    ShownPicture shownPicture;
    ShownFrame shown;
    // Pictures counted at retraces.
    Versions retraceVersions;
    bool retraceSeen = false;
    bool framePending = false;
    uint64_t made = 0, neverShown = 0, drawnCount = 0, animationFrames = 0;
    double drawMs = 0;  // time spent drawing, the page's putImageData included
};

Screen& S() {
    static Screen s;
    return s;
}

void Draw() {
    Screen& s = S();
    const Machine& m = TheMachine();
    // The page's screen in device pixels, so that one canvas pixel is one
    // pixel of the display.
    const int width = EM_ASM_INT({ return Module.page.areaWidth(); });
    const int height = EM_ASM_INT({ return Module.page.areaHeight(); });
    if (width != s.areaWidth || height != s.areaHeight) {
        s.areaWidth = width;
        s.areaHeight = height;
        s.picture = LetterboxRect(width, height);
        if (s.picture.w <= 0 || s.picture.h <= 0) return;
        s.scaler.Resize(s.picture.w, s.picture.h);
        s.pixels.assign(static_cast<std::size_t>(s.picture.w) * s.picture.h, 0);
        EM_ASM({ Module.page.place($0, $1, $2, $3); }, s.picture.x, s.picture.y, s.picture.w, s.picture.h);
        s.drawn = false;
    }
    if (s.picture.w <= 0 || s.picture.h <= 0) return;
    if (s.drawn && Of(m) == s.shownVersions) return;
    const bool whole = !s.drawn;
    const bool coloursChanged = whole || s.shownPicture.ColoursChanged(m);
    AreaList areas;
    int count = 1;
    areas[0] = {0, 0, kScreenWidth, kScreenHeight};
    if (!whole) {
        const int canvasPixelsPerSource = std::max(1, s.picture.w * s.picture.h / kScreenBytes);
        count = s.shownPicture.Changes(m, std::max(1, kRequestPixels / canvasPixelsPerSource), areas);
    }
    s.shownPicture.Take(m);
    if (coloursChanged) BuildColourTable(s.shownPicture.Dac(), kCanvasLayout, s.colours);
    for (int a = 0; a < count; ++a) {
        const Rect out = s.scaler.RenderArea(s.shownPicture.Vram(), s.colours, areas[a],
                                             reinterpret_cast<uint8_t*>(s.pixels.data()), s.picture.w * 4);
        if (out.w > 0 && out.h > 0)
            EM_ASM({ Module.page.draw(HEAPU8, $0, $1, $2, $3, $4, $5, $6); }, s.pixels.data(), s.picture.w, s.picture.h,
                   out.x, out.y, out.w, out.h);
    }
    s.drawn = true;
    s.shownVersions = Of(m);
    s.shown.vram = m.vram;
    s.shown.dac = m.dac;
    s.shown.width = s.picture.w;
    s.shown.height = s.picture.h;
    ++s.drawnCount;
}

EM_BOOL OnAnimationFrame(double, void*) {
    Screen& s = S();
    s.framePending = false;
    if (!s.running) return EM_FALSE;
    ++s.animationFrames;
    if (!s.graphics) return EM_FALSE;
    const double start = emscripten_get_now();
    Draw();
    s.drawMs += emscripten_get_now() - start;
    return EM_FALSE;
}

// One animation frame, when none is asked for yet: a page that asks for
// none while nothing changes costs the browser nothing.
void AskForFrame() {
    Screen& s = S();
    if (s.framePending || !s.running || !s.graphics) return;
    s.framePending = true;
    emscripten_request_animation_frame(OnAnimationFrame, nullptr);
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
    AskForFrame();
    return EM_FALSE;
}

}  // namespace

void Begin() {
    Screen& s = S();
    if (s.running) return;
    s.running = true;
    // Full screen on or off resizes the window too.
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnResize);
}

void Refresh(const Machine& machine) {
    const Screen& s = S();
    if (!s.drawn || Of(machine) != s.shownVersions) AskForFrame();
}

void End() {
    S().running = false;
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

void ShowGraphics(bool graphics) {
    Screen& s = S();
    if (graphics == s.graphics) return;
    s.graphics = graphics;
    s.drawn = false;
    EM_ASM({ Module.page.showPicture($0); }, graphics);
    AskForFrame();
}

void RetraceReached(const Machine& machine) {
    Screen& s = S();
    const Versions now = Of(machine);
    if (s.retraceSeen && now != s.retraceVersions) {
        // The picture made in the frame that just ended could be seen only
        // while the game waited for this retrace.
        ++s.made;
        if (!(s.drawn && s.shownVersions == now)) ++s.neverShown;
    }
    s.retraceSeen = true;
    s.retraceVersions = now;
}

std::string Figures(bool reset) {
    Screen& s = S();
    char json[240];
    std::snprintf(json, sizeof json,
                  "{\"pictures\":%llu,\"picturesNeverShown\":%llu,\"drawn\":%llu,\"animationFrames\":%llu,"
                  "\"drawMs\":%.1f}",
                  static_cast<unsigned long long>(s.made), static_cast<unsigned long long>(s.neverShown),
                  static_cast<unsigned long long>(s.drawnCount), static_cast<unsigned long long>(s.animationFrames),
                  s.drawMs);
    if (reset) {
        s.made = s.neverShown = s.drawnCount = s.animationFrames = 0;
        s.drawMs = 0;
    }
    return json;
}

const ShownFrame& Shown() { return S().shown; }

void Screenshot() {
    if (S().graphics) EM_ASM({ Module.page.screenshot(); });
}

void ToggleFullscreen() {
    EM_ASM({ Module.page.toggleFullscreen(); });
}

}  // namespace platform::web::screen
