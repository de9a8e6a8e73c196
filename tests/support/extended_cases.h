// The operands on which SoftExtended must give, bit for bit, what the x87
// gives: random ones over the whole 80-bit range and over the game's, and
// the places where rounding goes wrong (ties, float's rounding points,
// denormals, cancellation, exact and nearly exact roots, the game's
// divisors). Each case makes one line of text with every result in it, so
// the x86-64 test compares SoftExtended's lines with the hardware's, and a
// run on another kind of machine compares its lines with x86-64's.
#pragma once

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "state/extended.h"

namespace zelko_test {

struct Bits80 {
    uint16_t signExponent;
    uint64_t significand;
};

// A value's 80-bit pattern, and the value of a pattern.
template <class T>
struct Pattern;

template <>
struct Pattern<SoftExtended> {
    static Bits80 Of(SoftExtended x) { return {x.SignExponent(), x.Significand()}; }
    static SoftExtended Make(Bits80 b) { return SoftExtended::FromBits(b.signExponent, b.significand); }
};

#if LDBL_MANT_DIG == 64
// The x87 keeps the significand in the low 8 bytes and sign and exponent in
// the next 2 (little-endian).
template <>
struct Pattern<long double> {
    static Bits80 Of(long double x) {
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &x, sizeof x);
        Bits80 b{};
        std::memcpy(&b.significand, bytes, 8);
        std::memcpy(&b.signExponent, bytes + 8, 2);
        return b;
    }
    static long double Make(Bits80 b) {
        unsigned char bytes[sizeof(long double)] = {};
        std::memcpy(bytes, &b.significand, 8);
        std::memcpy(bytes + 8, &b.signExponent, 2);
        long double x;
        std::memcpy(&x, bytes, sizeof x);
        return x;
    }
};
#endif

struct ExtendedCases {
    std::vector<uint32_t> floats;  // bit patterns
    std::vector<int32_t> ints;
    std::vector<uint32_t> unsigneds;
    std::vector<std::pair<Bits80, Bits80>> pairs;
};

namespace extended_cases_detail {

// splitmix64: the same numbers on every machine. Each draw is a statement
// of its own, since the order in which a compiler works out the operands
// of a call or of + and | is its own choice.
class Draws {
public:
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    uint64_t Below(uint64_t n) { return Next() % n; }
    int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<uint64_t>(high - low + 1))); }
    bool Coin() { return (Next() & 1) != 0; }

private:
    uint64_t state_ = 0x5A454C4B4F;
};

constexpr int kBias = 16383;

inline Bits80 Of(SoftExtended x) { return Pattern<SoftExtended>::Of(x); }
inline Bits80 Normal(bool negative, int power, uint64_t significand) {
    return {static_cast<uint16_t>((negative ? 0x8000 : 0) | (kBias + power)), significand};
}
inline Bits80 Negate(Bits80 b) { return {static_cast<uint16_t>(b.signExponent ^ 0x8000), b.significand}; }
inline int Power(Bits80 b) { return (b.signExponent & 0x7FFF) - kBias; }
// magnitude x 2^power, exactly.
inline Bits80 Exact(bool negative, uint64_t magnitude, int power) {
    if (magnitude == 0) return {static_cast<uint16_t>(negative ? 0x8000 : 0), 0};
    const int zeros = std::countl_zero(magnitude);
    return Normal(negative, power + 63 - zeros, magnitude << zeros);
}

inline uint32_t AnyFloat(Draws& d) { return static_cast<uint32_t>(d.Next()); }
// The game's values: a few hundredths up to a few hundred.
inline uint32_t GameFloat(Draws& d) {
    const uint32_t sign = d.Coin() ? 0x80000000u : 0;
    const auto exponent = static_cast<uint32_t>(127 + d.Between(-12, 9));
    return sign | exponent << 23 | static_cast<uint32_t>(d.Below(1u << 23));
}

// The edge operands: zeros, the game's constants and divisors, the ends of
// the range.
inline std::vector<Bits80> Edges() {
    std::vector<Bits80> edges = {
        {0, 0},
        {0x8000, 0},
        Of(SoftExtended::FromDecimal("0.9")),
        Of(SoftExtended::FromDecimal("0.99")),
        Of(SoftExtended::FromDecimal("1.01")),
        Of(SoftExtended::FromDecimal("0.1")),
        Of(SoftExtended::FromDecimal("0.5")),
        {0x7FFF, uint64_t{1} << 63},                 // infinity
        {0x7FFE, ~uint64_t{0}},                      // the largest
        {0x0001, uint64_t{1} << 63},                 // the smallest normal
        {0x0000, 1},                                 // the smallest denormal
        {0x0000, (uint64_t{1} << 63) - 1},           // the largest denormal
        Exact(false, 1, -149),                       // float's smallest denormal
        Exact(false, 1, -150),                       // half of it
        Exact(false, 3, -151),                       // three quarters of it
        Exact(false, 0xFFFFFF, 104),                 // float's largest
        Exact(false, 0x1FFFFFF, 103),                // halfway from there to 2^128
        Normal(false, 127, (uint64_t{1} << 63) + 1)  // 2^127 and a little
    };
    for (int k : {1, 2, 3, 4, 5, 6, 10, 20, 23, 50, 70, 100, 199}) edges.push_back(Exact(false, k, 0));
    const size_t n = edges.size();
    for (size_t k = 0; k < n; ++k) edges.push_back(Negate(edges[k]));
    return edges;
}

// One operand of many kinds.
inline Bits80 Operand(Draws& d, const std::vector<Bits80>& edges) {
    const bool negative = d.Coin();
    switch (d.Below(10)) {
        case 0: {
            uint32_t bits = AnyFloat(d);
            if ((bits >> 23 & 0xFF) == 0xFF) bits &= 0xBFFFFFFF;  // finite
            return Of(extended_detail::BitCast<float>(bits));
        }
        case 1: return Of(extended_detail::BitCast<float>(GameFloat(d)));
        case 2: {
            const int power = d.Between(-70, 70);
            return Normal(negative, power, d.Next() | uint64_t{1} << 63);
        }
        case 3: {
            // Anywhere, the edges and the denormals included.
            const int biased =
                d.Coin() ? d.Between(0, 0x7FFE) : (d.Coin() ? d.Between(0, 70) : d.Between(0x7FB0, 0x7FFE));
            const uint64_t top = biased == 0 ? 0 : uint64_t{1} << 63;
            const uint64_t significand = d.Next() >> d.Below(64);
            return {static_cast<uint16_t>((negative ? 0x8000 : 0) | biased), significand | top};
        }
        case 4: return edges[d.Below(edges.size())];
        case 5: {
            const uint64_t magnitude = d.Below(2001);
            return Exact(negative, magnitude, -static_cast<int>(d.Below(2)));
        }
        case 6: {
            // Short significands, whose products fill just over 64 bits.
            const uint64_t magnitude = d.Next() >> 31 | 1;
            return Exact(negative, magnitude, d.Between(-20, 20));
        }
        case 7: {
            // Next to a rounding point of float: halfway between two floats,
            // or one unit either side, at normal, denormal and huge scales.
            const int scale = d.Coin() ? d.Between(-30, 30) : (d.Coin() ? d.Between(-152, -120) : d.Between(120, 128));
            const uint64_t half = uint64_t{1} << 39;
            const uint64_t low = half + static_cast<uint64_t>(d.Between(-1, 1));
            const uint64_t high = (d.Next() | uint64_t{1} << 63) & ~((half << 1) - 1);
            return Normal(negative, scale, high | (d.Coin() ? low : 0));
        }
        case 8: {
            // Perfect squares of integers and of floats, and their neighbours.
            const uint64_t root = d.Coin() ? d.Next() >> 32 : (d.Next() >> 40) | 1 << 23;
            const int power = d.Between(-40, 40) * 2;
            Bits80 b = Exact(false, root * root | (root == 0), power);
            b.significand += static_cast<uint64_t>(d.Between(-1, 1));
            if ((b.significand >> 63) == 0) b.significand = ~uint64_t{0};
            return b;
        }
        default: {
            const uint64_t magnitude = d.Below(uint64_t{1} << 24);
            return Exact(negative, magnitude, d.Between(-24, 8));
        }
    }
}

// A second operand that meets the first where rounding is hard.
inline Bits80 Partner(Draws& d, Bits80 a, const std::vector<Bits80>& edges) {
    const bool negative = d.Coin();
    switch (d.Below(6)) {
        case 0: {
            // Half a unit in the last place of a, a little more or a little less.
            if (Power(a) - 64 < 1 - kBias || Power(a) > kBias) return Operand(d, edges);
            uint64_t significand = uint64_t{1} << 63;
            const int shift = d.Between(-1, 1);
            if (shift < 0) significand = ~uint64_t{0};
            if (shift > 0) significand += 1;
            return Normal(negative, Power(a) - 64, significand);
        }
        case 1: {
            // Nearly a: the difference cancels most of the bits.
            Bits80 b = a;
            b.significand += static_cast<uint64_t>(d.Between(-3, 3)) << d.Below(64);
            // Neither an unnormal nor a pseudo-denormal: the x87 takes those
            // for other numbers than their bits say.
            if ((b.signExponent & 0x7FFF) == 0)
                b.significand &= ~(uint64_t{1} << 63);
            else
                b.significand |= uint64_t{1} << 63;
            if (d.Coin()) b = Negate(b);
            return b;
        }
        case 2: {
            constexpr int kDivisors[] = {3, 6, 10, 100};
            return Exact(negative, static_cast<uint64_t>(kDivisors[d.Below(4)]), 0);
        }
        case 3: return a;
        default: return Operand(d, edges);
    }
}

}  // namespace extended_cases_detail

inline ExtendedCases MakeExtendedCases() {
    using namespace extended_cases_detail;
    Draws d;
    ExtendedCases cases;
    for (int k = 0; k < 4000; ++k) cases.floats.push_back(AnyFloat(d));
    for (int k = 0; k < 4000; ++k) cases.floats.push_back(GameFloat(d));
    for (uint32_t bits : {0u, 0x80000000u, 1u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x7F800001u, 0x4B800001u})
        cases.floats.push_back(bits);
    for (int k = 0; k < 2000; ++k) cases.ints.push_back(static_cast<int32_t>(d.Next() >> d.Below(64)));
    for (int32_t v : {0, 1, -1, 16777217, -16777217, 16777219, INT32_MAX, INT32_MIN}) cases.ints.push_back(v);
    for (int k = 0; k < 2000; ++k) cases.unsigneds.push_back(static_cast<uint32_t>(d.Next() >> d.Below(64)));
    for (uint32_t v : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFF80u, 0xFFFFFF7Fu}) cases.unsigneds.push_back(v);

    const std::vector<Bits80> edges = Edges();
    for (const Bits80& a : edges)
        for (const Bits80& b : edges) cases.pairs.push_back({a, b});
    for (int k = 0; k < 40000; ++k) {
        const Bits80 a = Operand(d, edges);
        const Bits80 b = d.Coin() ? Partner(d, a, edges) : Operand(d, edges);
        cases.pairs.push_back({a, b});
    }
    // Products that fall below the normal range, where the bits shifted out
    // decide the rounding: (1 + c 2^-63)(1 + d 2^-63) with small odd c, d,
    // mostly just below it, where a shift of a few bits leaves them alone
    // under the rounding bit.
    for (int k = 0; k < 2000; ++k) {
        const auto tiny = [&d, k] {
            const bool negative = d.Coin();
            const int power = -8191 - d.Between(0, k % 2 == 0 ? 4 : 36);
            return Normal(negative, power, (uint64_t{1} << 63) + 2 * d.Below(k % 2 == 0 ? 4 : 8) + 1);
        };
        const Bits80 a = tiny();
        cases.pairs.push_back({a, tiny()});
    }
    return cases;
}

namespace extended_cases_detail {

inline bool IsNaN(Bits80 b) { return (b.signExponent & 0x7FFF) == 0x7FFF && (b.significand << 1) != 0; }

inline std::string Hex(Bits80 b) {
    if (IsNaN(b)) return "nan";
    char text[24];
    std::snprintf(text, sizeof text, "%04X:%016" PRIX64, b.signExponent, b.significand);
    return text;
}

inline std::string Hex(float f) {
    if (f != f) return "nan";
    char text[12];
    std::snprintf(text, sizeof text, "%08" PRIX32, extended_detail::BitCast<uint32_t>(f));
    return text;
}

// A value in full and rounded to float.
template <class T>
std::string Result(T x) {
    return Hex(Pattern<T>::Of(x)) + "/" + Hex(static_cast<float>(x));
}

// The integer conversions, where the value is in their range.
template <class T>
std::string Integers(T x) {
    const int power = Power(Pattern<T>::Of(x));
    const bool negative = x < T(0);
    std::string text;
    text += power < 31 ? std::to_string(static_cast<int32_t>(x)) : "-";
    text += " ";
    text += power < 32 && !negative ? std::to_string(static_cast<uint32_t>(x)) : "-";
    text += " ";
    text += power < 15 ? std::to_string(static_cast<int16_t>(x)) : "-";
    return text;
}

// Every comparison: <, <=, ==, !=, >=, >.
template <class T>
std::string Order(T a, T b) {
    std::string text;
    for (bool holds : {a<b, a <= b, a == b, a != b, a >= b, a> b}) text += holds ? '1' : '0';
    return text;
}

}  // namespace extended_cases_detail

// Every case's line, computed with T, handed to `take` one by one.
template <class T, class Take>
void ForEachExtendedLine(const ExtendedCases& cases, Take take) {
    using namespace extended_cases_detail;
    for (uint32_t bits : cases.floats) {
        const float f = extended_detail::BitCast<float>(bits);
        take("float " + Hex(f) + " " + Result(T(f)) + " " + Integers(T(f)));
    }
    for (int32_t v : cases.ints) take("int " + std::to_string(v) + " " + Result(T(v)) + " " + Integers(T(v)));
    for (uint32_t v : cases.unsigneds)
        take("unsigned " + std::to_string(v) + " " + Result(T(v)) + " " + Integers(T(v)));
    for (const auto& [p, q] : cases.pairs) {
        const T a = Pattern<T>::Make(p), b = Pattern<T>::Make(q);
        take(Hex(p) + " " + Hex(q) + " | " + Result(a + b) + " " + Result(a - b) + " " + Result(a * b) + " " +
             Result(a / b) + " " + Order(a, b) + " | " + Result(Sqrt(a)) + " " + Result(-a) + " " + Result(Fabs(a)) +
             " " + Result(a) + " " + Integers(a));
    }
}

template <class T>
std::vector<std::string> ExtendedLines(const ExtendedCases& cases) {
    std::vector<std::string> lines;
    ForEachExtendedLine<T>(cases, [&lines](std::string line) { lines.push_back(std::move(line)); });
    return lines;
}

}  // namespace zelko_test
