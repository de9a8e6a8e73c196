#include "record/state_hash.h"

#include <cstddef>

#include "platform/machine.h"
#include "record/checksum.h"
#include "state/game_state.h"

namespace record {

namespace {

// The fields from the first up to lastKey lie end to end (no padding whose
// bytes could differ), so they are hashed as one block.
constexpr std::size_t kPlainFields = offsetof(GameState, lastKey) + sizeof(GameState::lastKey);
constexpr std::size_t kFieldBytes = 10 + sizeof(GameState::score) + 2 * kPaletteBytes + 2 + 4 + 4 + 2 * 2 + 5 * 2 +
                                    4 * 2 + 4 * 2 + 2 * 2 + 6 * sizeof(float) + 16 * sizeof(float) +
                                    2 * kTrigEntries * sizeof(float) + 2;
static_assert(kPlainFields == kFieldBytes, "the game state's fields have gaps: hash them one by one");

}  // namespace

uint64_t StateHash() {
    Hasher h;
    h.Add(&gs, kPlainFields);
    h.Add(gs.i);
    h.Add(gs.j);

    const platform::Machine& m = platform::TheMachine();
    h.Add(m.vram.data(), m.vram.size());
    h.Add(m.dac.data(), m.dac.size());
    h.Add(m.dacIndex);
    h.Add(m.dacComponent);
    h.Add(m.randSeed);
    h.Add(static_cast<uint64_t>(m.keyCount));
    for (int k = 0; k < m.keyCount; ++k) {
        const platform::Keystroke key = m.keys[(m.keyHead + k) % platform::kKeyBufferSize];
        h.Add(static_cast<uint64_t>(key.ascii) << 8 | key.scan);
    }
    h.Add(static_cast<uint64_t>(m.pendingScan + 1));
    h.Add(m.graphicsMode ? 1 : 0);
    return h.Value();
}

}  // namespace record
