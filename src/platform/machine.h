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
};

Machine& TheMachine();
// Power-on state: everything zero, text mode, empty buffer, unseeded. The
// keystroke gates stay: they go with their owners.
void ResetMachine();

// Host side of the keyboard buffer. Returns false when the buffer is full
// and the keystroke was dropped, or a gate held it back.
bool PushKeystroke(uint8_t ascii, uint8_t scan);
bool KeyWaiting();
// Takes the next key byte; only call while KeyWaiting().
uint8_t TakeKeyByte();

// A gate on the way into the keyboard buffer: it sees every keystroke, from
// any source, and may hold it back (a recorder notes keys, lockstep holds a
// typed key for its tick, a replay lets in only its own). Gates stack up:
// the newest sees a keystroke first, and what it lets through goes on to the
// one below, then into the buffer. A gate is in place exactly as long as its
// handle lives, so ending it with its owner leaves the others as they are,
// whatever the order. Gates must not come or go while one is asked.
class KeystrokeGate {
public:
    // Whether `k` goes on; `owner` is the one given with it.
    using Pass = bool (*)(void* owner, Keystroke k);
    KeystrokeGate(Pass pass, void* owner);
    ~KeystrokeGate();
    KeystrokeGate(const KeystrokeGate&) = delete;
    KeystrokeGate& operator=(const KeystrokeGate&) = delete;

private:
    friend bool PushKeystroke(uint8_t ascii, uint8_t scan);
    Pass pass_;
    void* owner_;
    KeystrokeGate* below_;
};

// Mode 13h's start-up colours (16 EGA colours, a grey ramp, colour wheels).
void LoadDefaultPalette();
// Formats the run-time error report line for an address.
void FormatRuntimeError(char* out, std::size_t size, int code, const void* address);

}  // namespace platform
