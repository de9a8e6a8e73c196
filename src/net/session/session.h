// What the host's and a joining machine's sessions have in common: the
// events they hand to the game, the time limits of every wait, the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "net/wire/protocol.h"

namespace net {

// A machine heard nothing from for this long is gone: until then the
// others wait for it (a link that drops out for a while comes back), then
// they play on without it.
inline constexpr uint32_t kOutageLimitMs = 10000;
// A player that left (or was dropped) may join again while the game is
// under way, and gets its place back, this long after it left.
inline constexpr uint32_t kRejoinWindowMs = 60000;
// A player heard nothing from for this long (its keys come every few dozen
// milliseconds) is taken for gone when a machine at its address joins.
inline constexpr uint32_t kQuietBeforeRejoinMs = 1000;
// A machine heard from whose keys stopped coming (the others need a tick of
// its keys that has not come) is gone too after the outage limit: on the
// host, a machine that answers but holds its keys back; on a joining
// machine, a host that passes on none of someone's keys, this much later
// still, so that the host's own verdict on a silent machine comes first.
inline constexpr uint32_t kHostVerdictMs = 5000;
// A joining machine plays the session from its start to catch up: a host
// that claims more than a day of it (at the retrace rate) is not believed.
inline constexpr uint32_t kMaxSessionTicks = 24 * 3600 * 70;
// State hashes are exchanged at every tick that is a multiple of this.
inline constexpr uint32_t kHashIntervalTicks = 35;
// Pings measure a link (Keys messages keep it heard); past the first few
// they ride in the same datagram as a Keys message.
inline constexpr uint32_t kPingIntervalMs = 500;
// A link just made is measured faster: a joining machine plays, and the
// host chooses its input delay, only once it is known.
inline constexpr uint32_t kFirstPingIntervalMs = 40;
inline constexpr uint64_t kFirstPings = 4;
// A joining machine begins once it has this many round trips to the host,
// or after this long without them.
inline constexpr uint64_t kRoundTripsBeforePlay = 3;
inline constexpr uint32_t kMeasureLimitMs = 800;
// A machine's keys that the host leaves empty beyond where its own were
// sent when it takes that machine in: the newcomer measures its link and
// begins within them, so no one waits for it (a second).
inline constexpr uint32_t kJoinReserveTicks = 70;
// A machine sends a Keys message every this many ticks it closes, and at
// least every kKeysIntervalMs, also when its game stands still, so that
// what was lost is made up for (a little more than the ticks take, so that
// a late wake-up does not send one early).
inline constexpr uint32_t kTicksPerKeys = 2;
inline constexpr uint32_t kKeysIntervalMs = 45;
// A Keys message repeats its sender's latest state hash this many times.
inline constexpr int kHashRepeats = 3;
// The host re-sends who is in the session with fresh link figures this often.
inline constexpr uint32_t kPeerListIntervalMs = 1000;
// A connection that has not asked to join by then is closed. The transport
// sends a lost request again after a wait that doubles each time, from half
// a second: on a link that loses a fifth of its datagrams, the handshake, a
// join request or its answer is lost two or three times in a row now and
// then, and the join must still get in.
inline constexpr uint32_t kJoinRequestLimitMs = 5000;
// A joining machine that has no answer by then gives up.
inline constexpr uint32_t kJoinAnswerLimitMs = 10000;
// Saying goodbye waits at most this long for the other side's receipt.
inline constexpr uint32_t kFarewellLimitMs = 500;
// The transport's own limit lies this far above the session's, so the
// session decides.
inline constexpr uint32_t kTransportGraceMs = 5000;
// The period over which the most ticks a stream's keys took is kept.
inline constexpr uint32_t kTransitPeriodMs = 2000;

inline constexpr uint16_t kDefaultPort = 7070;

struct SessionEvent {
    enum class Kind {
        PeerJoined,
        PeerLeft,   // leave: who, why, where its keys end
        Keys,       // peer, run: ticks not seen before, in order; delay
        StateHash,  // peer, hash
        KeysOwed,   // peer, until: its keys up to there are on their way, whether it plays on or not
        Ended,      // this machine's session is over: why; hostQuit
    };
    explicit SessionEvent(Kind k, uint8_t p = 0) : kind(k), peer(p) {}
    Kind kind;
    uint8_t peer = 0;
    KeyRun run;
    // Keys: the input delay the sender played them at; -1 for keys of the
    // session's past, sent to a machine that joins.
    int delay = -1;
    StateHash hash;
    Leave leave;
    uint32_t until = 0;
    // Ended: the host ended the session (the game ends as a closed window
    // ends it), rather than this machine losing its link; `until` is then
    // the tick the host's game had come to, which this one plays up to.
    bool hostQuit = false;
    // Ended: the host ended it because its game went out of step with
    // another machine's.
    bool outOfStep = false;
    std::string why;
};

struct PeerInfo {
    uint8_t peer = 0;
    LinkState link;  // to the host; nothing for the host itself, or not measured yet
};

// Milliseconds on a steady clock, for the session's timers.
inline uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A leaving machine gives its reason in the transport's farewell, which
// cannot be overtaken or lost the way a last message before it can: the
// reason in the low byte, and above it, for a machine dropped as silent,
// the tenths of a second it was silent; for the host ending the session,
// the tick its game had come to (modulo 2^24: the ticks of three days).
inline uint32_t Farewell(LeaveReason reason, uint32_t detail = 0) {
    return static_cast<uint32_t>(reason) | (detail & 0xFFFFFF) << 8;
}
inline LeaveReason LeaveReasonFrom(uint32_t farewell) {
    const uint32_t reason = farewell & 0xFF;
    return reason >= 1 && reason <= kLastLeaveReason ? static_cast<LeaveReason>(reason) : LeaveReason::Disconnected;
}
inline uint32_t FarewellDetail(uint32_t farewell) { return farewell >> 8; }
// Before saying goodbye, a machine gives the others this long to
// acknowledge all its keys, so that every machine plays the same last ones.
inline constexpr uint32_t kLastKeysLimitMs = 300;

// Seconds for a player to read: "10 s", "2.5 s".
std::string Seconds(double seconds);

// The version a join request names, zero-padded; false if it does not fit.
bool PackVersion(const std::string& version, std::array<char, kVersionChars>& out);

}  // namespace net
