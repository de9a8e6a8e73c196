// The main menu: the hub between start-up, matches and the quit.
#pragma once

// Shows the menu until the player chooses; leaves 9 (play) or 10 (quit) in
// cursorFrame and returns with the screen faded to black.
void MainMenu();
