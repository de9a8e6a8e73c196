// Drawing the bonus target and its burst into the back buffer.
#pragma once

void DrawBonus();
void DrawBonusBurst();
