/*
 * Boils the game's own state and the emulated machine's state down to one 64-bit check value.
 * StateHash takes a copy of both through SnapshotNow, and HashOf feeds that copy to a Hasher in a
 * fixed order. The field tables are built at compile time from GameState itself, and static
 * assertions stop the build when they no longer match its layout.
 */
#include "record/state_hash.h"

#include <type_traits>

#include "record/checksum.h"

namespace record {

namespace {

// A type with no branch here reaches the end without a return, which cannot be a constant
// expression, so a table entry of such a type fails to compile.
template <typename T>
constexpr GameField::Type TypeOf() {
    if constexpr (std::is_same_v<T, uint8_t>) return GameField::Type::U8;
    if constexpr (std::is_same_v<T, int8_t>) return GameField::Type::I8;
    if constexpr (std::is_same_v<T, uint16_t>) return GameField::Type::U16;
    if constexpr (std::is_same_v<T, int16_t>) return GameField::Type::I16;
    if constexpr (std::is_same_v<T, float>) return GameField::Type::F32;
}

template <typename T>
constexpr GameField FieldOf(const char* name, std::size_t offset) {
    using Element = std::remove_all_extents_t<T>;
    // Array dimensions are all stripped, so a float[2][3] member gets size 24, count 6 and type
    // F32.
    return {name, offset, sizeof(T), sizeof(T) / sizeof(Element), TypeOf<Element>()};
}
#define ZELKO_FIELD(f) FieldOf<decltype(GameState::f)>(#f, offsetof(GameState, f))

// From the first field up to lastKey, hashed as one block of bytes.
constexpr GameField kBlockFields[] = {
    ZELKO_FIELD(cursor),          ZELKO_FIELD(lastPaddle), ZELKO_FIELD(paddleSpeed), ZELKO_FIELD(lastHitter),
    ZELKO_FIELD(targetScoreTens), ZELKO_FIELD(serveSpeed), ZELKO_FIELD(bonusState),  ZELKO_FIELD(bonusParts),
    ZELKO_FIELD(bounceBoost),     ZELKO_FIELD(matchWon),   ZELKO_FIELD(score),       ZELKO_FIELD(gamePalette),
    ZELKO_FIELD(menuPalette),     ZELKO_FIELD(cursorStep), ZELKO_FIELD(cursorFrame), ZELKO_FIELD(paddleVel),
    ZELKO_FIELD(paddleTarget),    ZELKO_FIELD(counter),    ZELKO_FIELD(frameCount),  ZELKO_FIELD(minute),
    ZELKO_FIELD(secStart),        ZELKO_FIELD(secNow),     ZELKO_FIELD(hundStart),   ZELKO_FIELD(hundNow),
    ZELKO_FIELD(paddleLen),       ZELKO_FIELD(paddlePos),  ZELKO_FIELD(bonusAngle),  ZELKO_FIELD(bonusSpin),
    ZELKO_FIELD(ballX),           ZELKO_FIELD(ballY),      ZELKO_FIELD(ballVX),      ZELKO_FIELD(ballVY),
    ZELKO_FIELD(ballSpeed),       ZELKO_FIELD(bonusScale), ZELKO_FIELD(trailX),      ZELKO_FIELD(trailY),
    ZELKO_FIELD(sinTable),        ZELKO_FIELD(cosTable),   ZELKO_FIELD(menuKey),     ZELKO_FIELD(lastKey),
};
// The scratch loop counters, after the buffers' addresses, hashed by value.
constexpr GameField kScratchFields[] = {ZELKO_FIELD(i), ZELKO_FIELD(j)};

#undef ZELKO_FIELD

// The size is summed from both tables, so a new entry in either one needs no change here.
constexpr auto kGameFields = [] {
    std::array<GameField, std::size(kBlockFields) + std::size(kScratchFields)> all{};
    std::size_t n = 0;
    for (const GameField& f : kBlockFields) all[n++] = f;
    for (const GameField& f : kScratchFields) all[n++] = f;
    return all;
}();

// The block has no padding whose bytes could differ, and holds exactly the
// fields listed: a field added to the game state needs its line above.
constexpr bool BlockIsWhole() {
    // Each field must start where the one before it ended, so the table has to follow the order of
    // declaration. After a field that ends at offset 7, an int16_t aligned to offset 8 leaves a
    // padding byte and fails.
    std::size_t end = 0;
    for (const GameField& f : kBlockFields) {
        if (f.offset != end) return false;
        end += f.size;
    }
    return end == offsetof(GameState, lastKey) + sizeof(GameState::lastKey);
}
static_assert(BlockIsWhole(), "the game state's fields have gaps or are not all listed: hash them one by one");

constexpr std::size_t kBlockBytes = offsetof(GameState, lastKey) + sizeof(GameState::lastKey);
// Integer division drops the remainder: RoundUp(13, 8) is 20 / 8 * 8 = 16, and 16 stays 16.
constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
// Nothing else hides between the block, the buffers and the scratch counters.
static_assert(offsetof(GameState, backBuffer) == RoundUp(kBlockBytes, alignof(uint8_t*)) &&
                  offsetof(GameState, resourceFile) + sizeof(GameState::resourceFile) == offsetof(GameState, i) &&
                  offsetof(GameState, i) + 1 == offsetof(GameState, j) &&
                  sizeof(GameState) == RoundUp(offsetof(GameState, j) + 1, alignof(GameState)),
              "a field of the game state is not listed");
// HashOf reads these through a uint8_t pointer, so a wider counter would lose its other bytes.
static_assert(sizeof(GameState::i) == 1 && sizeof(GameState::j) == 1, "the scratch counters are hashed as bytes");

}  // namespace

std::span<const GameField> GameFields() { return kGameFields; }

StateSnapshot SnapshotNow() {
    const platform::Machine& m = platform::TheMachine();
    StateSnapshot s{.game = gs,
                    .vram = m.vram,
                    .dac = m.dac,
                    .dacIndex = m.dacIndex,
                    .dacComponent = m.dacComponent,
                    .randSeed = m.randSeed,
                    .keys = {},
                    .pendingScan = m.pendingScan,
                    .graphicsMode = m.graphicsMode};
    // Oldest key first, wrapping at the end of the ring: with 16 slots, head 14 and three keys,
    // slots 14, 15 and 0 are read. Where the head stands therefore doesn't affect the hash.
    for (int k = 0; k < m.keyCount; ++k) s.keys.push_back(m.keys[(m.keyHead + k) % platform::kKeyBufferSize]);
    return s;
}

uint64_t HashOf(const StateSnapshot& s) {
    Hasher h;
    // Stops after lastKey, because the buffer addresses that follow can differ from run to run.
    h.Add(&s.game, kBlockBytes);
    for (const GameField& f : kScratchFields) h.Add(*(reinterpret_cast<const uint8_t*>(&s.game) + f.offset));
    h.Add(s.vram.data(), s.vram.size());
    h.Add(s.dac.data(), s.dac.size());
    h.Add(s.dacIndex);
    h.Add(s.dacComponent);
    h.Add(s.randSeed);
    // The count goes in first, so queues of different lengths differ from here on.
    h.Add(s.keys.size());
    for (const platform::Keystroke key : s.keys) h.Add(static_cast<uint64_t>(key.ascii) << 8 | key.scan);
    // Shifted by one, so -1 goes in as 0 and 0 as 1.
    h.Add(static_cast<uint64_t>(s.pendingScan + 1));
    h.Add(s.graphicsMode ? 1 : 0);
    return h.Value();
}

uint64_t StateHash() { return HashOf(SnapshotNow()); }

}  // namespace record
