// Keys the game knows, with their modifiers, as the keystrokes the game
// reads: the rules every host shares.
#include "platform/input/key_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::Key;
using platform::Keystroke;
using platform::Modifiers;

// Wrapped in an optional so that a row's expectation has the same shape as what KeystrokeOf
// returns. The scan code goes with the physical key and the ascii with the character: a and
// Shift+a are both scan 30, but 'a' and 'A'.
std::optional<Keystroke> Ascii(uint8_t ascii, uint8_t scan) { return Keystroke{ascii, scan}; }
// An ascii of 0 marks an extended key, which its scan code alone identifies: Up is {0, 72}. Keypad
// 8 without Num Lock must give the same pair, so a reader cannot tell the two apart.
std::optional<Keystroke> Ext(uint8_t scan) { return Keystroke{0, scan}; }
// No keystroke at all, which is different from an extended one: Ext still holds a value, with
// ascii 0.
constexpr std::nullopt_t kNone = std::nullopt;

// Designated initializers must follow the order in which Modifiers declares its members, here and
// in the rows that combine several.
constexpr Modifiers kPlain{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCaps{.capsLock = true};
constexpr Modifiers kNum{.numLock = true};
constexpr Modifiers kAlt{.alt = true};

// Shift and Caps Lock cancel out on letters, so both together give 'a' again, while Shift leaves
// digits alone: Shift+2 stays '2' with scan 3. On the keypad Num Lock alone picks the meaning, and
// the scan code stays put: keypad 7 is {'7', 71} with it and {0, 71} without.
TEST(KeyRules, KeystrokeOfEveryKeyTheGameKnows) {
    struct Case {
        const char* name;
        Key key;
        Modifiers modifiers;
        // kNone here means the key must give nothing under these modifiers, as keypad 5 does
        // without Num Lock.
        std::optional<Keystroke> want;
    } const cases[] = {
        {"a", Key::A, kPlain, Ascii('a', 30)},
        {"Shift+a", Key::A, kShift, Ascii('A', 30)},
        {"Caps Lock a", Key::A, kCaps, Ascii('A', 30)},
        {"Caps Lock Shift+a", Key::A, {.shift = true, .capsLock = true}, Ascii('a', 30)},
        {"Alt+a is still a", Key::A, kAlt, Ascii('a', 30)},
        {"q", Key::Q, kPlain, Ascii('q', 16)},
        {"p", Key::P, kPlain, Ascii('p', 25)},
        {"l", Key::L, kPlain, Ascii('l', 38)},
        {"Shift+z", Key::Z, kShift, Ascii('Z', 44)},
        {"m", Key::M, kPlain, Ascii('m', 50)},
        {"1", Key::Digit1, kPlain, Ascii('1', 2)},
        {"9", Key::Digit9, kPlain, Ascii('9', 10)},
        {"0", Key::Digit0, kPlain, Ascii('0', 11)},
        {"Shift+2 is still 2", Key::Digit2, kShift, Ascii('2', 3)},
        {"Enter", Key::Enter, kPlain, Ascii(13, 28)},
        {"keypad Enter", Key::KeypadEnter, kPlain, Ascii(13, 28)},
        {"Esc", Key::Escape, kPlain, Ascii(27, 1)},
        {"Space", Key::Space, kPlain, Ascii(32, 57)},
        {"Backspace", Key::Backspace, kPlain, Ascii(8, 14)},
        {"Tab", Key::Tab, kPlain, Ascii(9, 15)},
        {"Up", Key::Up, kPlain, Ext(72)},
        {"Down", Key::Down, kPlain, Ext(80)},
        {"Left", Key::Left, kPlain, Ext(75)},
        {"Right", Key::Right, kPlain, Ext(77)},
        {"Shift+Left", Key::Left, kShift, Ext(75)},
        {"Up with Num Lock", Key::Up, kNum, Ext(72)},
        {"Home", Key::Home, kPlain, Ext(71)},
        {"End", Key::End, kPlain, Ext(79)},
        {"PgUp", Key::PageUp, kPlain, Ext(73)},
        {"PgDn", Key::PageDown, kPlain, Ext(81)},
        {"Ins", Key::Insert, kPlain, Ext(82)},
        {"Del", Key::Delete, kPlain, Ext(83)},
        {"F1", Key::F1, kPlain, Ext(59)},
        {"F5", Key::F5, kPlain, Ext(63)},
        {"F10", Key::F10, kPlain, Ext(68)},
        // The keypad: digits with Num Lock on, the movement keys with it off.
        {"keypad 7, Num Lock", Key::Keypad7, kNum, Ascii('7', 71)},
        {"keypad 0, Num Lock", Key::Keypad0, kNum, Ascii('0', 82)},
        {"keypad 5, Num Lock", Key::Keypad5, kNum, Ascii('5', 76)},
        {"keypad 9, Num Lock", Key::Keypad9, kNum, Ascii('9', 73)},
        {"keypad 8 is Up", Key::Keypad8, kPlain, Ext(72)},
        {"keypad 2 is Down", Key::Keypad2, kPlain, Ext(80)},
        {"keypad 4 is Left", Key::Keypad4, kPlain, Ext(75)},
        {"keypad 6 is Right", Key::Keypad6, kPlain, Ext(77)},
        {"keypad 7 is Home", Key::Keypad7, kPlain, Ext(71)},
        {"keypad 1 is End", Key::Keypad1, kPlain, Ext(79)},
        {"keypad 9 is PgUp", Key::Keypad9, kPlain, Ext(73)},
        {"keypad 3 is PgDn", Key::Keypad3, kPlain, Ext(81)},
        {"keypad 0 is Ins", Key::Keypad0, kPlain, Ext(82)},
        {"keypad . is Del", Key::KeypadPeriod, kPlain, Ext(83)},
        {"Shift does not turn the keypad into digits", Key::Keypad8, kShift, Ext(72)},
        {"keypad 5 without Num Lock", Key::Keypad5, kPlain, kNone},
        {"keypad . with Num Lock", Key::KeypadPeriod, kNum, kNone},
    };
    for (const auto& c : cases) {
        const std::optional<Keystroke> got = platform::KeystrokeOf(c.key, c.modifiers);
        // An ASSERT, because the lines below dereference c.want after testing only got. It ends
        // the whole test at the first row that differs, so later rows are not checked in that run.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        // Rows that want kNone are finished here, with both sides empty.
        if (got) {
            EXPECT_EQ(got->ascii, c.want->ascii) << c.name;
            EXPECT_EQ(got->scan, c.want->scan) << c.name;
        }
    }
}

// Either Enter key counts once Alt is down, and further modifiers do not prevent it. Alt with
// another key, or Enter without Alt, must give false.
TEST(KeyRules, AltEnterIsKeptForFullScreen) {
    struct Case {
        const char* name;
        Key key;
        Modifiers modifiers;
        bool toggle;
    } const cases[] = {
        {"Alt+Enter", Key::Enter, kAlt, true},
        {"Alt+keypad Enter", Key::KeypadEnter, kAlt, true},
        {"Alt+Enter with Shift and Num Lock", Key::Enter, {.shift = true, .numLock = true, .alt = true}, true},
        {"Enter", Key::Enter, kPlain, false},
        {"Shift+Enter", Key::Enter, kShift, false},
        {"Alt+a", Key::A, kAlt, false},
        {"Alt+Space", Key::Space, kAlt, false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    for (const auto& c : cases) EXPECT_EQ(platform::IsFullscreenToggle(c.key, c.modifiers), c.toggle) << c.name;
}

}  // namespace
