#include "shell/main_menu.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/resource.h"
#include "platform/platform.h"
#include "shell/game_state.h"

// Until the animated menu exists: the menu picture and one key. Esc or Q
// quits, any other key plays.
void MainMenu() {
    ReadPicture(0, gs.backdrop);
    SetBlackPalette();
    CopyBackdrop();
    Present();
    FadeIn(kMenuPalette);
    for (uint16_t& s : gs.score) s = 0;
    gs.cursor = 0;
    gs.cursorStep = 1;
    gs.cursorFrame = 0;
    while (platform::KeyPressed()) gs.lastKey = platform::ReadKey();
    gs.menuKey = platform::ReadKey();
    if (gs.menuKey >= 'a' && gs.menuKey <= 'z') gs.menuKey -= 32;
    gs.cursorFrame = (gs.menuKey == kKeyEsc || gs.menuKey == 'Q') ? kMenuQuit : kMenuPlay;
    FadeOut(kMenuPalette);
}
