// The window's picture in memory shared with the X server, sent over a
// connection of the picture's own without waiting for the server's answer:
// SDL's own window surface waits for a round trip after every update, which
// costs the game and the server more than the picture itself.
// The memory is a ring of pieces, not an image of the window: each changed
// rectangle is drawn packed, its rows one after another, and the server
// copies it from there. A rectangle a few pixels wide but hundreds of rows
// tall then fills a few pages instead of one page per row, for us and for
// the server alike. Space in the ring is used again only once the server
// has said it is done with what was sent from it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/picture/scaler.h"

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

    int Width() const { return width_; }
    int Height() const { return height_; }
    const PixelLayout& Layout() const { return layout_; }

    // Room for one rectangle of the window, to be drawn at the returned
    // address with its rows rect.w * 4 bytes apart, and sent with the
    // frame's other rectangles by Send. A frame's rectangles together hold
    // at most as many pixels as the window. Null when the display no longer
    // takes the picture: it is then of no further use.
    uint8_t* Place(const SDL_Rect& rect);
    // Sends the frame's rectangles to the window, and does not wait for an
    // answer. False when the display no longer takes them.
    bool Send();

private:
    struct Parts;
    explicit SharedPicture(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
    int width_ = 0, height_ = 0;
    PixelLayout layout_{};
};

}  // namespace platform::sdl
