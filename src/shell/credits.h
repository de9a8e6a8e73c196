// The credits picture, shown from the main menu until a key is pressed.
#pragma once

// Fades the menu out, shows picture 2, waits for a key, and fades back to
// the menu picture (left in the back buffer without cursor sprites).
void ShowCredits();
