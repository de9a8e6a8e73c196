// A joining machine's side of a session: it asks the host in with the join
// code, learns its number, the seed and the start tick, measures its link
// to the host, sends its keys and state hashes to the host and takes
// everyone else's from it. The host's leaving ends the session; so does
// hearing nothing from the host for the outage limit, or the host dropping
// this machine. Single-threaded and never waits longer than Poll is told.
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
    uint32_t outageLimitMs = kOutageLimitMs;
    bool watch = false;  // to watch the game: the host sends everyone's keys, this machine none
};

class JoinSession : public SessionSide {
public:
    // Starts connecting; Poll until State() is no longer Joining.
    static std::optional<JoinSession> Start(const JoinConfig& config, std::string& error);
    JoinSession(JoinSession&&) = default;
    JoinSession& operator=(JoinSession&&) = default;
    ~JoinSession() { Close(); }

    // Joining lasts until the host answered and the link to it is measured.
    enum class State { Joining, Joined, Refused, Failed, Ended };
    State GetState() const { return state_; }
    // Refused: the host's reason. Failed: what went wrong.
    RefuseReason Refusal() const { return refusal_; }
    const std::string& Failure() const { return failure_; }
    // Joined: this machine's number (a watcher's, IsWatcher, if it
    // watches), the seed, the start tick.
    const Welcome& Welcomed() const { return welcome_; }
    uint32_t Id() const { return id_; }

    // SetTick, TakeEvents, Drops, Totals, NoteTransit: session_side.h.
    void Poll(uint32_t timeoutMs);
    // This machine's keys from the start tick on, in order, and the input
    // delay they were scheduled with.
    void SendKeys(const KeyRun& run, int delay);
    void SendStateHash(const StateHash& hash);

    // Who plays in the session, as the host last said, with their links;
    // how many watch.
    std::vector<PeerInfo> Peers() const;
    int Watchers() const { return peers_.watchers; }
    const RoundTrip& HostRoundTrip() const { return rtt_; }
    // Where the host's game stands now, in ticks, from its last pong: the
    // tick it named (half through, on average), plus half a round trip and
    // the time since (at `speed` times the usual pace, for tests).
    std::optional<double> HostTick(double speed = 1) const;
    // The input delay this machine's keys need to reach every machine in
    // time: through the host to the farthest one.
    int InputDelay() const;
    // How long nothing was heard from `peer`: from the host, by this
    // machine; from another machine, by the host, as it last said.
    uint32_t SilentMs(uint8_t peer) const;

    // Tells the host this machine leaves, and why (the player quit, or its
    // game went out of step), and waits (bounded) for the receipt.
    void Close(LeaveReason why = LeaveReason::Quit);

private:
    JoinSession(EnetHost transport, const JoinConfig& config);
    void Receive(const TransportEvent& e);
    void TakeAnswer(const Message& m);
    std::string Unplayable(const Welcome& welcome) const;
    bool Plays() const { return me_ < kMaxPeers; }
    void Joined(const Message& m);
    bool KeysFit(const Keys& keys);
    void TakeKeys(const Keys& keys);
    // Whether keys of `peer` reaching `end` may come: a machine in the
    // session, or keys it is owed up to where they end.
    bool MayCome(uint8_t peer, uint64_t end) const;
    // `outOfStep`: the host ended it because its game went out of step.
    void End(std::string why, bool hostQuit, uint32_t until = 0, bool outOfStep = false);
    uint32_t FarewellTick(uint32_t low) const;
    void Send(Channel channel, const Message& m);

    JoinConfig config_;
    State state_ = State::Joining;
    bool welcomed_ = false;
    RefuseReason refusal_ = RefuseReason::WrongCode;
    std::string failure_;
    Welcome welcome_;
    uint64_t welcomedMs_ = 0;
    uint64_t lastHeardMs_;
    uint64_t lastPingMs_ = 0;
    uint64_t pings_ = 0;
    bool connected_ = false;
    RateLimit limit_{kPacketsPerSecond * kMaxPeers, kPacketBurst* kMaxPeers};
    RoundTrip rtt_;
    uint32_t pongTick_ = 0;
    uint64_t pongAtMs_ = 0;
    PeerList peers_;
    // Each machine's keys up to here are owed to this one, member or not.
    std::array<uint32_t, kMaxPeers> owed_{};
    Outgoing out_;
    uint8_t transit_ = 0;  // what the others measured of this machine's keys
};

std::string_view Describe(JoinSession::State state);

}  // namespace net
