// A joining machine's side of a session: it asks the host in with the join
// code, learns its number, the seed and the start tick, sends its keys and
// state hashes to the host and takes everyone else's from it. The host's
// leaving, its silence or a lost connection end the session. Single-threaded
// and never waits longer than Poll is told.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/session/input_stream.h"
#include "net/session/round_trip.h"
#include "net/session/session.h"
#include "net/session/session_side.h"
#include "net/wire/enet_host.h"
#include "net/wire/join_code.h"
#include "net/wire/rate_limit.h"

namespace net {

struct JoinConfig {
    std::string address;
    uint16_t port = kDefaultPort;
    JoinCode code;
    std::string gameVersion;
};

class JoinSession : public SessionSide {
public:
    // Starts connecting; Poll until State() is no longer Joining.
    static std::optional<JoinSession> Start(const JoinConfig& config, std::string& error);
    JoinSession(JoinSession&&) = default;
    JoinSession& operator=(JoinSession&&) = default;
    ~JoinSession() { Close(); }

    enum class State { Joining, Joined, Refused, Failed, Ended };
    State GetState() const { return state_; }
    // Refused: the host's reason. Failed: what went wrong.
    RefuseReason Refusal() const { return refusal_; }
    const std::string& Failure() const { return failure_; }
    // Joined: this machine's number, the seed, the start tick, the delay.
    const Welcome& Welcomed() const { return welcome_; }
    uint32_t Id() const { return id_; }

    // SetTick, TakeEvents, Drops and Totals: session_side.h.
    void Poll(uint32_t timeoutMs);
    void SendInputs(const Inputs& inputs);
    void SendStateHash(const StateHash& hash);

    // Who is in the session, as the host last said, with their round trips.
    std::vector<PeerInfo> Peers() const;
    const RoundTrip& HostRoundTrip() const { return rtt_; }
    // Where the host's game stands now, in ticks, from its last pong: the
    // tick it named (half through, on average), plus half a round trip and
    // the time since (at `speed` times the usual pace, for tests).
    std::optional<double> HostTick(double speed = 1) const;

    // Tells the host this machine leaves, waits (bounded) for its receipt.
    void Close();

private:
    JoinSession(EnetHost transport, const JoinConfig& config);
    void Receive(const TransportEvent& e);
    void Joined(const Message& m);
    void End(LeaveReason reason);
    void Send(Channel channel, const Message& m);

    JoinConfig config_;
    State state_ = State::Joining;
    RefuseReason refusal_ = RefuseReason::WrongCode;
    std::string failure_;
    Welcome welcome_;
    uint32_t id_ = 0;
    uint64_t lastHeardMs_;
    uint64_t lastPingMs_ = 0;
    bool connected_ = false;
    RateLimit limit_{kPacketsPerSecond * kMaxPeers, kPacketBurst* kMaxPeers};
    RoundTrip rtt_;
    uint32_t pongTick_ = 0;
    uint64_t pongAtMs_ = 0;
    PeerList peers_;
    std::array<InputStream, kMaxPeers> inputs_{};
};

std::string_view Describe(JoinSession::State state);

}  // namespace net
