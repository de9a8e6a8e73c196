// The machine model that both hosts share: video memory, colour table,
// keyboard buffer, random generator and the mode flag. Hosts add time,
// windows and input on top of it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

struct Keystroke {
    uint8_t ascii;
    uint8_t scan;
};

// The BIOS type-ahead buffer holds 15 keystrokes; one more is dropped.
inline constexpr int kKeyBufferSize = 15;

struct Machine {
    std::array<uint8_t, kScreenBytes> vram{};
    uint32_t vramVersion = 0;  // bumped by every write to video memory

    std::array<uint8_t, kDacBytes> dac{};
    uint8_t dacIndex = 0;      // colour the next data byte belongs to
    uint8_t dacComponent = 0;  // 0 red, 1 green, 2 blue
    uint32_t dacVersion = 0;   // bumped by every data byte

    std::array<Keystroke, kKeyBufferSize> keys{};
    int keyHead = 0;
    int keyCount = 0;
    int pendingScan = -1;  // scan code still owed by ReadKey, or -1

    uint32_t randSeed = 0;
    bool graphicsMode = false;
    void (*quitHandler)() = nullptr;

    // Set while a game is recorded or replayed: sees every keystroke that
    // would go into the buffer, from any source, and may hold it back.
    bool (*keystrokeGate)(Keystroke) = nullptr;
};

Machine& TheMachine();
// Power-on state: everything zero, text mode, empty buffer, unseeded.
void ResetMachine();

// Host side of the keyboard buffer. Returns false when the buffer is full
// and the keystroke was dropped.
bool PushKeystroke(uint8_t ascii, uint8_t scan);
bool KeyWaiting();
// Takes the next key byte; only call while KeyWaiting().
uint8_t TakeKeyByte();

// Mode 13h's start-up colours (16 EGA colours, a grey ramp, colour wheels).
void LoadDefaultPalette();
// Formats the run-time error report line for an address.
void FormatRuntimeError(char* out, std::size_t size, int code, const void* address);

}  // namespace platform
