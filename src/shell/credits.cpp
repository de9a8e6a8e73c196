#include "shell/credits.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/resource.h"
#include "platform/platform.h"
#include "state/game_state.h"

void ShowCredits() {
    FadeOut(kMenuPalette);
    // Straight into the back buffer: the backdrop keeps the menu picture.
    ReadPicture(2, gs.backBuffer);
    Present();
    FadeIn(kMenuPalette);
    gs.lastKey = platform::ReadKey();
    // Takes the scan code of an extended key too, so that an arrow that
    // closes the screen does not also move the menu cursor.
    if (platform::KeyPressed()) gs.lastKey = platform::ReadKey();
    FadeOut(kMenuPalette);
    CopyBackdrop();
    Present();
    FadeIn(kMenuPalette);
}
