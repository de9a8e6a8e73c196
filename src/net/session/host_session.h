// The hosting machine's side of a session: it takes joins (with the right
// code, while the game is in its menu; later, a player whose place is still
// free since it left, and machines that watch at any time), numbers the
// players 1 to 3, passes every player's keys and state hashes on to the
// others and to the watchers, measures each link and drops a machine it has
// heard nothing from for the outage limit. Watchers send no keys and are
// never waited for: their links count for no one's input delay.
// Single-threaded: the game's loop calls Poll, which never waits longer
// than it is told.
#pragma once

#include <map>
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
    uint32_t outageLimitMs = kOutageLimitMs;
    uint32_t rejoinWindowMs = kRejoinWindowMs;
};

// A machine that left or was dropped: its slot, and the tick its keys end
// at. Another machine may take the slot; its keys then follow on from there.
struct Departed {
    uint8_t peer = 0;
    uint32_t endTick = 0;
    LeaveReason reason = LeaveReason::Quit;
    uint64_t atMs = 0;     // when (NowMs)
    uint32_t address = 0;  // where from: a machine coming back is likely there again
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
    // SetTick, TakeEvents, Drops, Totals, NoteTransit: session_side.h. A
    // machine that joins plays from a little past the first tick the host
    // has not sent its own keys for: no one can have gone past it yet.

    // Handles what arrived, waiting at most `timeoutMs` for something, and
    // sends what is due.
    void Poll(uint32_t timeoutMs);
    // This machine's keys, every tick from 0 on, in order, and the input
    // delay they were scheduled with.
    void SendKeys(const KeyRun& run, int delay);
    void SendStateHash(const StateHash& hash);

    // Every player in the session, the host first.
    std::vector<PeerInfo> Peers() const;
    // How many machines watch.
    int Watchers() const;
    // The input delay the host's keys need to reach every machine in time.
    int InputDelay() const;
    // How long the host has heard nothing from `peer`.
    uint32_t SilentMs(uint8_t peer) const;
    // Every machine that left, in the order they went.
    const std::vector<Departed>& Departures() const { return departed_; }

    // Tells everyone the session is over, and why (the host ended it, or
    // its game went out of step), and waits (bounded) for receipts.
    void Close(LeaveReason why = LeaveReason::HostEnded);

private:
    struct Remote {
        PeerHandle handle = nullptr;
        uint8_t peer = kNoPeer;  // kNoPeer until joined; a watcher's number (IsWatcher) if it watches
        bool Plays() const { return peer < kMaxPeers; }
        bool refused = false;  // told why not; nothing more is heard
        uint64_t connectedMs = 0;
        uint64_t lastHeardMs = 0;
        uint64_t lastPingMs = 0;
        uint64_t pings = 0;
        RateLimit limit{kPacketsPerSecond, kPacketBurst};
        RoundTrip rtt;
        Outgoing out;
        // What it measured of each stream's keys (Ack::transit).
        std::array<uint8_t, kMaxPeers> transit{};
    };

    HostSession(EnetHost transport, const HostConfig& config, uint32_t id);
    Remote* Find(PeerHandle handle);
    void Receive(Remote& from, const TransportEvent& e);
    bool KeysFit(const Remote& from, const Keys& keys);
    void TakeKeys(Remote& from, const Keys& keys);
    void Join(Remote& joining, const JoinRequest& request);
    // The number a player joining now gets: while the game is in its
    // menus, the lowest free one; later only the place of a player that
    // left within the rejoin window (the one that left from the same
    // address first). Nullopt, with the refusal, when there is none.
    std::optional<uint8_t> PlaceFor(const Remote& from, RefuseReason& refusal) const;
    void Watch(Remote& from);
    // A player's machine whose game ended without a word and that joins
    // again comes from the same address, while its old connection has gone
    // quiet but is not yet dropped: that one is dropped now.
    void DropQuietFrom(uint32_t address);
    bool Taken(uint8_t peer) const;
    // Nullopt when the code is right; the refusal otherwise (a guesser's
    // address waits longer after every wrong one).
    std::optional<RefuseReason> JudgeCode(PeerHandle from, const JoinCode& code);
    void Refuse(Remote& to, RefuseReason reason);
    void Forget(PeerHandle handle, LeaveReason reason, bool tellOthers, uint16_t silentTenths = 0);
    void SendTo(const Remote& to, Channel channel, const Message& m);
    void SendToJoined(const Message& m, uint8_t except);
    void SendPeerList();
    void SendKeysToAll();
    void Ping(Remote& r);
    // The most ticks any machine measured for `peer`'s keys lately.
    uint8_t TransitOf(uint8_t peer);

    JoinCode code_;
    std::string gameVersion_;
    uint32_t seed_;
    uint32_t rejoinWindowMs_;
    bool joinable_ = true;
    bool closed_ = false;
    uint64_t lastPeerListMs_ = 0;
    std::array<uint8_t, kMaxPeers> delays_{};  // each machine's input delay, as it says
    std::vector<Remote> remotes_;
    std::vector<Departed> departed_;
    struct Guesser {
        int wrong = 0;
        uint64_t lastMs = 0;
        uint64_t waitUntilMs = 0;
    };
    std::map<uint32_t, Guesser> guessers_;  // by address
};

}  // namespace net
