/*
 * Keeps the one machine state that the functions here read and change. A keystroke enters through
 * PushKeystroke, past the gates from newest to oldest, and leaves through TakeKeyByte as one byte
 * or two. Colours go in by DacSetWriteIndex and then three DacWrite calls for each colour, in the
 * order red, green, blue. The gate chain is held apart from the machine, so a reset does not touch
 * it.
 */
#include "platform/machine.h"

#include <cstdio>
#include <cstring>

#include "platform/time_of_day.h"

namespace platform {

namespace {
Machine gMachine;
// The newest gate; each links to the one below it. A plain pointer, so that
// it is still there for a gate that ends while the program exits.
KeystrokeGate* gTopGate = nullptr;
}  // namespace

Machine& TheMachine() { return gMachine; }

// The quit handler is cleared and both version counters return to 0 with the rest.
void ResetMachine() { gMachine = Machine{}; }

KeystrokeGate::KeystrokeGate(Pass pass, void* owner) : pass_(pass), owner_(owner), below_(gTopGate) { gTopGate = this; }

KeystrokeGate::~KeystrokeGate() {
    // Walks the links themselves rather than the gates, so taking out the newest gate and taking
    // out one in the middle are the same assignment.
    for (KeystrokeGate** link = &gTopGate; *link; link = &(*link)->below_) {
        if (*link == this) {
            *link = below_;
            return;
        }
    }
}

bool PushKeystroke(uint8_t ascii, uint8_t scan) {
    Machine& m = gMachine;
    // Asked before the gates, so no gate sees a keystroke that the full buffer would drop.
    if (m.keyCount == kKeyBufferSize) return false;
    for (const KeystrokeGate* g = gTopGate; g; g = g->below_)
        if (!g->pass_(g->owner_, {ascii, scan})) return false;
    // The buffer is a ring: with head 13 and 4 keys waiting, the new one goes to slot 17 % 15 = 2.
    m.keys[(m.keyHead + m.keyCount) % kKeyBufferSize] = {ascii, scan};
    ++m.keyCount;
    return true;
}

bool KeyWaiting() { return gMachine.pendingScan >= 0 || gMachine.keyCount > 0; }

uint8_t TakeKeyByte() {
    Machine& m = gMachine;
    // An owed scan code goes out before the next buffered key, which keeps the two bytes of one
    // keystroke together.
    if (m.pendingScan >= 0) {
        auto scan = static_cast<uint8_t>(m.pendingScan);
        m.pendingScan = -1;
        return scan;
    }
    // This 0 looks the same as the first byte of a key without a character, hence the need for
    // KeyWaiting first.
    if (m.keyCount == 0) return 0;
    Keystroke k = m.keys[m.keyHead];
    m.keyHead = (m.keyHead + 1) % kKeyBufferSize;
    --m.keyCount;
    if (k.ascii == 0) m.pendingScan = k.scan;
    return k.ascii;
}

// --- random generator -----------------------------------------------------

void Randomize() { gMachine.randSeed = HundredthsSinceMidnight(GetTime()); }

uint32_t Random(uint32_t n) {
    gMachine.randSeed = gMachine.randSeed * 134775813u + 1u;
    // Scales the seed by its high bits, giving 0 to n - 1, and 0 when n is 0: a seed of 0x80000000
    // with n = 10 gives 5.
    return static_cast<uint32_t>((static_cast<uint64_t>(gMachine.randSeed) * n) >> 32);
}

uint32_t RandSeed() { return gMachine.randSeed; }
void SetRandSeed(uint32_t seed) { gMachine.randSeed = seed; }

// --- video memory and colour table ------------------------------------------

bool InGraphicsMode() { return gMachine.graphicsMode; }

const uint8_t* VideoMemory() { return gMachine.vram.data(); }

const uint8_t* DacTable() { return gMachine.dac.data(); }

void DacSetWriteIndex(uint8_t colour) {
    gMachine.dacIndex = colour;
    // Starts again at red, even if the colour before was left half written.
    gMachine.dacComponent = 0;
}

void DacWrite(uint8_t value) {
    Machine& m = gMachine;
    m.dac[m.dacIndex * 3 + m.dacComponent] = value & 63;
    ++m.dacVersion;
    if (++m.dacComponent == 3) {
        m.dacComponent = 0;
        ++m.dacIndex;  // wraps from 255 to 0 like the hardware
    }
}

void SetQuitHandler(void (*handler)()) { gMachine.quitHandler = handler; }

void LoadDefaultPalette() {
    static constexpr uint8_t kEga[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static constexpr uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    Machine& m = gMachine;
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 3; ++k) m.dac[c * 3 + k] = kEga[c][k];
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 3; ++k) m.dac[(16 + c) * 3 + k] = kGrey[c];
    // The rest: a hue wheel at three brightness levels, as the card has.
    for (int c = 32; c < 256; ++c) {
        int band = (c - 32) / 72;  // brightness band
        int hue = (c - 32) % 24;   // position on the wheel
        int top = band == 0 ? 63 : band == 1 ? 28 : 16;
        // For colour 37, hue is 5 and top 63, so seg is 1 and f is 63 / 4 = 15: red 63, blue 48.
        int seg = hue / 4, f = (hue % 4) * top / 4;
        int r = 0, g = 0, b = 0;
        switch (seg) {
            case 0:
                b = top;
                r = f;
                break;
            case 1:
                r = top;
                b = top - f;
                break;
            case 2:
                r = top;
                g = f;
                break;
            case 3:
                g = top;
                r = top - f;
                break;
            case 4:
                g = top;
                b = f;
                break;
            default:
                b = top;
                g = top - f;
                break;
        }
        m.dac[c * 3] = static_cast<uint8_t>(r);
        m.dac[c * 3 + 1] = static_cast<uint8_t>(g);
        m.dac[c * 3 + 2] = static_cast<uint8_t>(b);
    }
    ++m.dacVersion;
}

void FormatRuntimeError(char* out, std::size_t size, int code, const void* address) {
    // The address shown is the call's place in the program, split the way
    // a segment:offset pair reads.
    auto a = reinterpret_cast<uintptr_t>(address);
    // Only the low 32 bits appear: 0x12345678 reads 1234:5678.
    std::snprintf(out, size, "Runtime error %d at %04X:%04X.", code, static_cast<unsigned>((a >> 16) & 0xFFFF),
                  static_cast<unsigned>(a & 0xFFFF));
}

}  // namespace platform
