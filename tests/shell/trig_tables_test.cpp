// The game's sine and cosine tables are the x86-64 C library's sinl and
// cosl of hundredths of a radian, rounded to float, to the bit.
#include "shell/trig_tables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

TEST(TrigTablesTest, AreWhatTheX86LibraryGives) {
#if LDBL_MANT_DIG == 64 && defined(__GLIBC__)
    for (int k = 0; k < kTrigEntries; ++k) {
        const long double angle = static_cast<long double>(k) / 100.0L;
        EXPECT_EQ(std::bit_cast<uint32_t>(kSines[k]), std::bit_cast<uint32_t>(static_cast<float>(sinl(angle))))
            << "sine of " << k << " hundredths";
        EXPECT_EQ(std::bit_cast<uint32_t>(kCosines[k]), std::bit_cast<uint32_t>(static_cast<float>(cosl(angle))))
            << "cosine of " << k << " hundredths";
    }
#else
    GTEST_SKIP() << "the tables come from the x87 and the GNU C library";
#endif
}
