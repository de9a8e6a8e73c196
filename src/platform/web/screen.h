// The page's screen: the text screen (the console's lines) or the picture on
// a canvas, 4:3 and crisp at any size by the window's own rule (the shared
// scaler), letterboxed in the page or in full screen. The picture is drawn
// at the page's next animation frame after it changed, the newest one each
// time, and only what changed in it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace platform::web::screen {

// Starts drawing.
void Begin();
// The program ended: nothing more is drawn.
void End();

// At every wait: the picture is drawn at the next animation frame if it
// changed since it was drawn.
void Refresh(const Machine& machine);

// The page shows the picture (graphics mode) or the text screen.
void ShowGraphics(bool graphics);

// A retrace wait ended: the picture made since the last one is counted, and
// whether it was ever shown.
void RetraceReached(const Machine& machine);
// The picture figures, as JSON; `reset` starts them afresh.
std::string Figures(bool reset);

// The picture last drawn on the canvas, as the game made it.
struct ShownFrame {
    std::array<uint8_t, kScreenBytes> vram{};
    std::array<uint8_t, kDacBytes> dac{};
    int32_t width = 0, height = 0;  // the canvas, in its own pixels
};
const ShownFrame& Shown();

// F12: the picture as shown, saved as a PNG file.
void Screenshot();
// Alt+Enter and F11: full screen on or off.
void ToggleFullscreen();

}  // namespace platform::web::screen
