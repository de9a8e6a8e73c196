// The join code: what a player reads out to a friend so that only that
// friend's machine gets into the session. Eight characters from an alphabet
// without look-alikes (no I, L, O, U), 40 random bits, shown as ABCD-EFGH.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "net/wire/protocol.h"

namespace net {

class JoinCode {
public:
    JoinCode() = default;  // matches no typed code
    // From the kernel's random source; nullopt only if it has none.
    static std::optional<JoinCode> Random();
    // What a player typed: case, spaces and dashes do not matter, and the
    // look-alikes O, I and L read as 0, 1 and 1. Nullopt when it is not a code.
    static std::optional<JoinCode> Parse(std::string_view typed);
    static JoinCode FromWire(const std::array<char, kCodeChars>& chars) { return JoinCode(chars); }

    std::string ToString() const;  // ABCD-EFGH
    const std::array<char, kCodeChars>& Wire() const { return chars_; }

    // Takes the same time wherever the codes differ, so that timing the
    // refusals tells a guesser nothing.
    bool Matches(const JoinCode& other) const;

private:
    explicit JoinCode(const std::array<char, kCodeChars>& chars) : chars_(chars) {}
    std::array<char, kCodeChars> chars_{};
};

// 32 random bits from the kernel's random source (a session id, a seed).
std::optional<uint32_t> RandomWord();

}  // namespace net
