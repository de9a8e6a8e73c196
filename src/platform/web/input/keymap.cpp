#include "platform/web/input/keymap.h"

#include <array>

namespace platform::web {

namespace {

Key After(Key first, int offset) { return static_cast<Key>(static_cast<int>(first) + offset); }

struct Named {
    std::string_view name;
    Key key;
};

// Keys named by their place on the keyboard.
constexpr std::array<Named, 13> kPlaces = {{
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"NumpadEnter", Key::KeypadEnter},
    {"NumpadDecimal", Key::KeypadPeriod},
    {"NumpadComma", Key::KeypadPeriod},
}};

// Keys named by what the layout makes them, besides letters and digits.
constexpr std::array<Named, 5> kTyped = {{
    {"Enter", Key::Enter},
    {"Escape", Key::Escape},
    {" ", Key::Space},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
}};

// "1" to "10" after an "F": the function key's number, or 0.
int FunctionNumber(std::string_view code) {
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
    int n = 0;
    for (char c : code.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 10 ? n : 0;
}

}  // namespace

std::optional<KeyPress> KeyOf(std::string_view key, std::string_view code, bool shift, bool alt) {
    Modifiers modifiers{.shift = shift, .capsLock = false, .numLock = false, .alt = alt};
    // The places first: a layout may give a keypad or arrow key a character of its own.
    if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '0' && code[6] <= '9') {
        modifiers.numLock = key.size() == 1 && key[0] >= '0' && key[0] <= '9';
        return KeyPress{After(Key::Keypad0, code[6] - '0'), modifiers};
    }
    if (const int f = FunctionNumber(code)) return KeyPress{After(Key::F1, f - 1), modifiers};
    for (const Named& place : kPlaces) {
        if (code != place.name) continue;
        if (place.key == Key::KeypadPeriod) modifiers.numLock = key != "Delete";
        return KeyPress{place.key, modifiers};
    }
    if (key.size() == 1) {
        const char c = key[0];
        const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
        if (lower || upper) {
            // Caps Lock is whatever makes Shift give the case typed.
            modifiers.capsLock = shift != upper;
            return KeyPress{After(Key::A, lower ? c - 'a' : c - 'A'), modifiers};
        }
        if (c >= '0' && c <= '9') return KeyPress{After(Key::Digit0, c - '0'), modifiers};
    }
    for (const Named& typed : kTyped)
        if (key == typed.name) return KeyPress{typed.key, modifiers};
    return std::nullopt;
}

}  // namespace platform::web
