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

// How many lost messages a key's way may meet, one after the other, and the
// game still never wait more often than about once in four minutes (at one
// message every kTicksPerKeys ticks): the way loses `loss` of the messages
// to the host, and through the host on to another machine `relayLoss` more.
inline int LossesInARow(double loss, double relayLoss = 0) {
    constexpr double kMessagesInFourMinutes = 4 * 60 * platform::kRetraceHz / kTicksPerKeys;
    loss = std::clamp(loss, 0.0, 0.9);
    relayLoss = std::clamp(relayLoss, 0.0, 0.9);
    for (int k = 0; k < 8; ++k) {
        // k + 1 losses in all, shared out between the two links.
        double chance = 0;
        for (int first = 0; first <= k + 1; ++first)
            chance += std::pow(loss, first) * std::pow(relayLoss, k + 1 - first);
        if (chance * kMessagesInFourMinutes <= 1) return k;
    }
    return 8;
}

// The way a key takes to the farthest machine: one way's time and how much
// it varies, the share of datagrams lost on its link to the host, and
// whether it goes on through the host (losing `relayLoss` there).
struct KeyPath {
    double oneWayMs = 0;
    double jitterMs = 0;
    double loss = 0;
    bool relayed = false;
    double relayLoss = 0;
};

inline int ChooseInputDelay(const KeyPath& path) {
    const double travel = std::max(0.0, path.oneWayMs) + 2 * std::max(0.0, path.jitterMs);
    const int ticks = static_cast<int>(std::ceil(travel / kTickMs)) + kDelayMarginTicks +
                      (path.relayed ? kRelayTicks : 0) +
                      static_cast<int>(kTicksPerKeys) * LossesInARow(path.loss, path.relayed ? path.relayLoss : 0);
    return std::clamp(ticks, kMinInputDelay, kMaxInputDelay);
}

}  // namespace net
