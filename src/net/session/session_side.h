// What the host's side of a session (host_session.h) and a joining
// machine's (join_session.h) both keep: the transport, the session's clock,
// where the local game stands, the events for the game and the drops; and
// what both do with a peer's keys and with a pong.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "net/session/input_stream.h"
#include "net/session/round_trip.h"
#include "net/session/session.h"
#include "net/wire/enet_host.h"

namespace net {

class SessionSide {
public:
    // Where this machine's game stands; keys far beyond it are refused.
    void SetTick(uint32_t tick) { tick_ = tick; }
    std::vector<SessionEvent> TakeEvents() { return std::exchange(events_, {}); }
    const DropCounts& Drops() const { return drops_; }
    Traffic Totals() const { return transport_->Totals(); }

protected:
    explicit SessionSide(EnetHost transport) : transport_(std::move(transport)), startMs_(NowMs()) {}

    // Milliseconds since the session began: the times pings carry.
    uint32_t Clock() const { return static_cast<uint32_t>(NowMs() - startMs_); }

    // A peer's keys, taken into its stream: the ticks not seen before go to
    // `onNew` and then to the game as an Inputs event; keys already known are
    // passed over. A hole or a reach implausibly far ahead is dropped, and
    // then this returns false.
    bool AcceptInputs(InputStream& stream, uint8_t peer, const Inputs& in,
                      const std::function<void(const Inputs& fresh)>& onNew = {});
    // The round trip a pong measures, added to `rtt`; false (dropped) when it
    // echoes a time never sent.
    bool AcceptPong(const Pong& pong, RoundTrip& rtt);

    std::optional<EnetHost> transport_;  // optional only to be movable-from
    uint32_t tick_ = 0;
    uint64_t startMs_;
    std::vector<SessionEvent> events_;
    DropCounts drops_;
};

}  // namespace net
