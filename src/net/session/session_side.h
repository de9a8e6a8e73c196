// What the host's side of a session (host_session.h) and a joining
// machine's (join_session.h) both keep: the transport, the session's clock,
// where the local game stands, the events for the game and the drops; the
// streams of keys that come in, and what goes out to each other machine:
// Keys messages that repeat every tick the receiver has not acknowledged.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "net/session/input_delay.h"
#include "net/session/input_stream.h"
#include "net/session/key_history.h"
#include "net/session/link_meters.h"
#include "net/session/round_trip.h"
#include "net/session/session.h"
#include "net/wire/enet_host.h"
#include "net/wire/rate_limit.h"

namespace net {

// History messages to one machine a second, at most, and at once.
inline constexpr double kHistoryPerSecond = 250;
inline constexpr double kHistoryBurst = 50;

class SessionSide {
public:
    // Where this machine's game stands; keys far beyond it are refused.
    void SetTick(uint32_t tick) { tick_ = tick; }
    std::vector<SessionEvent> TakeEvents() { return std::exchange(events_, {}); }
    const DropCounts& Drops() const { return drops_; }
    Traffic Totals() const { return transport_->Totals(); }
    // The most ticks the keys of `peer` took lately from being scheduled
    // there to being at hand here (lockstep measures it as they come).
    void NoteTransit(uint8_t peer, double ticks) { incoming_[peer % kMaxPeers].transit.Add(ticks, NowMs()); }

protected:
    SessionSide(EnetHost transport, uint32_t outageLimitMs)
        : transport_(std::move(transport)), startMs_(NowMs()), outageLimitMs_(outageLimitMs) {}

    // Milliseconds since the session began: the times pings carry.
    uint32_t Clock() const { return static_cast<uint32_t>(NowMs() - startMs_); }

    // One machine's stream of keys as it comes in here.
    struct Incoming {
        InputStream stream;
        PeakHold transit{kTransitPeriodMs};
        std::optional<uint32_t> lastHash;  // the tick of the last state hash taken
        // Since when this machine's game has needed a tick of the stream's
        // keys that has not come, and where the stream stood then.
        std::optional<uint64_t> missingSince;
        uint32_t missingAt = 0;
        // How long the keys have been missing `now`, with this machine's game
        // at `tick` (0 while they are not). `stalledOnly`: the time counts
        // only while the stream does not move on either.
        uint64_t MissingFor(uint32_t tick, uint64_t now, bool stalledOnly) {
            const bool needed = stream.Next() <= tick;
            if (!needed || (stalledOnly && missingSince && stream.Next() != missingAt)) missingSince.reset();
            if (needed && !missingSince) {
                missingSince = now;
                missingAt = stream.Next();
            }
            return missingSince ? now - *missingSince : 0;
        }
        uint8_t Transit() { return static_cast<uint8_t>(std::min(255.0, std::ceil(transit.Peak(NowMs())))); }
    };
    // What goes from here to one other machine.
    struct Outgoing {
        uint16_t seq = 0;
        uint64_t lastSentMs = 0;
        // What it has of each stream: every tick before this.
        std::array<uint32_t, kMaxPeers> acked{};
        // Each stream's ticks before this were sent reliably (History): the
        // stream's Keys sections begin once it has all of them.
        std::array<uint32_t, kMaxPeers> reliableEnd{};
        // Each stream's latest state hash, and how many more messages repeat it.
        std::array<std::optional<StateHash>, kMaxPeers> hash{};
        std::array<int, kMaxPeers> hashRepeats{};
        LossMeter lossIn;     // of its messages to here
        uint8_t lossOut = 0;  // of the messages from here, as it says
        // Keys of the past still to send it reliably (stream, from, to), and
        // the allowance that paces them.
        std::deque<std::array<uint32_t, 3>> history;
        RateLimit historyPace{kHistoryPerSecond, kHistoryBurst};
        uint8_t Loss() const { return std::max(lossIn.Share256(), lossOut); }
    };
    // One stream as a sender offers it: whose, its delay, its keys so far.
    struct Offer {
        uint8_t peer;
        uint8_t delay;
        const KeyHistory* keys;
    };

    // A Keys message to `to`: its acknowledgements, then a section for every
    // offered stream with ticks it has not acknowledged or a hash to repeat.
    Keys MakeKeys(Outgoing& to, const std::array<std::optional<Ack>, kMaxPeers>& acks, std::span<const Offer> offers);
    void SendKeysTo(PeerHandle handle, Outgoing& to, const std::array<std::optional<Ack>, kMaxPeers>& acks,
                    std::span<const Offer> offers);
    // The ticks [from, to) of a stream go to `out` reliably, as History
    // messages: queued here, sent by SendHistory at a pace the receiver's
    // datagram allowance takes (a long session is thousands of them).
    void QueueHistory(Outgoing& out, uint8_t peer, uint32_t from, uint32_t to);
    void SendHistory(PeerHandle handle, Outgoing& out);

    // Whether a Keys message is due: this machine closed ticks enough for
    // one, or none went for a while.
    bool KeysDue(const Outgoing& to, uint64_t now) const {
        return pendingTicks_ >= kTicksPerKeys || now - to.lastSentMs >= kKeysIntervalMs;
    }

    // A peer's keys, taken into its stream: the ticks not seen before go to
    // `onNew` and then to the game as a Keys event; keys already known are
    // passed over. `delay`: the sender's, or -1 for the session's past.
    void AcceptRun(Incoming& in, uint8_t peer, const KeyRun& run, int delay,
                   const std::function<void(const KeyRun& fresh)>& onNew = {});
    // Whether the run would be taken; if not, it is dropped and counted.
    bool RunFits(const Incoming& in, const KeyRun& run);
    // A peer's state hash, handed to the game once; only for a tick of the
    // hash interval that its keys already reached.
    bool AcceptHash(Incoming& in, uint8_t peer, const StateHash& hash);
    // The round trip a pong measures, added to `rtt`; false (dropped) when it
    // echoes a time never sent.
    bool AcceptPong(const Pong& pong, RoundTrip& rtt);

    std::optional<EnetHost> transport_;  // optional only to be movable-from
    uint32_t id_ = 0;                    // the session's, once known
    uint8_t me_ = kNoPeer;               // this machine's number, once known
    uint32_t tick_ = 0;
    uint64_t startMs_;
    uint32_t outageLimitMs_;
    std::vector<SessionEvent> events_;
    DropCounts drops_;
    std::array<Incoming, kMaxPeers> incoming_{};
    // Streams of keys kept whole: the host keeps every machine's, a joining
    // machine its own.
    std::array<KeyHistory, kMaxPeers> keys_{};
    uint8_t ownDelay_ = kMinInputDelay;  // this machine's input delay
    uint32_t pendingTicks_ = 0;          // closed since the last Keys message
};

}  // namespace net
