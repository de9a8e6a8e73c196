// Window key events to BIOS keystrokes (ASCII code, scan code).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace platform::sdl {

// The keyboard's scan code for a key that has an ASCII code (letters either
// case, digits, Enter, Esc, Space, Backspace, Tab); 0 for anything else.
uint8_t ScanCodeOfAscii(uint8_t ascii);

// Scan codes of the keys that reach the game as extended keys (ASCII 0).
enum ExtendedScan : uint8_t {
    kScanF1 = 59,  // F1..F10 are 59..68
    kScanHome = 71,
    kScanUp = 72,
    kScanPageUp = 73,
    kScanLeft = 75,
    kScanRight = 77,
    kScanEnd = 79,
    kScanDown = 80,
    kScanPageDown = 81,
    kScanInsert = 82,
    kScanDelete = 83,
};

// The keystroke a key press (or repeat) puts in the buffer, or nothing for
// keys the game never sees. `key` follows the keyboard layout (letters,
// digits, Enter, ...); `scancode` names the physical key (keypad, arrows,
// function keys); `mod` gives Shift, Caps Lock and Num Lock.
std::optional<Keystroke> TranslateKey(SDL_Keycode key, SDL_Scancode scancode, uint16_t mod);

// Alt+Enter: the host keeps it to toggle full screen.
bool IsFullscreenToggle(SDL_Keycode key, uint16_t mod);

}  // namespace platform::sdl
