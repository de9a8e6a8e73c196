/*
 * Computes a table-driven CRC-32 and a multiply-and-fold 64-bit hash. Crc32 keeps nothing between
 * calls, while Hasher carries its state from one Add to the next, so the order and the sizes of
 * the pieces count; Value leaves that state as it is.
 */
#include "record/checksum.h"

#include <array>
#include <cstring>

namespace record {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = MakeCrcTable();

constexpr uint64_t kMul1 = 0xA0761D6478BD642Full;
constexpr uint64_t kMul2 = 0xE7037ED1A0B428DBull;

uint64_t Finalise(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
    // This undoes the complement on return, so passing the CRC of A as crc with B's bytes gives
    // the CRC of A and B joined.
    crc = ~crc;
    for (uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Hasher::Mix(uint64_t word) {
    const unsigned __int128 product = static_cast<unsigned __int128>(state_ ^ word ^ kMul1) * kMul2;
    state_ = static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

void Hasher::Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    length_ += size;
    while (size >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);  // little-endian machines only, like the rest of the game
        Mix(word);
        bytes += 8;
        size -= 8;
    }
    if (size > 0) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, size);
        // The top byte, free in a tail of at most seven, takes its size, so one zero byte and two
        // differ.
        Mix(word ^ (static_cast<uint64_t>(size) << 56));
    }
}

uint64_t Hasher::Value() const { return Finalise(state_ ^ length_); }

}  // namespace record
