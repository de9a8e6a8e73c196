// The terminal the game was started from. Until the window opens, keys typed
// there (also before the program started) reach the keyboard buffer, so Esc
// in the start-up wait ends the program at once. The terminal's own settings
// come back on every way out, signals included.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform::sdl {

// Keystrokes completed by one byte of terminal input.
struct KeyBatch {
    std::array<Keystroke, 2> keys{};
    int count = 0;
    void Add(Keystroke k) { keys[count++] = k; }
};

// Turns the bytes a terminal sends for keys into BIOS keystrokes. Arrow,
// Home/End/PgUp/PgDn/Ins/Del and F1..F10 sequences (xterm, VT220 and the
// Linux console kinds) become extended keys; sequences of other keys are
// swallowed whole; an Esc that nothing follows is Esc (27).
class EscapeDecoder {
public:
    KeyBatch Feed(uint8_t byte);
    // No more bytes came soon enough: an Esc still pending stands alone.
    KeyBatch Flush();
    bool Pending() const { return state_ != State::Ground; }

private:
    enum class State { Ground, Escape, Csi, ConsoleFunction, Ss3 };
    KeyBatch Final(uint8_t byte);

    State state_ = State::Ground;
    int param_ = 0;        // first numeric parameter of a CSI sequence
    bool inFirst_ = true;  // still reading that parameter
    int length_ = 0;
};

// The keystroke of a plain byte typed at the terminal, if the game knows it.
bool PlainTerminalKey(uint8_t byte, Keystroke& out);

namespace terminal {

// Puts the terminal (when standard input is one, and we are in the
// foreground) into non-canonical, no-echo mode; Ctrl+C still interrupts.
// Safe to call again.
void Begin();
// Moves the keys typed so far into the keyboard buffer.
void Poll();
// Standard input's descriptor while keys are read from it, else -1.
int InputFd();
// Takes the last keys and gives the terminal back its settings, for good.
void End();
// Gives the terminal back its settings; usable from a signal handler.
void Restore();

}  // namespace terminal
}  // namespace platform::sdl
