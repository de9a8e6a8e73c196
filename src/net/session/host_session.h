// The hosting machine's side of a session: it takes joins (with the right
// code, while the game is in its menu), numbers the machines 1 to 3, passes
// every machine's keys and state hashes on to the others, measures each
// link and drops a machine that falls silent. Single-threaded: the game's
// loop calls Poll, which never waits longer than it is told.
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

struct HostConfig {
    std::string address;  // empty: every interface
    uint16_t port = kDefaultPort;
    JoinCode code;
    std::string gameVersion;
    uint32_t seed = 0;
};

class HostSession : public SessionSide {
public:
    static std::optional<HostSession> Open(const HostConfig& config, std::string& error);
    HostSession(HostSession&&) = default;
    HostSession& operator=(HostSession&&) = default;
    ~HostSession() { Close(); }

    uint16_t Port() const { return transport_->Port(); }
    uint32_t Id() const { return id_; }

    // Joins are taken only while this is true (the start-up wait, the menu).
    void SetJoinable(bool joinable) { joinable_ = joinable; }
    // SetTick, TakeEvents, Drops and Totals: session_side.h. A machine that
    // joins plays from the first tick the host has not sent its own keys
    // for: no one can have gone past it yet.

    // Handles what arrived, waiting at most `timeoutMs` for something.
    void Poll(uint32_t timeoutMs);
    // This machine's keys, every tick from 0 on, in order.
    void SendInputs(const Inputs& inputs);
    void SendStateHash(const StateHash& hash);

    // Every machine in the session, the host first.
    std::vector<PeerInfo> Peers() const;
    // The input delay the slowest link asks for.
    int InputDelay() const;

    // Tells everyone the session is over and waits (bounded) for receipts.
    void Close();

private:
    struct Remote {
        PeerHandle handle = nullptr;
        uint8_t peer = kNoPeer;  // kNoPeer until joined
        bool refused = false;    // told why not; nothing more is heard
        uint64_t connectedMs = 0;
        uint64_t lastHeardMs = 0;
        uint64_t lastPingMs = 0;
        RateLimit limit{kPacketsPerSecond, kPacketBurst};
        RoundTrip rtt;
        InputStream inputs;
    };

    HostSession(EnetHost transport, const HostConfig& config, uint32_t id);
    Remote* Find(PeerHandle handle);
    void Receive(Remote& from, const TransportEvent& e);
    void Join(Remote& from, const JoinRequest& request);
    void Refuse(Remote& to, RefuseReason reason);
    void Forget(PeerHandle handle, LeaveReason reason, bool tellOthers);
    void SendTo(const Remote& to, Channel channel, const Message& m);
    void SendToJoined(const Message& m, uint8_t except);
    void SendPeerList();

    // Every key of every machine since the session began, by tick: a machine
    // that joins runs the game from its start, so it is sent all of it.
    struct History {
        uint32_t length = 0;  // ticks known
        std::vector<std::pair<uint32_t, platform::Keystroke>> keys;
        void Append(const Inputs& in);
        // The ticks [from, to) as messages of at most kMaxTicksPerInputs ticks.
        std::vector<Inputs> Slice(uint32_t from, uint32_t to) const;
    };
    void SendHistory(const Remote& to, uint8_t peer, uint32_t from, uint32_t till);

    std::array<History, kMaxPeers> history_;
    JoinCode code_;
    std::string gameVersion_;
    uint32_t id_;
    uint32_t seed_;
    bool joinable_ = true;
    bool closed_ = false;
    uint64_t lastPeerListMs_ = 0;
    std::vector<Remote> remotes_;
};

}  // namespace net
