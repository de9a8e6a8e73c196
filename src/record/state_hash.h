// One number for everything that decides what the game does next and what
// it shows: the game's own state, video memory, the colour table, the random
// generator and the keyboard buffer. Two machines (or a replay and its
// recording) that agree on it are at the same point of the same game.
// Kept as values (StateSnapshot), the same state tells what differs between
// two games.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine.h"
#include "state/game_state.h"

namespace record {

// The game state's fields (not the addresses of its buffers, nor the file
// descriptor: they differ from run to run without changing the game; the
// buffers' contents come from ZELKO.PIC and reach the screen through video
// memory), video memory, the colour table with its write position, the
// generator's seed, the keyboard buffer in order and the graphics mode.
uint64_t StateHash();

// A field of the game state that the state hash takes, by its name in the
// record (`ballX`, `score`): where it lies, and its elements' type.
struct GameField {
    enum class Type : uint8_t { U8, I8, U16, I16, F32 };
    const char* name;
    std::size_t offset;
    std::size_t size;   // bytes in all
    std::size_t count;  // elements: 1, or the array's length
    Type type;
};
std::span<const GameField> GameFields();

// The whole state as values.
struct StateSnapshot {
    GameState game;  // its buffer addresses and file descriptor are not part of the state
    std::array<uint8_t, platform::kScreenBytes> vram;
    std::array<uint8_t, platform::kDacBytes> dac;
    uint8_t dacIndex, dacComponent;
    uint32_t randSeed;
    std::vector<platform::Keystroke> keys;  // in the order the game reads them
    int pendingScan;
    bool graphicsMode;
};
StateSnapshot SnapshotNow();

// The state hash of a state kept.
uint64_t HashOf(const StateSnapshot& snapshot);

}  // namespace record
