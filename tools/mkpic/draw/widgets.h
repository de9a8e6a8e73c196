// Pieces of interface art shared by the pictures and the sprite sheet, so that
// the menu, the panel, the scoreboard and the card look like one game.
#pragma once

#include <cstdint>
#include <string_view>

#include "draw/canvas.h"

namespace mkpic {

// A sunken box: dark top-left edge, light bottom-right edge, flat inside.
void Well(Canvas& c, int x, int y, int w, int h, uint8_t fill);
void Well(Canvas& c, int x, int y, int w, int h, uint8_t fill, uint8_t shade, uint8_t light);
// A raised metal frame two pixels deep around a flat face.
void RaisedPanel(Canvas& c, int x, int y, int w, int h, uint8_t face);
// A 7 x 7 tab in player p's colour with an arrow pointing to the bat's side;
// `highlight` draws its edges in the player's highlight hues instead of the bat ramp.
void PlayerChip(Canvas& c, int x, int y, int p, bool highlight = false);
// A keyboard key with its legend; returns its width. Keys are 11 rows tall.
inline constexpr int kKeycapHeight = 11;
int KeycapWidth(std::string_view legend);
int Keycap(Canvas& c, int x, int y, std::string_view legend);
// A small cross-shaped glint.
void Sparkle(Canvas& c, int x, int y, int arm, uint8_t core, uint8_t glow);
// A round rivet head on a metal plate.
void Rivet(Canvas& c, int x, int y);

// Colour of player p's bat ramp at level 0 (dark) .. 7 (bright).
uint8_t PlayerShade(int p, int level);

}  // namespace mkpic
