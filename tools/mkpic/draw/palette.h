// The two palettes of ZELKO.PIC and the colour numbers the artwork is drawn in.
#pragma once

#include <array>
#include <cstdint>

namespace mkpic {

// 256 entries of red, green, blue, each a DAC intensity 0..63.
using Palette = std::array<uint8_t, 768>;

// Both palettes share one layout of ramps, so every picture and sprite is
// drawn in the same colour numbers whichever palette shows it. Entries the
// game itself draws or rewrites keep the numbers the game expects.
namespace pal {
inline constexpr int kGrey = 1;        // 1..15 cool grey to white; 9, 11, 12, 15 shade the ball
inline constexpr int kSteel = 16;      // 16..31 steel blue: frames, bevels, chrome
inline constexpr int kNavy = 32;       // 32..47 night blue: backgrounds
inline constexpr int kViolet = 48;     // 48..63 violet to pink
inline constexpr int kFire = 64;       // 64..79 dark red, orange, yellow, white
inline constexpr int kTrail = 80;      // 80..87 ball trail, newest to oldest
inline constexpr int kPulse = 88;      // 88..92 pulse in play; stored dim, doubled bright
inline constexpr int kHiWhite = 93;    // 93..95 highlight: whites
inline constexpr int kTeal = 96;       // 96..111 teal to pale cyan
inline constexpr int kGunmetal = 112;  // 112..117 dark metal of the score panel
inline constexpr int kHiGold = 118;    // 118..127 highlight: gold
inline constexpr int kRed = 128;       // 128..143 red (top bat)
inline constexpr int kWall = 144;      // 144..146 shimmering walls
inline constexpr int kGreen = 147;     // 147..159 green (left bat)
inline constexpr int kHiSteel = 160;   // 160..175 highlight: scoreboard steel
inline constexpr int kAmber = 176;     // 176..191 amber (bottom bat, panel digits)
inline constexpr int kBlue = 192;      // 192..207 blue (right bat)
inline constexpr int kHiViolet = 208;  // 208..223 highlight: scoreboard violet
inline constexpr int kPlayer = 224;    // 224..227 player colours, top, bottom, left, right
inline constexpr int kHiPlayer = 228;  // 228..235 highlight: light and dark hue of each player
inline constexpr int kIce = 236;       // 236..243 ice blue: the menu cursor gem
inline constexpr int kHidden = 244;    // 244..253 menu: black until the hidden key flashes one

// Pulse colours: which entry shows what.
inline constexpr uint8_t kPulseDeflector = 88;
inline constexpr uint8_t kPulseLamp = 89;
inline constexpr uint8_t kPulseCore = 90;
inline constexpr uint8_t kPulseTrack = 91;
inline constexpr uint8_t kPulseLed = 92;

inline constexpr int kHighlightRanges[5][2] = {{93, 95}, {118, 127}, {160, 175}, {208, 223}, {228, 235}};
}  // namespace pal

// Entry of ramp `first` (count entries) at level 0..count-1, clamped.
uint8_t RampAt(int first, int count, int level);

Palette BuildGamePalette();
Palette BuildMenuPalette();

}  // namespace mkpic
