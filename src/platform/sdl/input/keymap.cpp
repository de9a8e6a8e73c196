/*
 * Translates in two passes: the physical scancode settles keypad, function, arrow and editing
 * keys, and only what is left goes by the layout's keycode. Runs of keys are mapped by their
 * offset, which relies on Key listing them in SDL's order without gaps. Shift and the locks play
 * no part in KeyOf; ModifiersOf reports them separately.
 */
#include "platform/sdl/input/keymap.h"

namespace platform::sdl {

namespace {

// The key `offset` places after `first` in one of the game's runs of keys.
Key After(Key first, int offset) { return static_cast<Key>(static_cast<int>(first) + offset); }

}  // namespace

std::optional<Key> KeyOf(SDL_Keycode key, SDL_Scancode scancode) {
    // The physical keys first: a layout may give a keypad or arrow key a
    // character of its own.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return After(Key::Keypad1, scancode - SDL_SCANCODE_KP_1);
    // F3 lies two places after SDL_SCANCODE_F1, so it becomes the key two after Key::F1. F11 and
    // F12 are outside the run.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) return After(Key::F1, scancode - SDL_SCANCODE_F1);
    switch (scancode) {
        case SDL_SCANCODE_KP_0: return Key::Keypad0;
        case SDL_SCANCODE_KP_PERIOD: return Key::KeypadPeriod;
        case SDL_SCANCODE_KP_ENTER: return Key::KeypadEnter;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        default: break;
    }
    // SDL names a letter key by its small letter even with Shift held, so one range is enough.
    if (key >= SDLK_a && key <= SDLK_z) return After(Key::A, key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return After(Key::Digit0, key - SDLK_0);
    switch (key) {
        case SDLK_RETURN: return Key::Enter;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_SPACE: return Key::Space;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        default: return std::nullopt;
    }
}

// SDL's Shift and Alt masks cover the left and the right key, so either one counts.
Modifiers ModifiersOf(uint16_t mod) {
    return {.shift = (mod & KMOD_SHIFT) != 0,
            .capsLock = (mod & KMOD_CAPS) != 0,
            .numLock = (mod & KMOD_NUM) != 0,
            .alt = (mod & KMOD_ALT) != 0};
}

}  // namespace platform::sdl
