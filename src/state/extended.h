// The game's extended precision. Every formula of the game is worked out in
// the x87's 80-bit format (a 64-bit significand with its leading bit, a
// 15-bit exponent, rounding to nearest with ties to even) and rounded to
// float only where a field stores it. A recording verifies, and a network
// game stays in step, only where every machine gets the same bits, so the
// game names the format `Extended` and writes its constants as `0.99_ext`.
//
// Where long double is that format (x86-64), Extended is long double and the
// game compiles to what it always did. Elsewhere long double is another
// format (IEEE binary128 on AArch64 Linux and wasm32), and Extended is
// SoftExtended: the same operations, worked out exactly in integers and
// rounded once, as the x87 rounds.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace extended_detail {

// std::bit_cast, which the C++ library of Emscripten 3.1.6 lacks.
template <class To, class From>
constexpr To BitCast(From from) {
    return __builtin_bit_cast(To, from);
}

// An unsigned 128-bit number in two halves; wasm32 has no native one.
struct U128 {
    uint64_t hi = 0, lo = 0;
};

constexpr bool IsZero(U128 x) { return (x.hi | x.lo) == 0; }
constexpr bool Less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
constexpr U128 Add(U128 a, U128 b) {
    const uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
}
constexpr U128 Sub(U128 a, U128 b) { return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo}; }
constexpr int CountLeadingZeros(U128 x) { return x.hi != 0 ? std::countl_zero(x.hi) : 64 + std::countl_zero(x.lo); }

// 0 <= s < 128.
constexpr U128 ShiftLeft(U128 x, int s) {
    if (s == 0) return x;
    if (s >= 64) return {x.lo << (s - 64), 0};
    return {x.hi << s | x.lo >> (64 - s), x.lo << s};
}

// Any s >= 0; the bits shifted out are or-ed into `sticky`.
constexpr U128 ShiftRight(U128 x, int s, bool& sticky) {
    if (s == 0) return x;
    if (s >= 128) {
        sticky = sticky || !IsZero(x);
        return {};
    }
    if (s >= 64) {
        sticky = sticky || x.lo != 0 || (s > 64 && (x.hi << (128 - s)) != 0);
        return {0, x.hi >> (s - 64)};
    }
    sticky = sticky || (x.lo << (64 - s)) != 0;
    return {x.hi >> s, x.lo >> s | x.hi << (64 - s)};
}

constexpr U128 Multiply(uint64_t a, uint64_t b) {
    constexpr uint64_t kLow = 0xFFFFFFFF;
    const uint64_t p00 = (a & kLow) * (b & kLow);
    const uint64_t p01 = (a & kLow) * (b >> 32);
    const uint64_t p10 = (a >> 32) * (b & kLow);
    const uint64_t p11 = (a >> 32) * (b >> 32);
    const uint64_t middle = (p00 >> 32) + (p01 & kLow) + (p10 & kLow);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | (p00 & kLow)};
}

}  // namespace extended_detail

class SoftExtended {
public:
    constexpr SoftExtended() = default;

    // From the game's fields and counts: always exact.
    constexpr SoftExtended(float value) {
        const auto bits = extended_detail::BitCast<uint32_t>(value);
        const bool negative = (bits >> 31) != 0;
        const uint32_t exponent = bits >> 23 & 0xFF;
        const uint32_t fraction = bits & 0x7FFFFF;
        if (exponent == 0xFF) {
            *this = fraction == 0 ? Infinity(negative)
                                  : FromBits(Sign(negative) | kSpecial, kQuiet | uint64_t{fraction} << 40);
        } else if (exponent == 0) {
            *this = Exact(negative, fraction, -149);
        } else {
            *this = Exact(negative, fraction | 0x800000, static_cast<int>(exponent) - 150);
        }
    }
    constexpr SoftExtended(int value)
        : SoftExtended(
              Exact(value < 0, value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value), 0)) {}
    constexpr SoftExtended(unsigned value) : SoftExtended(Exact(false, value, 0)) {}

    // The 80-bit pattern as the x87 stores it: sign and biased exponent, then
    // the significand with its leading bit.
    static constexpr SoftExtended FromBits(uint16_t signExponent, uint64_t significand) {
        SoftExtended x;
        x.signExponent_ = signExponent;
        x.significand_ = significand;
        return x;
    }
    constexpr uint16_t SignExponent() const { return signExponent_; }
    constexpr uint64_t Significand() const { return significand_; }

    // A decimal constant, rounded once: its digits (as many as 64 bits hold)
    // and the power of ten are exact here, so one rounded multiplication or
    // division gives the nearest 80-bit value, as the compiler's own 0.9L.
    static constexpr SoftExtended FromDecimal(std::string_view text) {
        uint64_t digits = 0;
        int scale = 0;
        bool point = false, seen = false;
        size_t at = 0;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '\'') continue;
            if (c == '.' && !point) {
                point = true;
                continue;
            }
            if (c < '0' || c > '9') break;
            seen = true;
            const auto digit = static_cast<uint64_t>(c - '0');
            if (digits > (UINT64_MAX - digit) / 10) throw std::invalid_argument("too many digits for _ext");
            digits = digits * 10 + digit;
            if (point) --scale;
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            bool minus = false;
            if (++at < text.size() && (text[at] == '+' || text[at] == '-')) minus = text[at++] == '-';
            int power = 0;
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && power < 1000; ++at)
                power = power * 10 + (text[at] - '0');
            scale += minus ? -power : power;
        }
        if (!seen || at != text.size()) throw std::invalid_argument("not a decimal constant");
        if (digits == 0) return {};
        for (; digits % 10 == 0 && scale < 0; digits /= 10) ++scale;
        if (scale > 19 || scale < -19) throw std::invalid_argument("power of ten out of range for _ext");
        uint64_t power = 1;
        for (int k = 0; k < (scale < 0 ? -scale : scale); ++k) power *= 10;
        const SoftExtended d = Exact(false, digits, 0), p = Exact(false, power, 0);
        return scale < 0 ? d / p : d * p;
    }

    // Round to nearest, ties to even, directly from the 64-bit significand.
    explicit constexpr operator float() const {
        const uint32_t sign = Negative() ? 0x80000000u : 0;
        if (IsNaN()) return extended_detail::BitCast<float>(sign | 0x7FC00000u);
        if (IsInfinity()) return extended_detail::BitCast<float>(sign | 0x7F800000u);
        if (IsZero()) return extended_detail::BitCast<float>(sign);
        const Unpacked u = Unpack();
        const int exponent = u.exponent + 63;  // the value lies in [2^exponent, 2^(exponent+1))
        if (exponent > 127) return extended_detail::BitCast<float>(sign | 0x7F800000u);
        // 40 bits go from a normal float; more as it sinks below 2^-126.
        const int drop = exponent >= -126 ? 40 : 40 + (-126 - exponent);
        if (drop > 64) return extended_detail::BitCast<float>(sign);
        const uint64_t kept = drop == 64 ? 0 : u.significand >> drop;
        const uint64_t rest = drop == 64 ? u.significand : u.significand & ((uint64_t{1} << drop) - 1);
        const uint64_t half = uint64_t{1} << (drop - 1);
        const uint64_t rounded = kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
        // The leading bit of a normal significand adds one to the exponent
        // field, and a carry out of it another, up to infinity.
        const uint64_t field = exponent >= -126 ? (static_cast<uint64_t>(exponent + 126) << 23) + rounded : rounded;
        return extended_detail::BitCast<float>(sign | static_cast<uint32_t>(field));
    }

    // Truncation toward zero. Beyond the integer's range the result is the
    // x87's "integer indefinite" (the lowest int64), cut to T's width.
    template <std::integral T>
    explicit constexpr operator T() const {
        return static_cast<T>(Truncate());
    }

    friend constexpr SoftExtended operator-(SoftExtended a) {
        return FromBits(static_cast<uint16_t>(a.signExponent_ ^ kSignBit), a.significand_);
    }
    friend constexpr SoftExtended Fabs(SoftExtended a) {
        return FromBits(static_cast<uint16_t>(a.signExponent_ & ~kSignBit), a.significand_);
    }
    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) { return Sum(a, b, false); }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) { return Sum(a, b, true); }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
        const bool negative = a.Negative() != b.Negative();
        if (a.IsNaN() || b.IsNaN()) return Indefinite();
        if (a.IsInfinity() || b.IsInfinity()) return a.IsZero() || b.IsZero() ? Indefinite() : Infinity(negative);
        if (a.IsZero() || b.IsZero()) return Zero(negative);
        const Unpacked x = a.Unpack(), y = b.Unpack();
        return Round(negative, x.exponent + y.exponent, extended_detail::Multiply(x.significand, y.significand), false);
    }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
        const bool negative = a.Negative() != b.Negative();
        if (a.IsNaN() || b.IsNaN()) return Indefinite();
        if (a.IsInfinity()) return b.IsInfinity() ? Indefinite() : Infinity(negative);
        if (b.IsInfinity()) return Zero(negative);
        if (b.IsZero()) return a.IsZero() ? Indefinite() : Infinity(negative);
        if (a.IsZero()) return Zero(negative);
        const Unpacked x = a.Unpack(), y = b.Unpack();
        // 66 quotient bits, long hand: the ratio lies in (1/2, 2), so the
        // 64 kept bits and the rounding bit below them are all there; what
        // is left over only says whether anything follows.
        extended_detail::U128 remainder{0, x.significand};
        const extended_detail::U128 divisor{0, y.significand};
        extended_detail::U128 quotient{};
        for (int bit = 0; bit < 66; ++bit) {
            quotient = extended_detail::ShiftLeft(quotient, 1);
            if (!extended_detail::Less(remainder, divisor)) {
                remainder = extended_detail::Sub(remainder, divisor);
                quotient.lo |= 1;
            }
            remainder = extended_detail::ShiftLeft(remainder, 1);
        }
        return Round(negative, x.exponent - y.exponent - 65, quotient, !extended_detail::IsZero(remainder));
    }
    // Correctly rounded, as the x87's fsqrt.
    friend constexpr SoftExtended Sqrt(SoftExtended a) {
        if (a.IsNaN()) return Indefinite();
        if (a.IsZero()) return a;
        if (a.Negative()) return Indefinite();
        if (a.IsInfinity()) return a;
        const Unpacked u = a.Unpack();
        // The root of significand x 2^shift, a 127- or 128-bit number with
        // the exponent's remainder even, has 64 bits.
        const int shift = (u.exponent - 63) % 2 == 0 ? 63 : 64;
        using extended_detail::U128;
        U128 rest = extended_detail::ShiftLeft({0, u.significand}, shift);
        U128 root{};
        for (U128 bit{uint64_t{1} << 62, 0}; !extended_detail::IsZero(bit);) {
            const U128 trial = extended_detail::Add(root, bit);
            bool unused = false;
            root = extended_detail::ShiftRight(root, 1, unused);
            if (!extended_detail::Less(rest, trial)) {
                rest = extended_detail::Sub(rest, trial);
                root = extended_detail::Add(root, bit);
            }
            bit = extended_detail::ShiftRight(bit, 2, unused);
        }
        // The root is never halfway between two integers: it rounds up
        // exactly when the remainder exceeds it. It cannot carry past 64
        // bits, since the radicand is below 2^128 - 2^64.
        const uint64_t significand = root.lo + (extended_detail::Less(root, rest) ? 1 : 0);
        return FromBits(static_cast<uint16_t>((u.exponent - shift) / 2 + kBias + 63), significand);
    }

    friend constexpr bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == 0; }
    friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) { return Compare(a, b); }

private:
    static constexpr uint16_t kSignBit = 0x8000;
    static constexpr uint16_t kSpecial = 0x7FFF;  // the exponent of infinities and NaNs
    static constexpr int kBias = 16383;
    static constexpr uint64_t kLeading = uint64_t{1} << 63;
    static constexpr uint64_t kQuiet = uint64_t{3} << 62;

    // A finite non-zero value as significand x 2^exponent, the significand's
    // top bit set.
    struct Unpacked {
        int exponent;
        uint64_t significand;
    };

    static constexpr uint16_t Sign(bool negative) { return negative ? kSignBit : 0; }
    static constexpr SoftExtended Zero(bool negative) { return FromBits(Sign(negative), 0); }
    static constexpr SoftExtended Infinity(bool negative) { return FromBits(Sign(negative) | kSpecial, kLeading); }
    // What the x87 gives for an invalid operation (0/0, the root of a
    // negative number, infinity minus infinity).
    static constexpr SoftExtended Indefinite() { return FromBits(kSignBit | kSpecial, kQuiet); }

    constexpr int BiasedExponent() const { return signExponent_ & kSpecial; }
    constexpr bool Negative() const { return (signExponent_ & kSignBit) != 0; }
    constexpr bool IsZero() const { return significand_ == 0 && BiasedExponent() != kSpecial; }
    constexpr bool IsInfinity() const { return BiasedExponent() == kSpecial && significand_ << 1 == 0; }
    constexpr bool IsNaN() const { return BiasedExponent() == kSpecial && significand_ << 1 != 0; }

    constexpr Unpacked Unpack() const {
        // A denormal (exponent field 0) has the scale of the smallest normal.
        const int biased = BiasedExponent() == 0 ? 1 : BiasedExponent();
        const int zeros = std::countl_zero(significand_);
        return {biased - kBias - 63 - zeros, significand_ << zeros};
    }

    // magnitude x 2^exponent, which the 80-bit format holds exactly.
    static constexpr SoftExtended Exact(bool negative, uint64_t magnitude, int exponent) {
        if (magnitude == 0) return Zero(negative);
        const int zeros = std::countl_zero(magnitude);
        return FromBits(static_cast<uint16_t>(Sign(negative) | (exponent - zeros + kBias + 63)), magnitude << zeros);
    }

    // (magnitude + f) x 2^exponent rounded to 64 bits, where 0 < f < 1 when
    // `sticky` is set and f = 0 otherwise. The bit below the 64 kept ones
    // must be a bit of `magnitude`, not of f.
    static constexpr SoftExtended Round(bool negative, int exponent, extended_detail::U128 magnitude, bool sticky) {
        if (extended_detail::IsZero(magnitude) && !sticky) return Zero(negative);
        const int zeros = extended_detail::CountLeadingZeros(magnitude);
        magnitude = extended_detail::ShiftLeft(magnitude, zeros);
        // The upper half is the significand: its value is hi x 2^(exponent+64).
        int biased = exponent - zeros + 64 + 63 + kBias;
        if (biased <= 0) {
            // Below the normal range the significand loses bits to a fixed scale.
            magnitude = extended_detail::ShiftRight(magnitude, 1 - biased, sticky);
            biased = 0;
        }
        constexpr uint64_t kHalf = uint64_t{1} << 63;
        const bool above = (magnitude.lo & (kHalf - 1)) != 0 || sticky;
        uint64_t significand = magnitude.hi;
        if ((magnitude.lo & kHalf) != 0 && (above || (significand & 1) != 0)) {
            if (++significand == 0) {
                significand = kLeading;
                ++biased;
            }
        }
        // A denormal that rounds up to the leading bit is the smallest normal.
        if (biased == 0 && (significand & kLeading) != 0) biased = 1;
        if (biased >= kSpecial) return Infinity(negative);
        return FromBits(static_cast<uint16_t>(Sign(negative) | biased), significand);
    }

    static constexpr SoftExtended Sum(SoftExtended a, SoftExtended b, bool subtract) {
        if (subtract) b = -b;
        if (a.IsNaN() || b.IsNaN()) return Indefinite();
        if (a.IsInfinity() || b.IsInfinity()) {
            if (a.IsInfinity() && b.IsInfinity() && a.Negative() != b.Negative()) return Indefinite();
            return a.IsInfinity() ? a : b;
        }
        if (b.IsZero()) return a.IsZero() ? Zero(a.Negative() && b.Negative()) : a;
        if (a.IsZero()) return b;
        Unpacked x = a.Unpack(), y = b.Unpack();
        bool xNegative = a.Negative(), yNegative = b.Negative();
        if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
            std::swap(x, y);
            std::swap(xNegative, yNegative);
        }
        // Each significand sits 63 bits up, under one bit of headroom, so a
        // difference of exponents up to 63 loses nothing.
        bool sticky = false;
        const extended_detail::U128 big = extended_detail::ShiftLeft({0, x.significand}, 63);
        const extended_detail::U128 small = extended_detail::ShiftRight(
            extended_detail::ShiftLeft({0, y.significand}, 63), x.exponent - y.exponent, sticky);
        if (xNegative == yNegative) return Round(xNegative, x.exponent - 63, extended_detail::Add(big, small), sticky);
        // A lost part of the smaller one takes one unit off, and leaves a
        // fraction that `sticky` keeps.
        const extended_detail::U128 difference =
            extended_detail::Sub(extended_detail::Sub(big, small), {0, sticky ? uint64_t{1} : 0});
        if (extended_detail::IsZero(difference) && !sticky) return Zero(false);
        return Round(xNegative, x.exponent - 63, difference, sticky);
    }

    static constexpr std::partial_ordering Compare(SoftExtended a, SoftExtended b) {
        if (a.IsNaN() || b.IsNaN()) return std::partial_ordering::unordered;
        // Zeros of either sign are equal.
        const bool aNegative = a.Negative() && !a.IsZero(), bNegative = b.Negative() && !b.IsZero();
        if (aNegative != bNegative) return aNegative ? std::partial_ordering::less : std::partial_ordering::greater;
        // Same sign: the magnitudes order as (exponent, significand).
        if (a.BiasedExponent() == b.BiasedExponent() && a.significand_ == b.significand_)
            return std::partial_ordering::equivalent;
        const bool smaller = a.BiasedExponent() != b.BiasedExponent() ? a.BiasedExponent() < b.BiasedExponent()
                                                                      : a.significand_ < b.significand_;
        return smaller != aNegative ? std::partial_ordering::less : std::partial_ordering::greater;
    }

    constexpr int64_t Truncate() const {
        if (IsNaN() || IsInfinity()) return INT64_MIN;
        if (IsZero()) return 0;
        const Unpacked u = Unpack();
        if (u.exponent >= 0) return INT64_MIN;
        if (u.exponent <= -64) return 0;
        const auto magnitude = static_cast<int64_t>(u.significand >> -u.exponent);
        return Negative() ? -magnitude : magnitude;
    }

    uint16_t signExponent_ = 0;
    uint64_t significand_ = 0;
};

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384

using Extended = long double;

constexpr long double operator""_ext(long double value) { return value; }
inline long double Sqrt(long double x) { return std::sqrt(x); }
inline long double Fabs(long double x) { return std::fabs(x); }

#else

using Extended = SoftExtended;

// The value is a constexpr variable, so the compiler works it out in every
// context. (A consteval literal operator would say as much, but Emscripten's
// clang 14 leaves some of its calls for run time and never defines them.)
template <char... kText>
constexpr SoftExtended operator""_ext() {
    constexpr char kDigits[] = {kText..., '\0'};
    constexpr SoftExtended kValue = SoftExtended::FromDecimal(kDigits);
    return kValue;
}

#endif
