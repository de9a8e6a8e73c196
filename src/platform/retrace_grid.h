// The 70.086 Hz retrace grid on the virtual clocks of whole microseconds
// (the headless host and network play): point k lies at k x 10^9 / 70086
// microseconds, rounded up, in exact integers, so every machine that counts
// the same ticks lands on the same microsecond.
#pragma once

#include <cstdint>

namespace platform::retrace_grid {

inline constexpr uint64_t kPointsPerThousandSeconds = 70086;
inline constexpr uint64_t kMicrosPerThousandSeconds = 1'000'000'000;

constexpr uint64_t PointMicros(uint64_t k) {
    return (k * kMicrosPerThousandSeconds + kPointsPerThousandSeconds - 1) / kPointsPerThousandSeconds;
}

// The first grid point strictly after `micros`.
constexpr uint64_t NextPointMicros(uint64_t micros) {
    return PointMicros(micros * kPointsPerThousandSeconds / kMicrosPerThousandSeconds + 1);
}

}  // namespace platform::retrace_grid
