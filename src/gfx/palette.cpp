/*
 * Fades by rewriting the whole colour table at each level from a stored palette, which itself
 * stays unchanged; gs.counter is the shared loop index.
 */
#include "gfx/palette.h"

#include "platform/platform.h"
#include "state/game_state.h"

namespace {

constexpr unsigned kFadeStepMs = 100;

void LoadLevel(const uint8_t* palette, int level) {
    platform::Delay(kFadeStepMs);
    platform::DacSetWriteIndex(0);
    // Multiplying before dividing keeps the levels in between: 40 at level 31 gives 1240 / 63 =
    // 19, and level 63 gives 40 again.
    for (gs.counter = 0; gs.counter < kPaletteBytes; ++gs.counter)
        platform::DacWrite(static_cast<uint8_t>(palette[gs.counter] * level / 63));
}

const uint8_t* Selected(uint8_t which) { return which == kGamePalette ? gs.gamePalette : gs.menuPalette; }

}  // namespace

void FadeIn(uint8_t which) {
    for (int level = 0; level <= 63; ++level) LoadLevel(Selected(which), level);
}

void FadeOut(uint8_t which) {
    for (int level = 63; level >= 0; --level) LoadLevel(Selected(which), level);
}

void SetBlackPalette() {
    platform::DacSetWriteIndex(0);
    for (gs.counter = 0; gs.counter < kPaletteBytes; ++gs.counter) platform::DacWrite(0);
}
