// How many ticks ahead a locally typed key is scheduled. A key typed at
// tick t is due everywhere at t + delay; it must reach every other machine
// before that machine gets there, or that machine waits. The key travels
// from its machine to the host and on to the others: at most one whole
// round trip of the slowest link. On top come a tick for the moment within
// its tick at which the key was sent, a tick for the receiver's phase and a
// tick of clock disagreement that time sync allows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/platform.h"

namespace net {

inline constexpr double kTickMs = 1000.0 / platform::kRetraceHz;
inline constexpr int kMinInputDelay = 2;
inline constexpr int kMaxInputDelay = 20;  // 285 ms: beyond it the game is better off waiting
inline constexpr int kDelayMarginTicks = 3;

// `rttMs`: the slowest peer's round trip; `jitterMs`: how much it varies.
inline int ChooseInputDelay(double rttMs, double jitterMs) {
    double travel = std::max(0.0, rttMs) + 2 * std::max(0.0, jitterMs);
    int ticks = static_cast<int>(std::ceil(travel / kTickMs)) + kDelayMarginTicks;
    return std::clamp(ticks, kMinInputDelay, kMaxInputDelay);
}

}  // namespace net
