#include "net/session/host_session.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "net/session/input_delay.h"

namespace net {

namespace {
// Far more connections than machines: strangers knocking (or pretending to)
// leave room for the players, and the transport pushes out the oldest of
// them when they do not (enet_host.h).
constexpr int kConnectionSlots = 32;
// Join-code guessing: an address may give a few wrong codes; after that
// each wrong one makes it wait twice as long before its next request is
// judged at all (1 s, 2 s, 4 s, ... up to a minute). Requests meanwhile are
// refused unread. Kept for this many addresses, the longest quiet forgotten.
constexpr int kFreeWrongCodes = 3;
constexpr uint64_t kFirstBackOffMs = 1000;
constexpr uint64_t kLongestBackOffMs = 60000;
constexpr std::size_t kGuessersKept = 256;

uint8_t Tenths(uint64_t ms) { return static_cast<uint8_t>(std::min<uint64_t>(255, ms / 100)); }
}  // namespace

std::optional<HostSession> HostSession::Open(const HostConfig& config, std::string& error) {
    std::optional<uint32_t> id = RandomWord();
    if (!id) {
        error = "no random source for the session id";
        return std::nullopt;
    }
    std::optional<EnetHost> transport = EnetHost::Listen(config.address, config.port, kConnectionSlots, error);
    if (!transport) return std::nullopt;
    // 0 means "no session yet" on the wire.
    return HostSession(std::move(*transport), config, *id == 0 ? 1 : *id);
}

HostSession::HostSession(EnetHost transport, const HostConfig& config, uint32_t id)
    : SessionSide(std::move(transport), config.outageLimitMs),
      code_(config.code),
      gameVersion_(config.gameVersion),
      seed_(config.seed),
      rejoinWindowMs_(config.rejoinWindowMs) {
    id_ = id;
    me_ = 0;
}

HostSession::Remote* HostSession::Find(PeerHandle handle) {
    auto it = std::find_if(remotes_.begin(), remotes_.end(), [&](const Remote& r) { return r.handle == handle; });
    return it == remotes_.end() ? nullptr : &*it;
}

void HostSession::SendTo(const Remote& to, Channel channel, const Message& m) {
    transport_->Send(to.handle, channel, Encode(m));
}

void HostSession::SendToJoined(const Message& m, uint8_t except) {
    std::vector<uint8_t> bytes = Encode(m);
    for (const Remote& r : remotes_)
        if (r.peer != kNoPeer && r.peer != except) transport_->Send(r.handle, Channel::Ordered, bytes);
}

void HostSession::Poll(uint32_t timeoutMs) {
    if (closed_) return;
    for (TransportEvent& e : transport_->Service(timeoutMs)) {
        switch (e.kind) {
            case TransportEvent::Kind::Connect: {
                Remote r;
                r.handle = e.peer;
                r.connectedMs = r.lastHeardMs = NowMs();
                EnetHost::SetTimeout(e.peer, outageLimitMs_ + kTransportGraceMs);
                remotes_.push_back(std::move(r));
                break;
            }
            case TransportEvent::Kind::Receive:
                if (Remote* r = Find(e.peer)) Receive(*r, e);
                break;
            case TransportEvent::Kind::Disconnect: Forget(e.peer, LeaveReasonFrom(e.data), true); break;
        }
    }
    drops_.counts[static_cast<std::size_t>(Drop::RateLimited)] += transport_->TakeLimitedDatagrams();

    const uint64_t now = NowMs();
    std::vector<PeerHandle> late;
    std::vector<std::tuple<PeerHandle, LeaveReason, uint16_t>> gone;
    for (Remote& r : remotes_) {
        if (r.peer == kNoPeer) {
            if (now - r.connectedMs > kJoinRequestLimitMs) late.push_back(r.handle);
            continue;
        }
        SendHistory(r.handle, r.out);
        if (now - r.lastHeardMs > outageLimitMs_) {
            gone.emplace_back(r.handle, LeaveReason::Silent, static_cast<uint16_t>((now - r.lastHeardMs) / 100));
            continue;
        }
        // Heard from, but its keys do not come: as good as silent.
        if (const uint64_t missing = r.Plays() ? incoming_[r.peer].MissingFor(tick_, now, false) : 0;
            missing > outageLimitMs_) {
            gone.emplace_back(r.handle, LeaveReason::KeysMissing, static_cast<uint16_t>(missing / 100));
            continue;
        }
        // A new link is measured quickly: the input delay waits for it.
        if (r.pings < kFirstPings && now - r.lastPingMs >= kFirstPingIntervalMs) Ping(r);
    }
    for (PeerHandle h : late) {
        transport_->DropNow(h);
        Forget(h, LeaveReason::Silent, false);
    }
    for (const auto& [h, why, tenths] : gone) {
        // It is told why, should it still hear the host.
        transport_->DropNow(h, Farewell(why, tenths));
        Forget(h, why, true, tenths);
    }
    if (now - lastPeerListMs_ >= kPeerListIntervalMs) SendPeerList();
    SendKeysToAll();
    transport_->Flush();
}

void HostSession::Ping(Remote& r) {
    r.lastPingMs = NowMs();
    ++r.pings;
    SendTo(r, Channel::Unordered, {id_, 0, net::Ping{Clock(), tick_}});
}

void HostSession::SendKeysToAll() {
    const uint64_t now = NowMs();
    bool sent = false;
    for (Remote& r : remotes_) {
        if (r.peer == kNoPeer || !KeysDue(r.out, now)) continue;
        if (now - r.lastPingMs >= kPingIntervalMs) Ping(r);
        std::array<std::optional<Ack>, kMaxPeers> acks{};
        if (r.Plays()) acks[r.peer] = Ack{incoming_[r.peer].stream.Next(), TransitOf(r.peer)};
        std::vector<Offer> offers;
        for (uint8_t p = 0; p < kMaxPeers; ++p)
            if (p != r.peer && (p == 0 || keys_[p].Length() > 0))
                offers.push_back({p, p == 0 ? ownDelay_ : delays_[p], &keys_[p]});
        SendKeysTo(r.handle, r.out, acks, offers);
        sent = true;
    }
    if (sent) pendingTicks_ = 0;
}

uint8_t HostSession::TransitOf(uint8_t peer) {
    uint8_t most = incoming_[peer].Transit();
    for (const Remote& r : remotes_)
        if (r.Plays() && r.peer != peer) most = std::max(most, r.transit[peer]);
    return most;
}

void HostSession::Receive(Remote& from, const TransportEvent& e) {
    const uint64_t now = NowMs();
    // Ordered messages were already taken by the transport (and bounded by
    // its datagram limit); losing one would leave a hole.
    if (e.channel == Channel::Unordered && !from.limit.Allow(now)) {
        drops_.Add(Drop::RateLimited);
        return;
    }
    Decoded d = Decode(e.bytes);
    if (!d.message) {
        drops_.Add(d.drop);
        // A machine of another protocol version gets told why, once.
        if (d.drop == Drop::BadVersion && from.peer == kNoPeer && !from.refused)
            Refuse(from, RefuseReason::ProtocolVersion);
        return;
    }
    Message& m = *d.message;
    if (from.refused) return drops_.Add(Drop::Unexpected);
    if (from.peer == kNoPeer) {
        if (auto* request = std::get_if<JoinRequest>(&m.body))
            Join(from, *request);
        else
            drops_.Add(Drop::Unexpected);
        return;
    }
    if (m.session != id_) return drops_.Add(Drop::ForeignSession);
    if (m.peer != from.peer) return drops_.Add(Drop::WrongPeer);

    if (auto* keys = std::get_if<Keys>(&m.body)) {
        if (!KeysFit(from, *keys)) return;
        TakeKeys(from, *keys);
    } else if (auto* ping = std::get_if<net::Ping>(&m.body)) {
        SendTo(from, Channel::Unordered, {id_, 0, Pong{ping->sentMs, tick_}});
    } else if (auto* pong = std::get_if<Pong>(&m.body)) {
        if (!AcceptPong(*pong, from.rtt)) return;
    } else if (auto* leave = std::get_if<Leave>(&m.body)) {
        if (leave->peer != from.peer) return drops_.Add(Drop::BadField);
        PeerHandle h = from.handle;
        transport_->DisconnectLater(h);
        Forget(h, leave->reason, true);
        return;
    } else {
        return drops_.Add(Drop::Unexpected);
    }
    from.lastHeardMs = now;
}

// A joining machine's Keys message is judged whole before any of it is
// taken: only its own keys, acknowledgements of ticks that were sent, runs
// that follow on from what came before and stay near the game's tick.
bool HostSession::KeysFit(const Remote& from, const Keys& keys) {
    for (uint8_t p = 0; p < kMaxPeers; ++p) {
        if (!keys.acks[p]) continue;
        if (p == from.peer) {
            drops_.Add(Drop::BadField);
            return false;
        }
        if (keys.acks[p]->next > keys_[p].Length()) {
            drops_.Add(Drop::BadTicks);
            return false;
        }
    }
    for (const Section& s : keys.sections) {
        if (s.peer != from.peer) {
            drops_.Add(Drop::WrongPeer);
            return false;
        }
        if (s.delay > kMaxInputDelay) {
            drops_.Add(Drop::BadField);
            return false;
        }
        if (!RunFits(incoming_[s.peer], s.run)) return false;
    }
    return true;
}

void HostSession::TakeKeys(Remote& from, const Keys& keys) {
    from.out.lossIn.Received(keys.seq);
    from.out.lossOut = keys.lossSeen;
    for (uint8_t p = 0; p < kMaxPeers; ++p) {
        if (!keys.acks[p]) continue;
        from.out.acked[p] = std::max(from.out.acked[p], keys.acks[p]->next);
        from.transit[p] = keys.acks[p]->transit;
    }
    for (const Section& s : keys.sections) {
        const uint8_t p = s.peer;
        delays_[p] = s.delay;
        AcceptRun(incoming_[p], p, s.run, s.delay, [&](const KeyRun& fresh) { keys_[p].Append(fresh); });
        if (s.hash && AcceptHash(incoming_[p], p, *s.hash)) {
            for (Remote& r : remotes_) {
                if (r.peer == kNoPeer || r.peer == p) continue;
                r.out.hash[p] = s.hash;
                r.out.hashRepeats[p] = kHashRepeats;
            }
        }
    }
}

std::optional<RefuseReason> HostSession::JudgeCode(PeerHandle from, const JoinCode& code) {
    const uint32_t address = EnetHost::AddressOf(from);
    const uint64_t now = NowMs();
    auto it = guessers_.find(address);
    if (it != guessers_.end() && now < it->second.waitUntilMs) return RefuseReason::Guessing;
    if (code_.Matches(code)) {
        if (it != guessers_.end()) guessers_.erase(it);
        return std::nullopt;
    }
    if (it == guessers_.end()) {
        if (guessers_.size() >= kGuessersKept)
            guessers_.erase(std::min_element(guessers_.begin(), guessers_.end(), [](const auto& a, const auto& b) {
                return a.second.lastMs < b.second.lastMs;
            }));
        it = guessers_.emplace(address, Guesser{}).first;
    }
    Guesser& g = it->second;
    g.lastMs = now;
    if (++g.wrong >= kFreeWrongCodes) {
        const int doublings = std::min(g.wrong - kFreeWrongCodes, 6);
        g.waitUntilMs = now + std::min(kLongestBackOffMs, kFirstBackOffMs << doublings);
    }
    return RefuseReason::WrongCode;
}

void HostSession::Join(Remote& joining, const JoinRequest& request) {
    std::array<char, kVersionChars> ours{};
    PackVersion(gameVersion_, ours);
    // The code is judged first, so that a stranger learns nothing else.
    if (auto refused = JudgeCode(joining.handle, JoinCode::FromWire(request.code))) return Refuse(joining, *refused);
    if (request.gameVersion != ours) return Refuse(joining, RefuseReason::GameVersion);
    if (request.watch) return Watch(joining);
    const PeerHandle handle = joining.handle;
    if (!joinable_) DropQuietFrom(EnetHost::AddressOf(handle));
    // Dropping another connection moved the joining one's record.
    Remote& from = *Find(handle);
    RefuseReason refusal = RefuseReason::Full;
    const std::optional<uint8_t> place = PlaceFor(from, refusal);
    if (!place) return Refuse(from, refusal);
    const uint8_t number = *place;

    // The newcomer's keys start a second past where the host's own have not
    // been sent yet; before that its ticks are empty (or keep what a machine
    // of the same number typed before it left).
    KeyHistory& mine = keys_[number];
    const uint32_t filledFrom = mine.Length();
    const uint32_t start = std::max(keys_[0].Length(), filledFrom) + kJoinReserveTicks;
    mine.FillTo(start);
    incoming_[number] = Incoming{};
    incoming_[number].stream = InputStream(start);
    delays_[number] = 0;

    from.peer = number;
    from.lastHeardMs = NowMs();
    transport_->Admit(from.handle);
    from.out = Outgoing{};
    from.transit = {};
    Welcome welcome{number, seed_, start, ownDelay_, {}};
    for (uint8_t p = 0; p < kMaxPeers; ++p) welcome.historyEnds[p] = keys_[p].Length();
    SendTo(from, Channel::Ordered, {id_, 0, welcome});
    // Everyone learns who is in before the keys that name the newcomer.
    SendPeerList();
    for (Remote& r : remotes_) {
        if (r.peer == kNoPeer) continue;
        if (r.peer == number) {
            for (uint8_t p = 0; p < kMaxPeers; ++p) QueueHistory(r.out, p, 0, keys_[p].Length());
        } else {
            QueueHistory(r.out, number, filledFrom, start);
        }
        SendHistory(r.handle, r.out);
    }
    events_.emplace_back(SessionEvent::Kind::PeerJoined, number);
    SessionEvent fill{SessionEvent::Kind::Keys, number};
    fill.run = KeyRun{filledFrom, start - filledFrom, {}};
    events_.push_back(std::move(fill));
}

void HostSession::DropQuietFrom(uint32_t address) {
    const uint64_t now = NowMs();
    std::vector<std::pair<PeerHandle, uint16_t>> quiet;
    for (const Remote& r : remotes_)
        if (r.Plays() && EnetHost::AddressOf(r.handle) == address && now - r.lastHeardMs >= kQuietBeforeRejoinMs)
            quiet.emplace_back(r.handle, static_cast<uint16_t>((now - r.lastHeardMs) / 100));
    for (const auto& [h, tenths] : quiet) {
        transport_->DropNow(h, Farewell(LeaveReason::Silent, tenths));
        Forget(h, LeaveReason::Silent, true, tenths);
    }
}

bool HostSession::Taken(uint8_t peer) const {
    return std::any_of(remotes_.begin(), remotes_.end(), [&](const Remote& r) { return r.peer == peer; });
}

std::optional<uint8_t> HostSession::PlaceFor(const Remote& from, RefuseReason& refusal) const {
    std::vector<uint8_t> free;
    for (uint8_t p = 1; p < kMaxPeers; ++p)
        if (!Taken(p)) free.push_back(p);
    refusal = RefuseReason::Full;
    if (free.empty()) return std::nullopt;
    if (joinable_) return free.front();
    // The game is under way: a free place counts by the last machine that
    // left it.
    const uint64_t now = NowMs();
    const uint32_t address = EnetHost::AddressOf(from.handle);
    const Departed* chosen = nullptr;
    bool expired = false;
    for (uint8_t p : free) {
        auto last = std::find_if(departed_.rbegin(), departed_.rend(), [&](const Departed& d) { return d.peer == p; });
        if (last == departed_.rend()) continue;
        if (now - last->atMs > rejoinWindowMs_) {
            expired = true;
            continue;
        }
        const bool better = !chosen || (last->address == address && chosen->address != address) ||
                            ((last->address == address) == (chosen->address == address) && last->atMs < chosen->atMs);
        if (better) chosen = &*last;
    }
    if (chosen) return chosen->peer;
    refusal = expired ? RefuseReason::PlaceGone : RefuseReason::NotJoinable;
    return std::nullopt;
}

// A watcher gets everyone's keys so far and from now on, and the state
// hashes; it sends only what it has of them (so that what is lost comes
// again) and its pings.
void HostSession::Watch(Remote& from) {
    if (Watchers() >= kMaxWatchers) return Refuse(from, RefuseReason::NoRoomToWatch);
    uint8_t number = kFirstWatcher;
    while (Taken(number)) ++number;
    from.peer = number;
    from.lastHeardMs = NowMs();
    transport_->Admit(from.handle);
    from.out = Outgoing{};
    from.transit = {};
    Welcome welcome{number, seed_, keys_[0].Length(), ownDelay_, {}};
    for (uint8_t p = 0; p < kMaxPeers; ++p) welcome.historyEnds[p] = keys_[p].Length();
    SendTo(from, Channel::Ordered, {id_, 0, welcome});
    SendPeerList();
    for (uint8_t p = 0; p < kMaxPeers; ++p) QueueHistory(from.out, p, 0, keys_[p].Length());
    SendHistory(from.handle, from.out);
}

void HostSession::Refuse(Remote& to, RefuseReason reason) {
    to.refused = true;
    SendTo(to, Channel::Ordered, {id_, 0, net::Refuse{reason}});
    transport_->DisconnectLater(to.handle);
}

void HostSession::Forget(PeerHandle handle, LeaveReason reason, bool tellOthers, uint16_t silentTenths) {
    auto it = std::find_if(remotes_.begin(), remotes_.end(), [&](const Remote& r) { return r.handle == handle; });
    if (it == remotes_.end()) return;
    uint8_t peer = it->peer;
    const uint32_t address = EnetHost::AddressOf(handle);
    remotes_.erase(it);
    if (peer == kNoPeer || !tellOthers) return;
    if (IsWatcher(peer)) return SendPeerList();
    // Its keys end where the host's knowledge of them ends: the others are
    // sent them up to there, and play none after.
    const Leave leave{peer, reason, keys_[peer].Length(), silentTenths};
    departed_.push_back({peer, leave.endTick, reason, NowMs(), address});
    SessionEvent e{SessionEvent::Kind::PeerLeft, peer};
    e.leave = leave;
    events_.push_back(std::move(e));
    SendToJoined({id_, 0, leave}, kNoPeer);
    SendPeerList();
}

void HostSession::SendPeerList() {
    lastPeerListMs_ = NowMs();
    PeerList list;
    list.mask = 1;
    for (const PeerInfo& p : Peers()) {
        list.mask |= static_cast<uint8_t>(1u << p.peer);
        list.links[p.peer] = p.link;
    }
    list.watchers = static_cast<uint8_t>(Watchers());
    SendToJoined({id_, 0, list}, kNoPeer);
}

void HostSession::SendKeys(const KeyRun& run, int delay) {
    if (closed_) return;
    keys_[0].Append(run);
    ownDelay_ = static_cast<uint8_t>(std::clamp(delay, 0, kMaxInputDelay));
    pendingTicks_ += run.count;
}

void HostSession::SendStateHash(const StateHash& hash) {
    for (Remote& r : remotes_) {
        r.out.hash[0] = hash;
        r.out.hashRepeats[0] = kHashRepeats;
    }
}

std::vector<PeerInfo> HostSession::Peers() const {
    const uint64_t now = NowMs();
    std::vector<PeerInfo> peers{{0, {}}};
    for (const Remote& r : remotes_)
        if (r.Plays())
            peers.push_back({r.peer, LinkState{static_cast<uint16_t>(std::min(r.rtt.Smoothed(), 65535.0)), r.out.Loss(),
                                               Tenths(now - r.lastHeardMs)}});
    std::sort(peers.begin(), peers.end(), [](const PeerInfo& a, const PeerInfo& b) { return a.peer < b.peer; });
    return peers;
}

int HostSession::Watchers() const {
    return static_cast<int>(
        std::count_if(remotes_.begin(), remotes_.end(), [](const Remote& r) { return IsWatcher(r.peer); }));
}

uint32_t HostSession::SilentMs(uint8_t peer) const {
    for (const Remote& r : remotes_)
        if (r.peer == peer) return static_cast<uint32_t>(NowMs() - r.lastHeardMs);
    return 0;
}

int HostSession::InputDelay() const {
    int delay = kMinInputDelay;
    for (const Remote& r : remotes_) {
        if (!r.Plays()) continue;
        if (r.rtt.Known())
            delay = std::max(delay, ChooseInputDelay({r.rtt.Smoothed() / 2, r.rtt.Variation(), r.out.Loss() / 256.0}));
        // What the others measured of the host's keys: more than the links
        // alone explain is made room for too.
        if (r.transit[0] > 0) delay = std::max(delay, r.transit[0] + 1);
    }
    return std::min(delay, kMaxInputDelay);
}

void HostSession::Close(LeaveReason why) {
    if (closed_ || !transport_ || !transport_->Valid()) return;
    // Every machine gets all the keys the host has, its own and the others'.
    const uint64_t keysBy = NowMs() + kLastKeysLimitMs;
    auto allAcked = [&] {
        for (const Remote& r : remotes_)
            for (uint8_t p = 0; p < kMaxPeers && r.peer != kNoPeer; ++p)
                if (p != r.peer && r.out.acked[p] < keys_[p].Length()) return false;
        return true;
    };
    while (!allAcked() && NowMs() < keysBy) Poll(5);
    closed_ = true;
    for (const Remote& r : remotes_) transport_->DisconnectLater(r.handle, Farewell(why, tick_));
    transport_->Flush();
    uint64_t until = NowMs() + kFarewellLimitMs;
    while (!remotes_.empty() && NowMs() < until) {
        for (TransportEvent& e : transport_->Service(10))
            if (e.kind == TransportEvent::Kind::Disconnect) Forget(e.peer, LeaveReason::Quit, false);
    }
    // A machine that did not answer (its game stopped, its link down) still
    // finds the farewell waiting should it come back.
    for (const Remote& r : remotes_) transport_->DropNow(r.handle, Farewell(why, tick_));
    remotes_.clear();
}

}  // namespace net
