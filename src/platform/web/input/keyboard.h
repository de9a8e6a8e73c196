// The page's keyboard: key presses on the page's screen go to the keyboard
// buffer by the shared key rules; F12, Alt+Enter and F11 are the page's own.
// Every key the game knows is kept from the browser (no scrolling, no
// leaving the page on Backspace, no focus moving on Tab); keys held with
// Ctrl or the system key stay the browser's.
#pragma once

namespace platform::web::keyboard {

void Begin();
void End();

}  // namespace platform::web::keyboard
