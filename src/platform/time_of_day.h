// The time of day (platform::TimeOfDay) as a count since midnight, and back:
// in hundredths of a second, the clock's own unit (the random seed,
// recordings, the seed a network session shares), and in microseconds, the
// virtual clocks of the headless host and of network play. The game code
// sees only TimeOfDay; the hosts, recordings and network play count here.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace platform {

inline constexpr uint32_t kHundredthsPerDay = 24 * 3600 * 100;
inline constexpr uint64_t kMicrosPerHundredth = 10'000;
inline constexpr int64_t kNanosPerHundredth = 10'000'000;
inline constexpr uint64_t kMicrosPerDay = kHundredthsPerDay * kMicrosPerHundredth;

namespace time_of_day_detail {
// Exact for any fields; the 32-bit count below is its low half, which is
// what 32-bit arithmetic on the same expression gives.
constexpr uint64_t WideHundredths(TimeOfDay t) {
    return ((static_cast<uint64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}
}  // namespace time_of_day_detail

// Hundredths of a second since midnight.
constexpr uint32_t HundredthsSinceMidnight(TimeOfDay t) {
    return static_cast<uint32_t>(time_of_day_detail::WideHundredths(t));
}

// Microseconds since midnight.
constexpr uint64_t MicrosSinceMidnight(TimeOfDay t) {
    return time_of_day_detail::WideHundredths(t) * kMicrosPerHundredth;
}

// The time of day `hundredths` after midnight (less than a day).
constexpr TimeOfDay TimeOfDayAt(uint32_t hundredths) {
    return {static_cast<uint16_t>(hundredths / 360000), static_cast<uint16_t>(hundredths / 6000 % 60),
            static_cast<uint16_t>(hundredths / 100 % 60), static_cast<uint16_t>(hundredths % 100)};
}

// The machine's local time of day now, to the hundredth (every host's clock).
TimeOfDay LocalTimeOfDay();

// "2026-12-16-204503": a date and time as the files the game names by the
// moment they were made show it (screenshots, kept recordings).
std::string DateTimeStamp(const std::tm& when);

// The time of day `micros` after a midnight, whole days left out.
constexpr TimeOfDay TimeOfDayAtMicros(uint64_t micros) {
    return TimeOfDayAt(static_cast<uint32_t>(micros % kMicrosPerDay / kMicrosPerHundredth));
}

}  // namespace platform
