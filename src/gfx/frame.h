// The three images (back buffer, backdrop, sprite sheet), their presentation
// on the screen and the four ways of drawing into them.
#pragma once

#include <cstdint>

inline constexpr int kRowBytes = 320;

// Allocates the back buffer, the backdrop and the sprite sheet, in that
// order; a failed allocation is run-time error 203.
void AllocateBuffers();
void ReleaseBuffers();

// Back buffer to video memory, one block; waits for nothing.
void Present();
// Waits for the start of the next vertical retrace.
void WaitRetrace();
// Backdrop to back buffer.
void CopyBackdrop();

// Opaque row copy: sheet rectangle (sx, sy, w, h) to (dx, dy) of dest,
// colour 0 included.
void CopySheetOpaque(uint8_t* dest, int sx, int sy, int w, int h, int dx, int dy);
// Transparent pixel copy: as above, but sheet pixels of colour 0 are skipped.
void CopySheetTransparent(uint8_t* dest, int sx, int sy, int w, int h, int dx, int dy);
// Run fill: n pixels of one colour from (x, y).
void FillRun(uint8_t* dest, int x, int y, int n, uint8_t colour);
// Single pixel write.
inline void PutPixel(uint8_t* dest, int x, int y, uint8_t colour) { dest[y * kRowBytes + x] = colour; }
