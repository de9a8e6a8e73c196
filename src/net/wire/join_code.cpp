/*
 * Turns kernel random bytes into eight-character codes and brings typed text to the same canonical
 * characters, so that comparing two codes is a plain comparison of bytes. FillRandom feeds both
 * the codes and RandomWord, and a failure there reaches the caller as nullopt.
 */
#include "net/wire/join_code.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace net {

namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(kAlphabet.size() == 32);

bool FillRandom(void* out, std::size_t size) {
    auto* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        // One call may fill only part of the buffer, so the loop moves on by what it got. A signal
        // that interrupts the call is no failure.
        ssize_t n = getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<char> Canonical(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O') return '0';
    if (c == 'I' || c == 'L') return '1';
    if (kAlphabet.find(c) == std::string_view::npos) return std::nullopt;
    return c;
}

}  // namespace

std::optional<uint32_t> RandomWord() {
    uint32_t v = 0;
    if (!FillRandom(&v, sizeof v)) return std::nullopt;
    return v;
}

std::optional<JoinCode> JoinCode::Random() {
    std::array<uint8_t, kCodeChars> bytes{};
    if (!FillRandom(bytes.data(), bytes.size())) return std::nullopt;
    std::array<char, kCodeChars> chars{};
    // 256 is a multiple of 32, so the low five bits are uniform.
    for (std::size_t i = 0; i < kCodeChars; ++i) chars[i] = kAlphabet[bytes[i] & 31];
    return JoinCode(chars);
}

std::optional<JoinCode> JoinCode::Parse(std::string_view typed) {
    std::array<char, kCodeChars> chars{};
    std::size_t n = 0;
    for (char c : typed) {
        if (c == '-' || c == ' ') continue;
        std::optional<char> k = Canonical(c);
        // The count is tested before the write, so a ninth character is refused instead of landing
        // past the array.
        if (!k || n == kCodeChars) return std::nullopt;
        chars[n++] = *k;
    }
    if (n != kCodeChars) return std::nullopt;
    return JoinCode(chars);
}

std::string JoinCode::ToString() const {
    std::string s(chars_.begin(), chars_.begin() + 4);
    s += '-';
    s.append(chars_.begin() + 4, chars_.end());
    return s;
}

bool JoinCode::Matches(const JoinCode& other) const {
    // Volatile keeps the compiler from ending the loop at the first difference.
    volatile uint8_t diff = 0;
    for (std::size_t i = 0; i < kCodeChars; ++i) diff = diff | static_cast<uint8_t>(chars_[i] ^ other.chars_[i]);
    return diff == 0;
}

}  // namespace net
