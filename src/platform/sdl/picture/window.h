// The game's window: video memory shown through the colour table, scaled
// sharp-bilinear into the letterboxed 4:3 picture, drawn into memory shared
// with the display (or else SDL's window surface). Only what changed is sent.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/picture/picture_changes.h"
#include "platform/picture/scaler.h"
#include "platform/picture/tile_areas.h"
#include "platform/sdl/command_line.h"
#include "platform/sdl/picture/shared_picture.h"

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
    // The descriptor of the connection to the display that the window's
    // events come through (X11), or -1 where SDL does not give one.
    int EventFd();
    // Where the picture is in the window, without the black bars.
    Rect PictureArea() const;
    // Sends the picture if video memory, the colour table or the window's
    // size changed since it was last shown; otherwise sends nothing.
    void Show(const Machine& machine);
    // Whether the window talked to the display over SDL's connection
    // (opened, sent a picture through SDL, set its title) since the last
    // call: a reply waited for may have brought events along, which then sit
    // in SDL's and Xlib's queues, no longer on the connection.
    bool ContactedDisplay() { return std::exchange(contacted_, false); }
    // The window's size changed: the next Show redraws all of it.
    void Resized() { surfaceStale_ = true; }
    // Uncovered parts are sent again from the surface as it is.
    void Exposed() { exposed_ = true; }
    void ToggleFullscreen();
    // Sets the title bar's text; the display hears only of a change.
    void SetTitle(const std::string& title);
    // True when the window was destroyed from outside (asks the display).
    bool Gone() const;

private:
    // Where the picture is drawn: memory shared with the X server where it
    // can be, else SDL's window surface; false when there is none yet.
    bool PrepareTarget();
    bool TakeSurface();
    void Adopt(int width, int height, const PixelLayout& layout);
    // Draws the areas of video memory that changed (or all of it) and sends
    // them: into memory shared with the display, or into SDL's surface.
    // False when the shared picture was lost on the way, or the surface could
    // not be drawn.
    bool DrawShared(const AreaList& areas, int count, bool whole);
    bool DrawSurface(const AreaList& areas, int count, bool whole);
    // Sends what was drawn on SDL's surface: these rectangles, or all of it.
    void Present(const SDL_Rect* rects, int count, bool all);
    // From now on the picture goes through SDL's surface.
    void DropSharing();
    // What a rectangle sent on its own costs, in source pixels at the
    // picture's size (MergeTileAreas).
    int RequestCost() const;

    SDL_Window* window_ = nullptr;
    std::string title_ = "ZELKO";
    int eventFd_ = -2;  // -2: not looked up yet
    bool contacted_ = true;
    // Full screen done by the window itself, where no window manager does it.
    bool ownFullscreen_ = false;
    SDL_Rect windowed_{};
    std::unique_ptr<SharedPicture> shared_;
    bool sharingRefused_ = false;  // the display cannot share memory with us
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
    ShownPicture shownPicture_;
    uint32_t seenVramVersion_ = 0, seenDacVersion_ = 0;
};

}  // namespace platform::sdl
