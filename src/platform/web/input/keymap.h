// Browser key events as the keys the game knows (platform/input/key_rules.h
// turns those into keystrokes). Plain code without Emscripten, so it tests
// on its own.
#pragma once

#include <optional>
#include <string_view>

#include "platform/input/key_rules.h"

namespace platform::web {

struct KeyPress {
    Key key;
    Modifiers modifiers;
    bool operator==(const KeyPress&) const = default;
};

// The game's key for a browser key event, or nothing for keys the game never
// sees. `key` is the event's `key` (what the layout makes the key: letters,
// digits, Enter, ...), `code` its `code` (the key's place: keypad, arrows,
// function keys). The browser reports no lock states, so they are read from
// what the key typed: an upper-case letter without Shift means Caps Lock,
// a keypad key that types a digit means Num Lock.
std::optional<KeyPress> KeyOf(std::string_view key, std::string_view code, bool shift, bool alt);

}  // namespace platform::web
