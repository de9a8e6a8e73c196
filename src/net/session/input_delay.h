// How many ticks ahead a locally typed key is scheduled. A key typed at
// tick t is due everywhere at t + delay; it must reach every other machine
// before that machine gets there, or that machine waits. Its way: it waits
// for the next Keys message (they go every other tick), travels to the host
// and, for another joining machine, waits for the host's next message and
// travels on; the receiver sees it at its next look at the network, and
// time sync lets the machines' clocks differ by up to a tick. A lost message
// is made up for by the next one, two ticks later: on a link that loses
// datagrams, the delay leaves room for as many losses in a row as happen
// less than about once in four minutes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "net/session/session.h"
#include "platform/platform.h"

namespace net {

inline constexpr double kTickMs = 1000.0 / platform::kRetraceHz;
inline constexpr int kMinInputDelay = 2;
// Far beyond any link a game is played over (two seconds); only a bound
// for what a peer may claim.
inline constexpr int kMaxInputDelay = 140;

// The delay's parts besides the link itself, in ticks: the wait for the
// sender's next message, the receiver's next look and the clocks'
// disagreement; and the wait for the host's next message on the way
// through it.
inline constexpr int kDelayMarginTicks = 3;
inline constexpr int kRelayTicks = 2;

// How many messages in a row a link that loses `loss` of them loses less
// than about once in four minutes (at one message every kTicksPerKeys ticks).
inline int LossesInARow(double loss) {
    constexpr double kMessagesPerMinute = 60 * platform::kRetraceHz / kTicksPerKeys;
    constexpr double kOncePerMinutes = 4;
    loss = std::clamp(loss, 0.0, 0.9);
    int k = 0;
    for (double p = loss; k < 8 && p * kMessagesPerMinute * kOncePerMinutes > 1; p *= loss) ++k;
    return k;
}

// The way a key takes to the farthest machine: one way's time and how much
// it varies, the share of datagrams lost on it, and whether it goes through
// the host.
struct KeyPath {
    double oneWayMs = 0;
    double jitterMs = 0;
    double loss = 0;
    bool relayed = false;
};

inline int ChooseInputDelay(const KeyPath& path) {
    const double travel = std::max(0.0, path.oneWayMs) + 2 * std::max(0.0, path.jitterMs);
    const int ticks = static_cast<int>(std::ceil(travel / kTickMs)) + kDelayMarginTicks +
                      (path.relayed ? kRelayTicks : 0) + static_cast<int>(kTicksPerKeys) * LossesInARow(path.loss);
    return std::clamp(ticks, kMinInputDelay, kMaxInputDelay);
}

}  // namespace net
