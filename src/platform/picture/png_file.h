// PNG output for the window host's screenshots (libpng).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform::sdl {

// Writes width x height RGB pixels (three bytes each, rows top to bottom) as
// an 8-bit PNG to an open file. Returns false with the reason in `error`.
bool WritePng(std::FILE* file, int width, int height, const uint8_t* rgb, std::string& error);

}  // namespace platform::sdl
