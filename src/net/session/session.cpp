/*
 * Turns a length of time into text for the player, and a version string into the fixed,
 * zero-padded field a join request carries.
 */
#include "net/session/session.h"

#include <cmath>
#include <cstdio>

namespace net {

std::string Seconds(double seconds) {
    char text[32];
    const double tenths = std::round(seconds * 10) / 10;
    // Tested after rounding, so 9.96 becomes 10.0 and reads "10 s" rather than "10.0 s".
    if (tenths == std::floor(tenths))
        std::snprintf(text, sizeof text, "%.0f s", tenths);
    else
        std::snprintf(text, sizeof text, "%.1f s", tenths);
    return text;
}

bool PackVersion(const std::string& version, std::array<char, kVersionChars>& out) {
    out.fill(0);
    if (version.empty() || version.size() > kVersionChars) return false;
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (version[i] < 0x21 || version[i] > 0x7E) return false;
        out[i] = version[i];
    }
    return true;
}

}  // namespace net
