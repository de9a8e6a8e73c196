// What a key press puts in the BIOS keyboard buffer (ASCII code, scan code),
// whichever host saw it. A host names the key it saw as one of the keys the
// game knows, with the modifiers in force, and these rules do the rest.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace platform {

// The keys that reach the game. Letters, digits, Enter, Esc, Space,
// Backspace and Tab are what the keyboard layout makes a key (a host takes
// them from the character the key types); the others are named by their
// place on the keyboard (a host takes them from the physical key).
enum class Key : uint8_t {
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Enter, Escape, Space, Backspace, Tab,
    Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod, KeypadEnter,
    // clang-format on
};

// The modifiers that change what a key puts in (Alt only as part of the
// full-screen toggle).
struct Modifiers {
    bool shift = false;
    bool capsLock = false;
    bool numLock = false;
    bool alt = false;
    bool operator==(const Modifiers&) const = default;
};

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

// The keyboard's scan code for a key that has an ASCII code (letters either
// case, digits, Enter, Esc, Space, Backspace, Tab); 0 for anything else.
uint8_t ScanCodeOfAscii(uint8_t ascii);

// The keystroke a key press (or repeat) puts in the buffer, or nothing where
// the key means nothing with these modifiers (keypad 5 without Num Lock,
// keypad . with it).
std::optional<Keystroke> KeystrokeOf(Key key, Modifiers modifiers);

// Alt+Enter: the host keeps it to toggle full screen.
bool IsFullscreenToggle(Key key, Modifiers modifiers);

}  // namespace platform
