// Window key presses as the keystrokes the game reads.
#include "platform/sdl/input/keymap.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::Keystroke;
using namespace platform::sdl;

struct KeyCase {
    const char* name;
    SDL_Keycode key;
    SDL_Scancode scancode;
    uint16_t mod;
    std::optional<Keystroke> want;
};

std::optional<Keystroke> Ascii(uint8_t ascii, uint8_t scan) { return Keystroke{ascii, scan}; }
std::optional<Keystroke> Ext(uint8_t scan) { return Keystroke{0, scan}; }
constexpr std::nullopt_t kNone = std::nullopt;

TEST(KeyMap, TranslatesEveryKeyTheGameKnows) {
    const KeyCase cases[] = {
        {"a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, Ascii('a', 30)},
        {"Shift+a", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, Ascii('A', 30)},
        {"Caps Lock a", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS, Ascii('A', 30)},
        {"Caps Lock Shift+a", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, Ascii('a', 30)},
        {"q", SDLK_q, SDL_SCANCODE_Q, KMOD_NONE, Ascii('q', 16)},
        {"p", SDLK_p, SDL_SCANCODE_P, KMOD_NONE, Ascii('p', 25)},
        {"l", SDLK_l, SDL_SCANCODE_L, KMOD_NONE, Ascii('l', 38)},
        {"Shift+z", SDLK_z, SDL_SCANCODE_Z, KMOD_SHIFT, Ascii('Z', 44)},
        {"m", SDLK_m, SDL_SCANCODE_M, KMOD_NONE, Ascii('m', 50)},
        {"layout: a on the Q key", SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, Ascii('a', 30)},
        {"1", SDLK_1, SDL_SCANCODE_1, KMOD_NONE, Ascii('1', 2)},
        {"0", SDLK_0, SDL_SCANCODE_0, KMOD_NONE, Ascii('0', 11)},
        {"Shift+2 is still 2", SDLK_2, SDL_SCANCODE_2, KMOD_LSHIFT, Ascii('2', 3)},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, Ascii(13, 28)},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, Ascii(13, 28)},
        {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, Ascii(27, 1)},
        {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, Ascii(32, 57)},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, Ascii(8, 14)},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, Ascii(9, 15)},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, Ext(72)},
        {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, Ext(80)},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, Ext(75)},
        {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, Ext(77)},
        {"Shift+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_SHIFT, Ext(75)},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, Ext(71)},
        {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, Ext(79)},
        {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, Ext(73)},
        {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, Ext(81)},
        {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, Ext(82)},
        {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, Ext(83)},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, Ext(59)},
        {"F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE, Ext(63)},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, Ext(68)},
        // The keypad: digits with Num Lock on, the movement keys with it off.
        {"keypad 7, Num Lock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, Ascii('7', 71)},
        {"keypad 0, Num Lock", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, Ascii('0', 82)},
        {"keypad 5, Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NUM, Ascii('5', 76)},
        {"keypad 8 is Up", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, Ext(72)},
        {"keypad 2 is Down", SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NONE, Ext(80)},
        {"keypad 4 is Left", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, Ext(75)},
        {"keypad 6 is Right", SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_NONE, Ext(77)},
        {"keypad 7 is Home", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, Ext(71)},
        {"keypad 1 is End", SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, Ext(79)},
        {"keypad 9 is PgUp", SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NONE, Ext(73)},
        {"keypad 3 is PgDn", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NONE, Ext(81)},
        {"keypad 0 is Ins", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, Ext(82)},
        {"keypad . is Del", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, Ext(83)},
        {"keypad 5 without Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, kNone},
        {"keypad . with Num Lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, kNone},
        // Keys the game never sees.
        {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, kNone},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, kNone},
        {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, kNone},
        {"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_NONE, kNone},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, kNone},
        {"Caps Lock key", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, kNone},
        {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NUM, kNone},
    };
    for (const auto& c : cases) {
        std::optional<Keystroke> got = TranslateKey(c.key, c.scancode, c.mod);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->ascii, c.want->ascii) << c.name;
            EXPECT_EQ(got->scan, c.want->scan) << c.name;
        }
    }
}

TEST(KeyMap, AltEnterIsKeptForFullScreen) {
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        bool toggle;
    } const cases[] = {
        {SDLK_RETURN, KMOD_LALT, true},  {SDLK_RETURN, KMOD_RALT, true},  {SDLK_KP_ENTER, KMOD_LALT, true},
        {SDLK_RETURN, KMOD_NONE, false}, {SDLK_RETURN, KMOD_CTRL, false}, {SDLK_a, KMOD_LALT, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFullscreenToggle(c.key, c.mod), c.toggle) << c.key << " " << c.mod;
}

}  // namespace
