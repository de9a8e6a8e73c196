// The options screen: players, score limit, serve speed, and the hidden
// speed gain per bat hit.
#pragma once

// Draws the options panel over the menu picture and runs it until Esc or
// the way-back item; the new settings hold from the next match. Returns
// with the menu picture restored in the backdrop and the back buffer and
// the cursor on item 0.
void OptionsMenu();
