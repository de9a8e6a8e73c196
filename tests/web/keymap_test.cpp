// Browser key events (the DOM's `key` and `code`) as the keystrokes the game
// reads: which keys come from the layout, which from their place, and the
// lock states the browser does not report but the typed key shows.
#include "platform/web/input/keymap.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::Keystroke;

std::optional<Keystroke> Ascii(uint8_t ascii, uint8_t scan) { return Keystroke{ascii, scan}; }
// An extended key has ascii 0 and is told by its scan code alone: Up and the keypad's 8 share scan
// 72 and differ only in ascii.
std::optional<Keystroke> Ext(uint8_t scan) { return Keystroke{0, scan}; }
constexpr std::nullopt_t kNone = std::nullopt;

// Chains the two steps a browser key goes through: KeyOf makes a key with modifiers from the DOM
// strings, and KeystrokeOf makes the game's keystroke from those. An empty result from either step
// comes out as nullopt, so a kNone case does not tell which step gave nothing. Alt is passed as
// not held.
std::optional<Keystroke> StrokeOf(const char* key, const char* code, bool shift) {
    const auto press = platform::web::KeyOf(key, code, shift, false);
    if (!press) return std::nullopt;
    return platform::KeystrokeOf(press->key, press->modifiers);
}

// A letter's scan code follows the typed character and not the place: "a" with code KeyQ still
// gives 30. In the Caps Lock cases the letter's case contradicts the shift flag, and the typed
// case must win. On the keypad, code Numpad8 gives scan 72 either way, and the key string decides
// whether ascii is '8' or 0.
TEST(WebKeymap, BrowserKeysAsKeystrokes) {
    struct Case {
        const char* name;
        const char* key;
        const char* code;
        bool shift;
        std::optional<Keystroke> want;
    } const cases[] = {
        {"a", "a", "KeyA", false, Ascii('a', 30)},
        {"Shift+a", "A", "KeyA", true, Ascii('A', 30)},
        {"Caps Lock a", "A", "KeyA", false, Ascii('A', 30)},
        {"Caps Lock Shift+a", "a", "KeyA", true, Ascii('a', 30)},
        {"a on a layout that puts it where Q is", "a", "KeyQ", false, Ascii('a', 30)},
        {"z on a layout that puts it where Y is", "z", "KeyY", false, Ascii('z', 44)},
        {"p", "p", "KeyP", false, Ascii('p', 25)},
        {"1", "1", "Digit1", false, Ascii('1', 2)},
        {"0", "0", "Digit0", false, Ascii('0', 11)},
        {"a digit key that types a sign is nothing", "&", "Digit1", false, kNone},
        {"Enter", "Enter", "Enter", false, Ascii(13, 28)},
        {"Esc", "Escape", "Escape", false, Ascii(27, 1)},
        {"Space", " ", "Space", false, Ascii(32, 57)},
        {"Backspace", "Backspace", "Backspace", false, Ascii(8, 14)},
        {"Tab", "Tab", "Tab", false, Ascii(9, 15)},
        {"Left", "ArrowLeft", "ArrowLeft", false, Ext(75)},
        {"Right", "ArrowRight", "ArrowRight", false, Ext(77)},
        {"Up", "ArrowUp", "ArrowUp", false, Ext(72)},
        {"Down", "ArrowDown", "ArrowDown", false, Ext(80)},
        {"Delete", "Delete", "Delete", false, Ext(83)},
        {"F1", "F1", "F1", false, Ext(59)},
        {"F10", "F10", "F10", false, Ext(68)},
        {"F11 is the page's", "F11", "F11", false, kNone},
        {"keypad 8 with Num Lock", "8", "Numpad8", false, Ascii('8', 72)},
        {"keypad 8 without Num Lock", "ArrowUp", "Numpad8", false, Ext(72)},
        {"keypad 5 without Num Lock", "Clear", "Numpad5", false, kNone},
        {"keypad . without Num Lock", "Delete", "NumpadDecimal", false, Ext(83)},
        {"keypad . with Num Lock", ".", "NumpadDecimal", false, kNone},
        {"keypad Enter", "Enter", "NumpadEnter", false, Ascii(13, 28)},
        {"Shift alone", "Shift", "ShiftLeft", true, kNone},
        {"a key without a name", "Unidentified", "", false, kNone},
    };
    for (const Case& c : cases) {
        const auto got = StrokeOf(c.key, c.code, c.shift);
        // Has to be an ASSERT: past it, got and want are both present or both empty, so testing
        // got alone makes it valid to read want. A mismatch ends the whole test, leaving later
        // cases unrun.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->ascii, c.want->ascii) << c.name;
            EXPECT_EQ(got->scan, c.want->scan) << c.name;
        }
    }
}

TEST(WebKeymap, AltEnterIsTheFullScreenToggle) {
    const auto enter = platform::web::KeyOf("Enter", "Enter", false, true);
    ASSERT_TRUE(enter);
    EXPECT_TRUE(platform::IsFullscreenToggle(enter->key, enter->modifiers));
    // The same key without Alt must not toggle, which shows that the modifier decides and not
    // Enter itself.
    const auto plain = platform::web::KeyOf("Enter", "Enter", false, false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(platform::IsFullscreenToggle(plain->key, plain->modifiers));
}

}  // namespace
