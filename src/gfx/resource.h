// ZELKO.PIC: raw pictures, the sprite sheet and both palettes at fixed
// offsets. The file is opened, read and closed around each block; any
// failure ends the program with the run-time error report.
#pragma once

#include <cstdint>

inline constexpr const char* kResourceName = "ZELKO.PIC";
inline constexpr long kPictureOffset[3] = {0, 64000, 128000};
inline constexpr long kSheetOffset = 192000;
inline constexpr long kResourceSize = 253056;

// Picture 0 (menu), 1 (field) or 2 (credits), 64000 bytes into dest.
void ReadPicture(int picture, uint8_t* dest);
// Sprite sheet, game palette and menu palette in one open.
void ReadStartupResources();
