// Every match frame starts from the backdrop with the walls of the sides
// that have no bat; the score panel shows the players' scores.
#pragma once

// Back buffer := backdrop, then the shimmering walls (the right one first).
void DrawWalls();
// The scores of the players in play, and black boxes for the others. Draws
// over the panel without erasing it.
void DrawScores();
