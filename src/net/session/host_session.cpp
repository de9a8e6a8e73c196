#include "net/session/host_session.h"

#include <algorithm>

#include "net/session/input_delay.h"

namespace net {

namespace {
// Room for refusing a fifth machine, and for a stranger or two knocking.
constexpr int kConnectionSlots = kMaxPeers - 1 + 4;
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
    : SessionSide(std::move(transport)),
      code_(config.code),
      gameVersion_(config.gameVersion),
      id_(id),
      seed_(config.seed) {}

void HostSession::History::Append(const Inputs& in) {
    for (std::size_t i = 0; i < in.ticks.size(); ++i)
        for (const platform::Keystroke& k : in.ticks[i]) keys.emplace_back(in.firstTick + static_cast<uint32_t>(i), k);
    length = in.firstTick + static_cast<uint32_t>(in.ticks.size());
}

std::vector<Inputs> HostSession::History::Slice(uint32_t from, uint32_t to) const {
    std::vector<Inputs> out;
    auto key = std::lower_bound(keys.begin(), keys.end(), from, [](const auto& k, uint32_t t) { return k.first < t; });
    for (uint32_t first = from; first < to; first += kMaxTicksPerInputs) {
        Inputs in;
        in.firstTick = first;
        in.ticks.resize(std::min<uint32_t>(kMaxTicksPerInputs, to - first));
        for (; key != keys.end() && key->first < first + in.ticks.size(); ++key)
            in.ticks[key->first - first].push_back(key->second);
        out.push_back(std::move(in));
    }
    return out;
}

void HostSession::SendHistory(const Remote& to, uint8_t peer, uint32_t from, uint32_t till) {
    for (const Inputs& in : history_[peer].Slice(from, till)) SendTo(to, Channel::Ordered, {id_, peer, in});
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
                EnetHost::SetTimeout(e.peer, kTransportTimeoutMs);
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

    uint64_t now = NowMs();
    std::vector<PeerHandle> silent, late;
    for (Remote& r : remotes_) {
        if (r.peer == kNoPeer) {
            if (now - r.connectedMs > kJoinRequestLimitMs) late.push_back(r.handle);
            continue;
        }
        if (now - r.lastHeardMs > kSilenceLimitMs) {
            silent.push_back(r.handle);
            continue;
        }
        if (now - r.lastPingMs >= kPingIntervalMs) {
            r.lastPingMs = now;
            SendTo(r, Channel::Timing, {id_, 0, Ping{Clock(), tick_}});
        }
    }
    for (PeerHandle h : late) {
        transport_->DropNow(h);
        Forget(h, LeaveReason::Silent, false);
    }
    for (PeerHandle h : silent) {
        transport_->DropNow(h);
        Forget(h, LeaveReason::Silent, true);
    }
    if (now - lastPeerListMs_ >= kPeerListIntervalMs) SendPeerList();
    transport_->Flush();
}

void HostSession::Receive(Remote& from, const TransportEvent& e) {
    uint64_t now = NowMs();
    // Ordered messages were already taken by the transport (and bounded by
    // its datagram limit); losing one would leave a hole in a machine's keys.
    if (e.channel == Channel::Timing && !from.limit.Allow(now)) {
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

    if (auto* in = std::get_if<Inputs>(&m.body)) {
        const bool taken = AcceptInputs(from.inputs, from.peer, *in, [&](const Inputs& fresh) {
            history_[from.peer].Append(fresh);
            SendToJoined({id_, from.peer, fresh}, from.peer);
        });
        if (!taken) return;
    } else if (auto* hash = std::get_if<StateHash>(&m.body)) {
        SendToJoined(m, from.peer);
        events_.push_back({SessionEvent::Kind::StateHash, from.peer, {}, {}, *hash});
    } else if (auto* ping = std::get_if<Ping>(&m.body)) {
        SendTo(from, Channel::Timing, {id_, 0, Pong{ping->sentMs, tick_}});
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

void HostSession::Join(Remote& from, const JoinRequest& request) {
    std::array<char, kVersionChars> ours{};
    PackVersion(gameVersion_, ours);
    // The code is judged first, so that a stranger learns nothing else.
    if (!code_.Matches(JoinCode::FromWire(request.code))) return Refuse(from, RefuseReason::WrongCode);
    if (request.gameVersion != ours) return Refuse(from, RefuseReason::GameVersion);
    if (!joinable_) return Refuse(from, RefuseReason::NotJoinable);
    uint8_t number = 0;
    for (uint8_t p = 1; p < kMaxPeers && number == 0; ++p)
        if (std::none_of(remotes_.begin(), remotes_.end(), [&](const Remote& r) { return r.peer == p; })) number = p;
    if (number == 0) return Refuse(from, RefuseReason::Full);

    // The newcomer's keys start where the host's own have not been sent
    // yet; before that its ticks are empty (or keep what a machine of the
    // same number typed before it left).
    History& mine = history_[number];
    const uint32_t start = std::max(history_[0].length, mine.length);
    const uint32_t filledFrom = mine.length;
    Inputs fill;
    fill.firstTick = filledFrom;
    fill.ticks.resize(start - std::min(filledFrom, start));
    mine.Append(fill);

    from.peer = number;
    from.lastHeardMs = NowMs();
    from.inputs = InputStream(start);
    SendTo(from, Channel::Ordered, {id_, 0, Welcome{number, seed_, start, static_cast<uint8_t>(InputDelay())}});
    // Everyone learns who is in before the keys that name the newcomer.
    SendPeerList();
    for (const Remote& r : remotes_) {
        if (r.peer == kNoPeer) continue;
        if (r.peer == number) {
            for (uint8_t p = 0; p < kMaxPeers; ++p)
                if (history_[p].length > 0) SendHistory(r, p, 0, history_[p].length);
        } else {
            SendHistory(r, number, filledFrom, start);
        }
    }
    events_.push_back({SessionEvent::Kind::PeerJoined, number, {}, {}, {}});
    events_.push_back({SessionEvent::Kind::Inputs, number, {}, std::move(fill), {}});
}

void HostSession::Refuse(Remote& to, RefuseReason reason) {
    to.refused = true;
    SendTo(to, Channel::Ordered, {id_, 0, net::Refuse{reason}});
    transport_->DisconnectLater(to.handle);
}

void HostSession::Forget(PeerHandle handle, LeaveReason reason, bool tellOthers) {
    auto it = std::find_if(remotes_.begin(), remotes_.end(), [&](const Remote& r) { return r.handle == handle; });
    if (it == remotes_.end()) return;
    uint8_t peer = it->peer;
    remotes_.erase(it);
    if (peer == kNoPeer || !tellOthers) return;
    events_.push_back({SessionEvent::Kind::PeerLeft, peer, reason, {}, {}});
    SendToJoined({id_, 0, Leave{peer, reason}}, kNoPeer);
    SendPeerList();
}

void HostSession::SendPeerList() {
    lastPeerListMs_ = NowMs();
    PeerList list;
    list.mask = 1;
    for (const Remote& r : remotes_) {
        if (r.peer == kNoPeer) continue;
        list.mask |= static_cast<uint8_t>(1u << r.peer);
        list.rttMs[r.peer] = static_cast<uint16_t>(std::min(r.rtt.Smoothed(), 65535.0));
    }
    SendToJoined({id_, 0, list}, kNoPeer);
}

void HostSession::SendInputs(const Inputs& inputs) {
    if (closed_) return;
    history_[0].Append(inputs);
    SendToJoined({id_, 0, inputs}, kNoPeer);
}

void HostSession::SendStateHash(const StateHash& hash) {
    if (!closed_) SendToJoined({id_, 0, hash}, kNoPeer);
}

std::vector<PeerInfo> HostSession::Peers() const {
    std::vector<PeerInfo> peers{{0, 0}};
    for (const Remote& r : remotes_)
        if (r.peer != kNoPeer) peers.push_back({r.peer, static_cast<uint16_t>(std::min(r.rtt.Smoothed(), 65535.0))});
    std::sort(peers.begin(), peers.end(), [](const PeerInfo& a, const PeerInfo& b) { return a.peer < b.peer; });
    return peers;
}

int HostSession::InputDelay() const {
    double rtt = 0, jitter = 0;
    for (const Remote& r : remotes_) {
        if (r.peer == kNoPeer || !r.rtt.Known()) continue;
        rtt = std::max(rtt, r.rtt.Smoothed());
        jitter = std::max(jitter, r.rtt.Variation());
    }
    return ChooseInputDelay(rtt, jitter);
}

void HostSession::Close() {
    if (closed_ || !transport_ || !transport_->Valid()) return;
    closed_ = true;
    for (const Remote& r : remotes_)
        transport_->DisconnectLater(r.handle, static_cast<uint32_t>(LeaveReason::HostEnded));
    transport_->Flush();
    uint64_t until = NowMs() + kFarewellLimitMs;
    while (!remotes_.empty() && NowMs() < until) {
        for (TransportEvent& e : transport_->Service(10))
            if (e.kind == TransportEvent::Kind::Disconnect) Forget(e.peer, LeaveReason::Quit, false);
    }
    remotes_.clear();
}

}  // namespace net
