// Palette fades through the colour table, in 64 brightness levels.
#pragma once

#include <cstdint>

// Levels 0 up to 63 of gamePalette (which = 1) or menuPalette (any other
// value), 100 ms before each level.
void FadeIn(uint8_t which);
// Levels 63 down to 0.
void FadeOut(uint8_t which);
// All 256 colours black at once.
void SetBlackPalette();
