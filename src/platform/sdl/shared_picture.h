// The window's picture in memory shared with the X server. The window draws
// into it in place and sends the changed rectangles with one write a frame,
// over a connection of the picture's own, without waiting for the server's
// answer: SDL's own window surface waits for a round trip after every
// update, which costs the game and the server more than the picture itself.
// Requests are handled in order, so a part drawn again before the server
// copied it is simply sent again with the next frame; what the window shows
// at rest is always the latest picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>

#include "platform/sdl/scaler.h"

namespace platform::sdl {

class SharedPicture {
public:
    // A picture of the given size for the window, or null where the display
    // cannot share memory with us (not X11, a remote server, an unusual
    // visual): the window then uses SDL's surface.
    static std::unique_ptr<SharedPicture> Create(SDL_Window* window, int width, int height);
    ~SharedPicture();
    SharedPicture(const SharedPicture&) = delete;
    SharedPicture& operator=(const SharedPicture&) = delete;

    uint8_t* Pixels() const { return pixels_; }
    int Pitch() const { return pitch_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const PixelLayout& Layout() const { return layout_; }

    // Sends these rectangles of the picture to the window, and does not wait
    // for an answer. False when the display no longer takes them: the
    // picture is then of no further use.
    bool Send(std::span<const SDL_Rect> rects);

private:
    struct Parts;
    explicit SharedPicture(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
    uint8_t* pixels_ = nullptr;
    int pitch_ = 0, width_ = 0, height_ = 0;
    PixelLayout layout_{};
};

}  // namespace platform::sdl
