#include "render/pulse.h"

#include <cstdint>

#include "platform/platform.h"
#include "state/game_state.h"

namespace {

constexpr uint16_t kCycleFrames = 50;
constexpr uint8_t kFirstColour = 88;
constexpr int kFirstByte = kFirstColour * 3;
constexpr int kPulseBytes = 15;  // colours 88..92

// The DAC keeps six bits of each byte, so a doubled component of 32 or more
// wraps round to 2v - 64; that is how the colours have always pulsed.
void WritePulseColours(int factor) {
    platform::DacSetWriteIndex(kFirstColour);
    for (int k = kFirstByte; k < kFirstByte + kPulseBytes; ++k)
        platform::DacWrite(static_cast<uint8_t>(gs.gamePalette[k] * factor));
}

}  // namespace

void PulsePalette() {
    gs.frameCount = static_cast<uint16_t>((gs.frameCount + 1) % kCycleFrames);
    if (gs.frameCount == 1)
        WritePulseColours(1);
    else if (gs.frameCount == 26)
        WritePulseColours(2);
}
