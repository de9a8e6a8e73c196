#include "platform/sdl/picture/window.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/sdl/picture/x11.h"
#include "zelko_icon.h"

namespace platform::sdl {

namespace {
[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + SDL_GetError()); }

WindowPlacement gPlacement;

// The game's icon, drawn from its artwork when the program was built.
void SetIcon(SDL_Window* window) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> icon(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(kWindowIconRgb), kWindowIconSize, kWindowIconSize,
                                           24, kWindowIconSize * 3, SDL_PIXELFORMAT_RGB24),
        SDL_FreeSurface);
    if (icon) SDL_SetWindowIcon(window, icon.get());
}
}  // namespace

void Window::SetFirstPlacement(const WindowPlacement& placement) { gPlacement = placement; }

namespace {

// With no display named at all and no XDG_RUNTIME_DIR (no desktop session:
// a plain console, a remote shell), SDL still asks the Wayland library for
// its default display, and the library prints a complaint of its own about
// the variable on the error stream, before the game can say in its own line
// that there is no display. While SDL looks, an empty private folder stands
// in for the variable: no Wayland display is there either, and the library
// finds none without a word. (With a display named nothing is done: SDL
// then finds it without that complaint.)
class QuietDisplaySearch {
public:
    QuietDisplaySearch() {
        if (SDL_getenv("XDG_RUNTIME_DIR") || SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY")) return;
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "zelko-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) return;
        folder_ = pattern;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    ~QuietDisplaySearch() {
        if (folder_.empty()) return;
        unsetenv("XDG_RUNTIME_DIR");
        rmdir(folder_.c_str());
    }
    QuietDisplaySearch(const QuietDisplaySearch&) = delete;
    QuietDisplaySearch& operator=(const QuietDisplaySearch&) = delete;

private:
    std::string folder_;
};

}  // namespace

VideoSystem::VideoSystem() {
    // Ctrl+C in the terminal ends the program, it does not close the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The software framebuffer: on X11 that is shared memory, far cheaper than
    // a GL renderer without a GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Before SDL's own, which passes on to them what it does not handle.
    x11::InstallErrorHandlers();
    {
        QuietDisplaySearch quiet;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("cannot start the display");
    }
    // Without a display SDL falls back to drawing nowhere; a game nobody can
    // see is no use, unless someone asked for exactly that.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && SDL_strcmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        throw std::runtime_error("no display to open the window on (is DISPLAY set?)");
    }
    // Key presses are all the game reads; text and pointer events only cost.
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
}

VideoSystem::~VideoSystem() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

int FirstWindowScale(int usableWidth, int usableHeight) {
    // Leave room for a title bar above the picture.
    constexpr int kTitleRoom = 48;
    return std::max(1, std::min(usableWidth / 320, (usableHeight - kTitleRoom) / 240));
}

Window::Window() {
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    int scale = FirstWindowScale(usable.w, usable.h);
    const WindowSize size = gPlacement.size.value_or(WindowSize{320 * scale, 240 * scale});
    window_ = SDL_CreateWindow("ZELKO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) Fail("cannot open the window");
    SDL_SetWindowMinimumSize(window_, kSmallestWindow.width, kSmallestWindow.height);
    SDL_SetWindowMaximumSize(window_, kLargestWindow.width, kLargestWindow.height);
    x11::Watch(window_);
    SetIcon(window_);
    // As Alt+Enter does it, so that it works without a window manager too
    // and Alt+Enter then brings back the window at its size.
    if (gPlacement.fullscreen) ToggleFullscreen();
}

Rect Window::PictureArea() const {
    if (shared_ || surface_) return picture_;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return LetterboxRect(w, h);
}

Window::~Window() { SDL_DestroyWindow(window_); }

int Window::EventFd() {
    if (eventFd_ == -2) {
        eventFd_ = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
            eventFd_ = ConnectionNumber(info.info.x11.display);
#endif
    }
    return eventFd_;
}

bool Window::PrepareTarget() {
    if (!sharingRefused_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (!surfaceStale_ && shared_ && shared_->Width() == w && shared_->Height() == h) return true;
        shared_.reset();
        shared_ = SharedPicture::Create(window_, w, h);
        if (shared_) {
            Adopt(w, h, shared_->Layout());
            return true;
        }
        sharingRefused_ = true;
    }
    // SDL replaces the surface when the window's size changes.
    SDL_Surface* current = SDL_GetWindowSurface(window_);
    if (!current) return false;
    if (surfaceStale_ || current != surface_ || current->w != surfaceWidth_ || current->h != surfaceHeight_) {
        if (!TakeSurface()) return false;
        surfaceWidth_ = surface_->w;
        surfaceHeight_ = surface_->h;
    }
    return true;
}

void Window::Adopt(int width, int height, const PixelLayout& layout) {
    surfaceStale_ = false;
    shown_ = false;
    picture_ = LetterboxRect(width, height);
    scaler_.Resize(picture_.w, picture_.h);
    layout_ = layout;
    staging_.clear();
}

bool Window::TakeSurface() {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return false;
    const SDL_PixelFormat* format = surface_->format;
    if (format->BytesPerPixel == 4) {
        Adopt(surface_->w, surface_->h, {format->Rshift, format->Gshift, format->Bshift, format->Amask});
    } else {
        // Drawn as ARGB8888 first, then converted into the surface's format.
        Adopt(surface_->w, surface_->h, {16, 8, 0, 0xFF000000u});
        staging_.assign(static_cast<std::size_t>(picture_.w) * picture_.h, 0);
    }
    return true;
}

void Window::Present(const SDL_Rect* rects, int count, bool all) {
    // SDL waits for the display's answer, which brings events along.
    contacted_ = true;
    if (all)
        SDL_UpdateWindowSurface(window_);
    else
        SDL_UpdateWindowSurfaceRects(window_, rects, count);
}

void Window::DropSharing() {
    // SDL's surface shows the whole picture from the next frame on.
    shared_.reset();
    sharingRefused_ = true;
    shown_ = false;
}

bool Window::FindRecoloured(const Machine& machine, ColourSet& recoloured) const {
    bool any = false;
    for (int c = 0; c < 256; ++c) any |= recoloured[c] = std::memcmp(&shownDac_[c * 3], &machine.dac[c * 3], 3) != 0;
    return any;
}

int Window::ChangedTiles(const Machine& machine, const ColourSet* recoloured, TileMask& tiles) const {
    for (auto& row : tiles) row.fill(false);
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* now = machine.vram.data() + y * kScreenWidth;
        const uint8_t* shown = shownVram_.data() + y * kScreenWidth;
        // Most rows are as they were shown; one compare passes over them.
        if (!recoloured && std::memcmp(now, shown, kScreenWidth) == 0) continue;
        auto& band = tiles[y / kTile];
        for (int t = 0; t < kTileColumns; ++t) band[t] |= std::memcmp(now + t * kTile, shown + t * kTile, kTile) != 0;
        if (recoloured)
            for (int x = 0; x < kScreenWidth; ++x) band[x / kTile] |= (*recoloured)[now[x]];
    }
    int count = 0;
    for (const auto& row : tiles) count += static_cast<int>(std::count(row.begin(), row.end(), true));
    return count;
}

Rect Window::ChangedPart(const Machine& machine, const ColourSet* recoloured, const Rect& area) const {
    auto changed = [&](int x, int y) {
        const int at = y * kScreenWidth + x;
        return machine.vram[at] != shownVram_[at] || (recoloured && (*recoloured)[machine.vram[at]]);
    };
    int left = area.x + area.w, right = area.x - 1, top = area.y + area.h, bottom = area.y - 1;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x)
            if (changed(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) return area;
    return {left, top, right - left + 1, bottom - top + 1};
}

int Window::TileAreas(const TileMask& tiles, AreaList& areas) const {
    // What one more rectangle costs the display server and us (a request
    // handled on its own), in window pixels: measured under Xvfb, a few
    // microseconds, about as much as copying and scaling 6000 pixels.
    constexpr int kRequestPixels = 6000;
    const int windowPixelsPerSource = std::max(1, picture_.w * picture_.h / kScreenBytes);
    return MergeTileAreas(tiles, std::max(1, kRequestPixels / windowPixelsPerSource), areas);
}

void Window::Show(const Machine& machine) {
    if (!surfaceStale_ && shown_ && !exposed_ && machine.vramVersion == seenVramVersion_ &&
        machine.dacVersion == seenDacVersion_)
        return;
    if (!PrepareTarget()) return;
    seenVramVersion_ = machine.vramVersion;
    seenDacVersion_ = machine.dacVersion;

    // The shared picture keeps what was sent, not the window's picture: an
    // uncovered part is drawn anew.
    const bool whole = !shown_ || (exposed_ && shared_);
    const bool coloursChanged = whole || std::memcmp(shownDac_.data(), machine.dac.data(), kDacBytes) != 0;
    // A colour whose value changed repaints every pixel that shows it.
    ColourSet recoloured;
    const ColourSet* anyRecoloured =
        !whole && coloursChanged && FindRecoloured(machine, recoloured) ? &recoloured : nullptr;
    TileMask tiles;
    const int changed = whole ? 0 : ChangedTiles(machine, anyRecoloured, tiles);
    if (coloursChanged) {
        shownDac_ = machine.dac;
        BuildColourTable(shownDac_.data(), layout_, colours_);
    }
    AreaList areas;
    int areaCount = 1;
    areas[0] = {0, 0, kScreenWidth, kScreenHeight};
    if (!whole) {
        if (changed == 0) {
            if (exposed_) Present(nullptr, 0, true);
            exposed_ = false;
            return;
        }
        areaCount = TileAreas(tiles, areas);
        // Whole tiles are what is compared and merged; only the pixels that
        // changed in them are scaled and sent.
        for (int a = 0; a < areaCount; ++a) areas[a] = ChangedPart(machine, anyRecoloured, areas[a]);
    }
    shownVram_ = machine.vram;

    if (shared_) {
        if (!DrawShared(areas, areaCount, whole)) {
            DropSharing();
            return;
        }
    } else if (!DrawSurface(areas, areaCount, whole)) {
        return;
    }
    shown_ = true;
    exposed_ = false;
}

bool Window::DrawShared(const AreaList& areas, int count, bool whole) {
    std::array<Rect, kMaxAreas> out;
    int64_t pixels = 0;
    for (int a = 0; a < count; ++a) {
        out[a] = scaler_.OutputArea(areas[a]);
        pixels += int64_t{out[a].w} * out[a].h;
    }
    const int width = shared_->Width(), height = shared_->Height();
    if (whole || pixels > int64_t{width} * height) {
        uint8_t* window = shared_->Place({0, 0, width, height});
        if (!window) return false;
        const int pitch = width * 4;
        for (int y = 0; y < height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(window + static_cast<std::ptrdiff_t>(y) * pitch), width,
                        layout_.alphaMask);
        scaler_.RenderArea(shownVram_.data(), colours_, {0, 0, kScreenWidth, kScreenHeight},
                           window + picture_.y * pitch + picture_.x * 4, pitch);
        return shared_->Send();
    }
    for (int a = 0; a < count; ++a) {
        if (out[a].w <= 0 || out[a].h <= 0) continue;
        uint8_t* piece = shared_->Place({picture_.x + out[a].x, picture_.y + out[a].y, out[a].w, out[a].h});
        if (!piece) return false;
        scaler_.DrawArea(shownVram_.data(), colours_, areas[a], piece, out[a].w * 4);
    }
    return shared_->Send();
}

bool Window::DrawSurface(const AreaList& areas, int count, bool whole) {
    if (whole) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    const bool locked = SDL_MUSTLOCK(surface_);
    if (locked && SDL_LockSurface(surface_) != 0) return false;
    const int pitch = surface_->pitch;
    const int bytes = surface_->format->BytesPerPixel;
    uint8_t* origin = static_cast<uint8_t*>(surface_->pixels) + picture_.y * pitch + picture_.x * bytes;
    std::array<SDL_Rect, kMaxAreas> sent;
    int sentCount = 0;
    for (int a = 0; a < count; ++a) {
        Rect out;
        if (staging_.empty()) {
            out = scaler_.RenderArea(shownVram_.data(), colours_, areas[a], origin, pitch);
        } else {
            const int stagingPitch = picture_.w * 4;
            auto* staging = reinterpret_cast<uint8_t*>(staging_.data());
            out = scaler_.RenderArea(shownVram_.data(), colours_, areas[a], staging, stagingPitch);
            if (out.w > 0 && out.h > 0)
                SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_ARGB8888, staging + out.y * stagingPitch + out.x * 4,
                                  stagingPitch, surface_->format->format, origin + out.y * pitch + out.x * bytes,
                                  pitch);
        }
        if (out.w > 0 && out.h > 0) sent[sentCount++] = {picture_.x + out.x, picture_.y + out.y, out.w, out.h};
    }
    if (locked) SDL_UnlockSurface(surface_);
    if (whole || exposed_ || sentCount > 0) Present(sent.data(), sentCount, whole || exposed_);
    return true;
}

void Window::SetTitle(const std::string& title) {
    if (title.empty() || title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title_.c_str());
    contacted_ = true;
}

void Window::ToggleFullscreen() {
    if (ownFullscreen_) {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        ownFullscreen_ = false;
    } else if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window_, 0);
    } else if (x11::WindowManagerDoesFullscreen(window_)) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // No window manager to ask (a bare X server), and SDL would only lay
        // the picture out for the whole screen: the window itself covers the
        // display, and goes back to where it was.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) return;
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        ownFullscreen_ = true;
    }
    surfaceStale_ = true;
}

bool Window::Gone() const { return x11::WindowGone(window_); }

}  // namespace platform::sdl
