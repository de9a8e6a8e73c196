#include "shell/main_menu.h"

#include "gfx/frame.h"
#include "gfx/palette.h"
#include "gfx/resource.h"
#include "platform/platform.h"
#include "shell/credits.h"
#include "shell/menu_cursor.h"
#include "shell/options_menu.h"
#include "state/game_state.h"

namespace {

// Items: 0 play, 1 options, 2 credits, 3 quit; the cursor rows are 16 apart.
constexpr uint8_t kItemPlay = 0;
constexpr uint8_t kItemOptions = 1;
constexpr uint8_t kItemCredits = 2;
constexpr uint8_t kItemQuit = 3;
constexpr int kCursorTop = 104;
constexpr int kCursorPitch = 16;
constexpr uint8_t kNoKey = 255;

// One key per pass; only the first rule that matches acts.
void HandleMenuKey() {
    gs.menuKey = platform::ReadKey();
    if (gs.menuKey >= 'a' && gs.menuKey <= 'z') gs.menuKey = static_cast<uint8_t>(gs.menuKey - ('a' - 'A'));
    const bool choose = gs.menuKey == kKeyEnter || gs.menuKey == kKeySpace;

    if (gs.menuKey == 'O' || (choose && gs.cursor == kItemOptions)) {
        OptionsMenu();
    } else if (gs.menuKey == 'C' || (choose && gs.cursor == kItemCredits)) {
        ShowCredits();
    } else if (gs.menuKey == 0) {
        // An extended key: its scan code follows, and must not be taken for
        // a letter (Down is 80, like "P").
        gs.menuKey = kNoKey;
        gs.lastKey = platform::ReadKey();
        if (gs.lastKey == kScanDown && gs.cursor < kItemQuit)
            ++gs.cursor;
        else if (gs.lastKey == kScanUp && gs.cursor > kItemPlay)
            --gs.cursor;
    } else if (gs.menuKey == kKeyEsc || gs.menuKey == 'Q') {
        gs.cursorFrame = kMenuQuit;
    } else if (gs.menuKey == 'P') {
        gs.cursorFrame = kMenuPlay;
    } else if (choose && gs.cursor == kItemQuit) {
        gs.cursorFrame = kMenuQuit;
    } else if (choose && gs.cursor == kItemPlay) {
        gs.cursorFrame = kMenuPlay;
    }
}

}  // namespace

void MainMenu() {
    ReadPicture(0, gs.backdrop);
    SetBlackPalette();
    CopyBackdrop();
    Present();
    FadeIn(kMenuPalette);
    for (uint16_t& s : gs.score) s = 0;
    gs.cursor = kItemPlay;
    gs.cursorStep = 1;
    gs.cursorFrame = 0;
    // Whatever was typed while the menu faded in is thrown away.
    while (platform::KeyPressed()) gs.lastKey = platform::ReadKey();
    gs.menuKey = kNoKey;

    // cursorFrame doubles as the result: 9 or 10 ends the loop.
    while (gs.cursorFrame <= 8) {
        CopyBackdrop();
        DrawCursorPair(kCursorTop + kCursorPitch * gs.cursor);
        // One pass per retrace keeps the animation at the same pace on every machine.
        WaitRetrace();
        Present();
        AdvanceCursor();
        if (platform::KeyPressed()) HandleMenuKey();
    }
    FadeOut(kMenuPalette);
}
