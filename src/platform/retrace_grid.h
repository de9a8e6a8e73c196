// The 70.086 Hz retrace grid: 70086 retraces take exactly 1000 seconds, so
// the pace never drifts however long the game runs. Point k lies at
// k x 10^12 / 70086 nanoseconds, rounded down, on the window host's clock
// and in recordings; on the virtual clocks of whole microseconds (the
// headless host and network play) at k x 10^9 / 70086, rounded up, so that
// every machine that counts the same ticks lands on the same microsecond.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::retrace_grid {

inline constexpr int64_t kPointsPerThousandSeconds = 70086;
static_assert(kPointsPerThousandSeconds == static_cast<int64_t>(kRetraceHz * 1000 + 0.5));

// --- nanoseconds --------------------------------------------------------------

inline constexpr __int128 kNanosPerThousandSeconds = 1'000'000'000'000;

// Retrace number k, in nanoseconds after the grid's origin (k >= 0).
constexpr int64_t PointNanos(int64_t k) {
    return static_cast<int64_t>(k * kNanosPerThousandSeconds / kPointsPerThousandSeconds);
}

// The number of the first retrace strictly after `elapsed` nanoseconds.
constexpr int64_t IndexAfterNanos(int64_t elapsed) {
    if (elapsed < 0) return 0;
    auto k =
        static_cast<int64_t>(elapsed * static_cast<__int128>(kPointsPerThousandSeconds) / kNanosPerThousandSeconds);
    // The estimate is off by at most one either way because PointNanos rounds down.
    while (k > 0 && PointNanos(k - 1) > elapsed) --k;
    while (PointNanos(k) <= elapsed) ++k;
    return k;
}

// --- microseconds -------------------------------------------------------------

inline constexpr uint64_t kMicrosPerThousandSeconds = 1'000'000'000;

constexpr uint64_t PointMicros(uint64_t k) {
    return (k * kMicrosPerThousandSeconds + kPointsPerThousandSeconds - 1) / kPointsPerThousandSeconds;
}

// The first grid point strictly after `micros`.
constexpr uint64_t NextPointMicros(uint64_t micros) {
    return PointMicros(micros * kPointsPerThousandSeconds / kMicrosPerThousandSeconds + 1);
}

}  // namespace platform::retrace_grid
