/*
 * Holds the picture memory and draws into it by byte offsets, one byte per pixel. A frame is built
 * in the back buffer, from a copy of the backdrop with sprites and runs on top, and Present sends
 * it to the screen. AllocateBuffers must come first, and the drawing routines do not clip their
 * coordinates.
 */
#include "gfx/frame.h"

#include <cstring>
#include <new>

#include "platform/platform.h"
#include "state/game_state.h"

namespace {
constexpr int kErrHeapOverflow = 203;

uint8_t* Allocate(size_t size, const void* where) {
    auto* p = new (std::nothrow) uint8_t[size];
    if (!p) platform::RuntimeError(kErrHeapOverflow, "not enough memory for the picture buffers", where);
    return p;
}
}  // namespace

void AllocateBuffers() {
    // Taken here so that an error points to the caller of AllocateBuffers, not to a line inside
    // it.
    const void* where = __builtin_return_address(0);
    gs.backBuffer = Allocate(kPictureBytes, where);
    gs.backdrop = Allocate(kPictureBytes, where);
    gs.spriteSheet = Allocate(kSheetBytes, where);
}

void ReleaseBuffers() {
    delete[] gs.backBuffer;
    delete[] gs.backdrop;
    delete[] gs.spriteSheet;
    // With null pointers a second release does nothing.
    gs.backBuffer = gs.backdrop = gs.spriteSheet = nullptr;
}

void Present() { platform::WriteVideoMemory(gs.backBuffer); }

void WaitRetrace() { platform::WaitRetrace(); }

void CopyBackdrop() { std::memcpy(gs.backBuffer, gs.backdrop, kPictureBytes); }

void CopySheetOpaque(uint8_t* dest, int sx, int sy, int w, int h, int dx, int dy) {
    for (int r = 0; r < h; ++r)
        std::memcpy(dest + (dy + r) * kRowBytes + dx, gs.spriteSheet + (sy + r) * kRowBytes + sx,
                    static_cast<size_t>(w));
}

void CopySheetTransparent(uint8_t* dest, int sx, int sy, int w, int h, int dx, int dy) {
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = gs.spriteSheet + (sy + r) * kRowBytes + sx;
        uint8_t* out = dest + (dy + r) * kRowBytes + dx;
        for (int c = 0; c < w; ++c)
            if (src[c] > 0) out[c] = src[c];
    }
}

// A run past the right edge continues on the next row: x = 318 with n = 4 also sets that row's
// pixels 0 and 1.
void FillRun(uint8_t* dest, int x, int y, int n, uint8_t colour) {
    std::memset(dest + y * kRowBytes + x, colour, static_cast<size_t>(n));
}
