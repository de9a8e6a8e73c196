#include "gfx/frame.h"
#include "gfx/palette.h"
#include "match/match.h"
#include "platform/platform.h"
#include "shell/game_state.h"

// Until rallies exist: the field faded in, and back to the menu on a key.
void StartRound() {
    CopyBackdrop();
    Present();
    FadeIn(kGamePalette);
}

void RunRally() {}

void EndRally() {
    gs.menuKey = platform::ReadKey();
    FadeOut(kGamePalette);
}

bool IsMatchDecided() { return true; }
