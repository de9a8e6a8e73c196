/*
 * Turns a key and its modifiers into the pair of ASCII and scan code that the game reads, without
 * keeping any state. KeystrokeOf first tries the runs of letters, digits, function keys and keypad
 * digits, then the single keys. Plain looks the scan code up from the character, while Extended
 * sets ASCII to 0 and lets the scan code tell the key.
 */
#include "platform/input/key_rules.h"

namespace platform {

namespace {

Keystroke Extended(uint8_t scan) { return {0, scan}; }

Keystroke Plain(uint8_t ascii) { return {ascii, ScanCodeOfAscii(ascii)}; }

// Where `key` lies in the run of keys from `first` to `last`, or -1.
int IndexIn(Key key, Key first, Key last) {
    // Depends on the keys of a run standing next to each other in the enum: Key::C in the run A to
    // Z gives 2. Reordering Key would break this.
    if (key < first || key > last) return -1;
    return static_cast<int>(key) - static_cast<int>(first);
}

// Keypad keys with Num Lock off, indexed by digit: Ins, End, Down, PgDn,
// Left, (5 does nothing), Right, Home, Up, PgUp.
constexpr uint8_t kKeypadMoves[10] = {kScanInsert, kScanEnd,   kScanDown, kScanPageDown, kScanLeft,
                                      0,           kScanRight, kScanHome, kScanUp,       kScanPageUp};
// With Num Lock on a keypad digit carries the keypad key's own scan code.
constexpr uint8_t kKeypadScans[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};

}  // namespace

uint8_t ScanCodeOfAscii(uint8_t ascii) {
    // The letters in the order of their scan codes, row by row.
    static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (ascii >= 'A' && ascii <= 'Z') ascii = static_cast<uint8_t>(ascii - 'A' + 'a');
    if (ascii >= 'a' && ascii <= 'z') {
        // The zeros fill the gaps between the rows, so that position plus 16 is the scan code: q
        // is 0 and gives 16, a is 14 and gives 30, z is 28 and gives 44.
        for (uint8_t i = 0; i < sizeof kRows - 1; ++i)
            if (kRows[i] == ascii) return static_cast<uint8_t>(16 + i);
    }
    // '1' gives 2 and '9' gives 10; '0' follows at 11 and so needs its own case.
    if (ascii >= '1' && ascii <= '9') return static_cast<uint8_t>(ascii - '1' + 2);
    switch (ascii) {
        case '0': return 11;
        case 27: return 1;
        case 8: return 14;
        case 9: return 15;
        case 13: return 28;
        case ' ': return 57;
        default: return 0;
    }
}

std::optional<Keystroke> KeystrokeOf(Key key, Modifiers modifiers) {
    if (const int letter = IndexIn(key, Key::A, Key::Z); letter >= 0) {
        // Shift and Caps Lock cancel each other: both together type a small letter.
        const bool upper = modifiers.shift != modifiers.capsLock;
        return Plain(static_cast<uint8_t>((upper ? 'A' : 'a') + letter));
    }
    // Shift is ignored here, so a digit key types its digit with or without it.
    if (const int digit = IndexIn(key, Key::Digit0, Key::Digit9); digit >= 0)
        return Plain(static_cast<uint8_t>('0' + digit));
    if (const int f = IndexIn(key, Key::F1, Key::F10); f >= 0) return Extended(static_cast<uint8_t>(kScanF1 + f));
    if (const int digit = IndexIn(key, Key::Keypad0, Key::Keypad9); digit >= 0) {
        // Plain would give the scan code of the upper digit row: keypad 7 has to carry 71, not 8.
        if (modifiers.numLock) return Keystroke{static_cast<uint8_t>('0' + digit), kKeypadScans[digit]};
        if (kKeypadMoves[digit] == 0) return std::nullopt;
        return Extended(kKeypadMoves[digit]);
    }
    switch (key) {
        case Key::Enter:
        case Key::KeypadEnter: return Plain(13);
        case Key::Escape: return Plain(27);
        case Key::Space: return Plain(32);
        case Key::Backspace: return Plain(8);
        case Key::Tab: return Plain(9);
        case Key::Up: return Extended(kScanUp);
        case Key::Down: return Extended(kScanDown);
        case Key::Left: return Extended(kScanLeft);
        case Key::Right: return Extended(kScanRight);
        case Key::Home: return Extended(kScanHome);
        case Key::End: return Extended(kScanEnd);
        case Key::PageUp: return Extended(kScanPageUp);
        case Key::PageDown: return Extended(kScanPageDown);
        case Key::Insert: return Extended(kScanInsert);
        case Key::Delete: return Extended(kScanDelete);
        case Key::KeypadPeriod:
            if (modifiers.numLock) return std::nullopt;
            return Extended(kScanDelete);
        default: return std::nullopt;
    }
}

// KeystrokeOf does not look at Alt and would type Enter for this press, so a host has to ask here
// first.
bool IsFullscreenToggle(Key key, Modifiers modifiers) {
    return (key == Key::Enter || key == Key::KeypadEnter) && modifiers.alt;
}

}  // namespace platform
