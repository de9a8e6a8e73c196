// One number for everything that decides what the game does next and what
// it shows: the game's own state, video memory, the colour table, the random
// generator and the keyboard buffer. Two machines (or a replay and its
// recording) that agree on it are at the same point of the same game.
#pragma once

#include <cstdint>

namespace record {

// The game state's fields (not the addresses of its buffers, nor the file
// descriptor: they differ from run to run without changing the game; the
// buffers' contents come from ZELKO.PIC and reach the screen through video
// memory), video memory, the colour table with its write position, the
// generator's seed, the keyboard buffer in order and the graphics mode.
uint64_t StateHash();

}  // namespace record
