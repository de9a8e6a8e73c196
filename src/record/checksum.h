// The two checksums of recordings: CRC-32 for files (the whole
// recording, the ZELKO.PIC it was made with) and a fast 64-bit hash for the
// state of the machine and the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace record {

// CRC-32 (the polynomial of zip and PNG); `crc` continues an earlier run.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

// A 64-bit hash fed piece by piece, eight bytes at a step, so that a whole
// frame of video memory costs a few microseconds. Not for secrets: it tells
// two states apart.
class Hasher {
public:
    void Add(const void* data, std::size_t size);
    void Add(uint64_t value) { Mix(value); }
    uint64_t Value() const;

private:
    void Mix(uint64_t word);
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
    uint64_t length_ = 0;
};

}  // namespace record
