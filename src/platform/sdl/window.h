// The game's window: video memory shown through the colour table, scaled
// sharp-bilinear into the letterboxed 4:3 picture, written straight into the
// window's own surface. Only what changed is sent to the display.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine.h"
#include "platform/sdl/command_line.h"
#include "platform/sdl/scaler.h"

namespace platform::sdl {

// SDL's video subsystem, up for as long as this lives.
class VideoSystem {
public:
    VideoSystem();
    ~VideoSystem();
    VideoSystem(const VideoSystem&) = delete;
    VideoSystem& operator=(const VideoSystem&) = delete;
};

// The largest multiple of 320 x 240 that fits comfortably in this area.
int FirstWindowScale(int usableWidth, int usableHeight);

// How the window opens, as asked on the command line.
struct WindowPlacement {
    std::optional<WindowSize> size;  // the host's choice when empty
    bool fullscreen = false;
};

class Window {
public:
    // Set once before the game starts; every window opens this way.
    static void SetFirstPlacement(const WindowPlacement& placement);

    Window();  // opens the window "ZELKO"; needs the video subsystem
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    uint32_t Id() const { return SDL_GetWindowID(window_); }
    // Where the picture is in the window, without the black bars.
    Rect PictureArea() const;
    // Sends the picture if video memory, the colour table or the window's
    // size changed since it was last shown; otherwise sends nothing.
    void Show(const Machine& machine);
    // The window's size changed: the next Show redraws all of it.
    void Resized() { surfaceStale_ = true; }
    // Uncovered parts are sent again from the surface as it is.
    void Exposed() { exposed_ = true; }
    void ToggleFullscreen();
    // True when the window was destroyed from outside (asks the display).
    bool Gone() const;

private:
    // The picture is compared in tiles of 8 x 8 source pixels; what changed
    // is sent as a few rectangles of whole tiles.
    static constexpr int kTile = 8;
    static constexpr int kTileColumns = kScreenWidth / kTile, kTileRows = kScreenHeight / kTile;
    static constexpr int kMaxAreas = 32;
    using TileMask = std::array<std::array<bool, kTileColumns>, kTileRows>;

    bool TakeSurface();
    // Tiles whose pixels differ from what is shown, or use a colour whose
    // value changed; the number of them.
    int ChangedTiles(const Machine& machine, bool coloursChanged, TileMask& tiles) const;
    // The changed tiles as source rectangles; the count, or 0 if there are
    // too many and the whole picture is cheaper.
    static int TileAreas(const TileMask& tiles, std::array<Rect, kMaxAreas>& areas);

    SDL_Window* window_ = nullptr;
    // Full screen done by the window itself, where no window manager does it.
    bool ownFullscreen_ = false;
    SDL_Rect windowed_{};
    SDL_Surface* surface_ = nullptr;
    bool surfaceStale_ = true;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    bool shown_ = false;  // the surface holds a whole picture
    bool exposed_ = false;
    Rect picture_{};
    SharpScaler scaler_;
    PixelLayout layout_{};
    std::vector<uint32_t> staging_;  // only for surfaces that are not 32-bit

    ColourTable colours_{};
    std::array<uint8_t, kDacBytes> shownDac_{};
    std::array<uint8_t, kScreenBytes> shownVram_{};
    uint32_t seenVramVersion_ = 0, seenDacVersion_ = 0;
};

}  // namespace platform::sdl
