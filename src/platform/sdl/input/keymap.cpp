#include "platform/sdl/input/keymap.h"

namespace platform::sdl {

namespace {

Keystroke Extended(uint8_t scan) { return {0, scan}; }

Keystroke Plain(uint8_t ascii) { return {ascii, ScanCodeOfAscii(ascii)}; }

// Keypad keys with Num Lock off, indexed by digit: Ins, End, Down, PgDn,
// Left, (5 does nothing), Right, Home, Up, PgUp.
constexpr uint8_t kKeypadMoves[10] = {kScanInsert, kScanEnd,   kScanDown, kScanPageDown, kScanLeft,
                                      0,           kScanRight, kScanHome, kScanUp,       kScanPageUp};
// With Num Lock on a keypad digit carries the keypad key's own scan code.
constexpr uint8_t kKeypadScans[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};

std::optional<Keystroke> Keypad(SDL_Scancode scancode, bool numLock) {
    int digit;
    switch (scancode) {
        case SDL_SCANCODE_KP_0: digit = 0; break;
        case SDL_SCANCODE_KP_1: digit = 1; break;
        case SDL_SCANCODE_KP_2: digit = 2; break;
        case SDL_SCANCODE_KP_3: digit = 3; break;
        case SDL_SCANCODE_KP_4: digit = 4; break;
        case SDL_SCANCODE_KP_5: digit = 5; break;
        case SDL_SCANCODE_KP_6: digit = 6; break;
        case SDL_SCANCODE_KP_7: digit = 7; break;
        case SDL_SCANCODE_KP_8: digit = 8; break;
        case SDL_SCANCODE_KP_9: digit = 9; break;
        case SDL_SCANCODE_KP_PERIOD:
            if (numLock) return std::nullopt;
            return Extended(kScanDelete);
        case SDL_SCANCODE_KP_ENTER: return Plain(13);
        default: return std::nullopt;
    }
    if (numLock) return Keystroke{static_cast<uint8_t>('0' + digit), kKeypadScans[digit]};
    if (kKeypadMoves[digit] == 0) return std::nullopt;
    return Extended(kKeypadMoves[digit]);
}

}  // namespace

uint8_t ScanCodeOfAscii(uint8_t ascii) {
    // The letters in the order of their scan codes, row by row.
    static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (ascii >= 'A' && ascii <= 'Z') ascii = static_cast<uint8_t>(ascii - 'A' + 'a');
    if (ascii >= 'a' && ascii <= 'z') {
        for (uint8_t i = 0; i < sizeof kRows - 1; ++i)
            if (kRows[i] == ascii) return static_cast<uint8_t>(16 + i);
    }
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

std::optional<Keystroke> TranslateKey(SDL_Keycode key, SDL_Scancode scancode, uint16_t mod) {
    if (auto k = Keypad(scancode, (mod & KMOD_NUM) != 0)) return k;
    switch (scancode) {
        case SDL_SCANCODE_UP: return Extended(kScanUp);
        case SDL_SCANCODE_DOWN: return Extended(kScanDown);
        case SDL_SCANCODE_LEFT: return Extended(kScanLeft);
        case SDL_SCANCODE_RIGHT: return Extended(kScanRight);
        case SDL_SCANCODE_HOME: return Extended(kScanHome);
        case SDL_SCANCODE_END: return Extended(kScanEnd);
        case SDL_SCANCODE_PAGEUP: return Extended(kScanPageUp);
        case SDL_SCANCODE_PAGEDOWN: return Extended(kScanPageDown);
        case SDL_SCANCODE_INSERT: return Extended(kScanInsert);
        case SDL_SCANCODE_DELETE: return Extended(kScanDelete);
        default: break;
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return Extended(static_cast<uint8_t>(kScanF1 + (scancode - SDL_SCANCODE_F1)));

    if (key >= SDLK_a && key <= SDLK_z) {
        bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
        return Plain(static_cast<uint8_t>(upper ? key - SDLK_a + 'A' : key));
    }
    if (key >= SDLK_0 && key <= SDLK_9) return Plain(static_cast<uint8_t>(key));
    switch (key) {
        case SDLK_RETURN: return Plain(13);
        case SDLK_ESCAPE: return Plain(27);
        case SDLK_SPACE: return Plain(32);
        case SDLK_BACKSPACE: return Plain(8);
        case SDLK_TAB: return Plain(9);
        default: return std::nullopt;
    }
}

bool IsFullscreenToggle(SDL_Keycode key, uint16_t mod) {
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0;
}

}  // namespace platform::sdl
