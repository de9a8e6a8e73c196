// What the host's and a joining machine's sessions have in common: the
// events they hand to the game, the time limits of every wait, the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "net/wire/protocol.h"

namespace net {

// A player hears nothing from a machine for this long: it is gone.
inline constexpr uint32_t kSilenceLimitMs = 3000;
// Pings keep a quiet link heard and measure it.
inline constexpr uint32_t kPingIntervalMs = 200;
// The host re-sends who is in the session with fresh round trips this often.
inline constexpr uint32_t kPeerListIntervalMs = 1000;
// A connection that has not asked to join by then is closed.
inline constexpr uint32_t kJoinRequestLimitMs = 2000;
// A joining machine that has no answer by then gives up.
inline constexpr uint32_t kJoinAnswerLimitMs = 5000;
// Saying goodbye waits at most this long for the other side's receipt.
inline constexpr uint32_t kFarewellLimitMs = 500;
// The transport's own limit, above the session's, so the session decides.
inline constexpr uint32_t kTransportTimeoutMs = 5000;

inline constexpr uint16_t kDefaultPort = 7070;

struct SessionEvent {
    enum class Kind {
        PeerJoined,
        PeerLeft,   // peer, reason
        Inputs,     // peer, inputs: ticks not seen before, in order
        StateHash,  // peer, hash
        HostLeft,   // reason; the session is over
    } kind;
    uint8_t peer = 0;
    LeaveReason reason = LeaveReason::Quit;
    Inputs inputs;
    StateHash hash;
};

struct PeerInfo {
    uint8_t peer = 0;
    uint16_t rttMs = 0;  // to the host; 0 for the host itself or not measured yet
};

// Milliseconds on a steady clock, for the session's timers.
inline uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A leaving machine gives its reason in the transport's farewell, which
// cannot be overtaken or lost the way a last message before it can.
inline LeaveReason LeaveReasonFrom(uint32_t farewell) {
    return farewell >= 1 && farewell <= kLastLeaveReason ? static_cast<LeaveReason>(farewell)
                                                         : LeaveReason::Disconnected;
}

// The version a join request names, zero-padded; false if it does not fit.
bool PackVersion(const std::string& version, std::array<char, kVersionChars>& out);

}  // namespace net
