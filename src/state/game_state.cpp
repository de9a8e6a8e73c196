/*
 * Defines the shared game record and its reset.
 */
#include "state/game_state.h"

#include <cstring>

GameState gs;

void ResetGameState() {
    delete[] gs.backBuffer;
    delete[] gs.backdrop;
    delete[] gs.spriteSheet;
    // Must come last: it wipes the pointers freed above.
    std::memset(&gs, 0, sizeof gs);
}
