// Window key events as the keys the game knows (platform/input/key_rules.h
// turns those into keystrokes).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/input/key_rules.h"

namespace platform::sdl {

// The game's key for a window key, or nothing for keys the game never sees.
// `key` follows the keyboard layout (letters, digits, Enter, ...);
// `scancode` names the physical key (keypad, arrows, function keys).
std::optional<Key> KeyOf(SDL_Keycode key, SDL_Scancode scancode);

// Shift, Caps Lock, Num Lock and Alt from SDL's modifier state.
Modifiers ModifiersOf(uint16_t mod);

}  // namespace platform::sdl
