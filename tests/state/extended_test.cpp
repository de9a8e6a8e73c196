// SoftExtended against the x87 itself: every operation the game uses, on
// the operands of tests/support/extended_cases.h, must give the same 80-bit
// pattern and the same float; and its decimal constants must be the
// compiler's own.
#include "state/extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "support/extended_cases.h"

using namespace zelko_test;

#if defined(__x86_64__)
// Extended is the hardware type here, so the tests below name SoftExtended outright; using
// Extended would compare the x87 with itself.
static_assert(std::is_same_v<Extended, long double>, "the game on x86-64 computes on the x87 itself");
#endif

namespace {

// A 64-bit significand marks the x87 format. Where long double differs, both tests skip.
constexpr bool kX87 = LDBL_MANT_DIG == 64;

#if LDBL_MANT_DIG == 64
Bits80 BitsOf(long double x) { return Pattern<long double>::Of(x); }
#else
// Lets the constants test compile where Pattern has no long double version; the skip at its top
// keeps this from being called.
Bits80 BitsOf(long double) { return {}; }
#endif
Bits80 BitsOf(SoftExtended x) { return Pattern<SoftExtended>::Of(x); }

// Compares fields, not raw memory, since the struct has padding. Unlike a numeric comparison, this
// tells +0 from -0.
bool operator==(Bits80 a, Bits80 b) { return a.signExponent == b.signExponent && a.significand == b.significand; }

}  // namespace

// Both types work through the same cases and give one text line for each, so a string comparison
// covers every result at once. NaNs all print as "nan", so their sign and payload are not
// compared.
TEST(SoftExtendedTest, GivesTheX87sBitsForEveryOperationOnEveryCase) {
    if (!kX87) GTEST_SKIP() << "no x87 here to compare with";
#if LDBL_MANT_DIG == 64
    const ExtendedCases cases = MakeExtendedCases();
    const std::vector<std::string> soft = ExtendedLines<SoftExtended>(cases);
    const std::vector<std::string> x87 = ExtendedLines<long double>(cases);
    // The loop indexes both lists by one counter, so unequal lengths must stop the test.
    ASSERT_EQ(soft.size(), x87.size());
    int wrong = 0;
    for (size_t k = 0; k < soft.size(); ++k) {
        if (soft[k] == x87[k]) continue;
        // Every mismatch is counted but only the first ten are printed.
        if (++wrong <= 10) ADD_FAILURE() << "case " << k << "\n  x87:  " << x87[k] << "\n  soft: " << soft[k];
    }
    EXPECT_EQ(wrong, 0) << "of " << soft.size() << " cases";
#endif
}

TEST(SoftExtendedTest, DecimalConstantsAreTheNearest80BitValues) {
    if (!kX87) GTEST_SKIP() << "no x87 here to compare with";
    // The game's constants, written as the game writes them.
    const struct {
        const char* text;
        long double value;
    } constants[] = {
        {"0.9", 0.9L},
        {"0.99", 0.99L},
        {"1.01", 1.01L},
        {"0.1", 0.1L},
        {"0.5", 0.5L},
        {"2.0", 2.0L},
        {"3.0", 3.0L},
        {"4.0", 4.0L},
        {"5.0", 5.0L},
        {"6.0", 6.0L},
        {"10.0", 10.0L},
        {"23.0", 23.0L},
        {"50.0", 50.0L},
        {"70.0", 70.0L},
        {"100.0", 100.0L},
        {"199.0", 199.0L},
        {"1e-5", 1e-5L},
        {"0.3e2", 0.3e2L},
        {"1'000.25", 1000.25L},
        {"9999999999999999999", 9999999999999999999.0L},
        {"0.0000000000000000001", 1e-19L},
    };
    for (const auto& c : constants) EXPECT_TRUE(BitsOf(SoftExtended::FromDecimal(c.text)) == BitsOf(c.value)) << c.text;

    // Up to 18 digits and any power of ten it takes, against the C
    // library's reading.
    uint64_t state = 12345;
    // The low bits of such a generator repeat with short periods, so the top 31 are used. The
    // fixed seed gives the same sequence on every run.
    const auto next = [&state](uint64_t n) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (state >> 33) % n;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string digits = std::to_string(next(1000000000)) + std::to_string(next(1000000000));
        // Keeps at least one digit and at most all of the up to 18.
        digits.resize(1 + next(digits.size()));
        const auto point = next(digits.size() + 1);
        const int scale = static_cast<int>(next(39)) - 19;
        // Must be taken before insert() below lengthens digits.
        const int fraction = static_cast<int>(digits.size() - point);
        // Adding fraction to the exponent undoes the point, so the value is the digits times
        // 10^scale. Digits 12345 with point 2 and scale -4 give "12.345e-1", which is 1.2345.
        const std::string text = digits.insert(point, ".") + "e" + std::to_string(scale + fraction);
        const Bits80 soft = BitsOf(SoftExtended::FromDecimal(text));
        const Bits80 library = BitsOf(std::strtold(text.c_str(), nullptr));
        if (!(soft == library)) {
            ADD_FAILURE() << text;
            break;
        }
    }
}
