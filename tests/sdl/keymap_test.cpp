// Window key events as the keys the game knows: which SDL key is which, and
// the modifiers SDL reports. What the keys then put in the buffer is the
// hosts' shared rules (tests/platform/key_rules_test.cpp).
#include "platform/sdl/input/keymap.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::Key;
using platform::Modifiers;
using platform::sdl::KeyOf;
using platform::sdl::ModifiersOf;

// Feeds SDL key codes, scancodes and modifier bits to KeyOf and ModifiersOf and compares the
// results with two tables. Both functions are called directly with constants, so no window or SDL
// start-up is involved. The key table pairs codes that agree, then pairs that a foreign layout
// would produce, and keys that must give no result; the modifier table covers single bits and a
// mix of them.
TEST(KeyMap, NamesEveryKeyTheGameKnows) {
    struct Case {
        const char* name;
        // The key code says what the layout types and the scancode where the key sits. Letters go
        // by the first: SDLK_a on the Q key is Key::A. The keypad and the arrows go by the second:
        // SDLK_8 on keypad 8 is Keypad8, not Digit8.
        SDL_Keycode key;
        SDL_Scancode scancode;
        std::optional<Key> want;
    } const cases[] = {
        {"a", SDLK_a, SDL_SCANCODE_A, Key::A},
        {"m", SDLK_m, SDL_SCANCODE_M, Key::M},
        {"z", SDLK_z, SDL_SCANCODE_Z, Key::Z},
        {"layout: a on the Q key", SDLK_a, SDL_SCANCODE_Q, Key::A},
        {"layout: q on the A key", SDLK_q, SDL_SCANCODE_A, Key::Q},
        {"0", SDLK_0, SDL_SCANCODE_0, Key::Digit0},
        {"1", SDLK_1, SDL_SCANCODE_1, Key::Digit1},
        {"9", SDLK_9, SDL_SCANCODE_9, Key::Digit9},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, Key::Enter},
        {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, Key::Escape},
        {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, Key::Space},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, Key::Tab},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, Key::Up},
        {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, Key::Down},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, Key::Left},
        {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, Key::Right},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, Key::Home},
        {"End", SDLK_END, SDL_SCANCODE_END, Key::End},
        {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, Key::PageUp},
        {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, Key::PageDown},
        {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, Key::Insert},
        {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, Key::Delete},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, Key::F1},
        {"F5", SDLK_F5, SDL_SCANCODE_F5, Key::F5},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, Key::F10},
        {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, Key::Keypad0},
        {"keypad 1", SDLK_KP_1, SDL_SCANCODE_KP_1, Key::Keypad1},
        {"keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, Key::Keypad5},
        {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, Key::Keypad9},
        {"keypad .", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, Key::KeypadPeriod},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, Key::KeypadEnter},
        // The keypad and the arrows keep their place whatever a layout types.
        {"layout: 8 on keypad 8", SDLK_8, SDL_SCANCODE_KP_8, Key::Keypad8},
        {"layout: w on the Up key", SDLK_w, SDL_SCANCODE_UP, Key::Up},
        // Keys the game never sees.
        {"F11", SDLK_F11, SDL_SCANCODE_F11, std::nullopt},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, std::nullopt},
        {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, std::nullopt},
        {"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, std::nullopt},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, std::nullopt},
        {"Caps Lock key", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, std::nullopt},
        {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Key> got = KeyOf(c.key, c.scancode);
        // Must come before the values are compared: once both sides are known to be present or
        // absent together, testing `got` alone is enough to read `*c.want` as well. Being an
        // ASSERT, it ends the test at the first such mismatch, and later rows do not run.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got) {
            // Cast to int so that a failure prints the two keys as plain numbers.
            EXPECT_EQ(static_cast<int>(*got), static_cast<int>(*c.want)) << c.name;
        }
    }
}

TEST(KeyMap, ModifiersFromEitherSide) {
    struct Case {
        const char* name;
        // A set of bits, of which several may be on at once. KMOD_CTRL holds the bits of both Ctrl
        // keys, so its one row covers either side.
        uint16_t mod;
        // Members not named in a row keep their defaults, so {.shift = true} also expects the
        // other modifiers to be off.
        Modifiers want;
    } const cases[] = {
        {"none", KMOD_NONE, {}},
        {"left Shift", KMOD_LSHIFT, {.shift = true}},
        {"right Shift", KMOD_RSHIFT, {.shift = true}},
        {"Caps Lock", KMOD_CAPS, {.capsLock = true}},
        {"Num Lock", KMOD_NUM, {.numLock = true}},
        {"left Alt", KMOD_LALT, {.alt = true}},
        {"right Alt", KMOD_RALT, {.alt = true}},
        {"Ctrl counts for nothing", KMOD_CTRL, {}},
        {"all at once",
         KMOD_RSHIFT | KMOD_CAPS | KMOD_NUM | KMOD_LALT,
         {.shift = true, .capsLock = true, .numLock = true, .alt = true}},
    };
    // EXPECT_TRUE needs only an operator== and does not print the two values, so the row's name is
    // what identifies a failure.
    for (const auto& c : cases) EXPECT_TRUE(ModifiersOf(c.mod) == c.want) << c.name;
}

}  // namespace
