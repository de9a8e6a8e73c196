/*
 * Reads the system clock as local time of day, and formats a calendar time as text.
 */
#include "platform/time_of_day.h"

#include <time.h>

namespace platform {

TimeOfDay LocalTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // Nanoseconds are cut, not rounded: 999,999,999 gives hundredth 99, never 100.
    return {static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
            // A leap second shows as second 59 held a little longer.
            static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
            static_cast<uint16_t>(now.tv_nsec / kNanosPerHundredth)};
}

std::string DateTimeStamp(const std::tm& when) {
    char text[64];
    // A four-digit year makes 17 characters plus the terminator, well within the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &when);
    return text;
}

}  // namespace platform
