#include "net/session/join_session.h"

#include <algorithm>

#include "net/session/input_delay.h"

namespace net {

std::optional<JoinSession> JoinSession::Start(const JoinConfig& config, std::string& error) {
    std::array<char, kVersionChars> version{};
    if (!PackVersion(config.gameVersion, version)) {
        error = "the game version does not fit a join request";
        return std::nullopt;
    }
    std::optional<EnetHost> transport = EnetHost::Connect(config.address, config.port, error);
    if (!transport) return std::nullopt;
    return JoinSession(std::move(*transport), config);
}

JoinSession::JoinSession(EnetHost transport, const JoinConfig& config)
    : SessionSide(std::move(transport)), config_(config), lastHeardMs_(startMs_) {}

void JoinSession::Send(Channel channel, const Message& m) {
    if (transport_->Server()) transport_->Send(transport_->Server(), channel, Encode(m));
}

void JoinSession::Poll(uint32_t timeoutMs) {
    if (state_ != State::Joining && state_ != State::Joined) return;
    std::vector<TransportEvent> events = transport_->Service(timeoutMs);
    drops_.counts[static_cast<std::size_t>(Drop::RateLimited)] += transport_->TakeLimitedDatagrams();
    for (TransportEvent& e : events) {
        if (e.peer != transport_->Server()) continue;
        switch (e.kind) {
            case TransportEvent::Kind::Connect: {
                connected_ = true;
                EnetHost::SetTimeout(e.peer, kTransportTimeoutMs);
                JoinRequest request{config_.code.Wire(), {}};
                PackVersion(config_.gameVersion, request.gameVersion);
                Send(Channel::Ordered, {0, kNoPeer, request});
                break;
            }
            case TransportEvent::Kind::Receive: Receive(e); break;
            case TransportEvent::Kind::Disconnect: {
                bool wasConnected = std::exchange(connected_, false);
                if (state_ == State::Joined) {
                    End(LeaveReasonFrom(e.data));
                } else if (state_ == State::Joining) {
                    state_ = State::Failed;
                    failure_ = wasConnected ? "the host closed the connection" : "the host did not answer";
                }
                break;
            }
        }
        if (state_ != State::Joining && state_ != State::Joined) return;
    }

    uint64_t now = NowMs();
    if (state_ == State::Joining) {
        if (now - startMs_ > kJoinAnswerLimitMs) {
            state_ = State::Failed;
            failure_ = connected_ ? "the host did not answer the join request" : "the host did not answer";
            transport_->DropNow(transport_->Server());
            connected_ = false;
        }
        return;
    }
    if (now - lastHeardMs_ > kSilenceLimitMs) {
        transport_->DropNow(transport_->Server());
        connected_ = false;
        End(LeaveReason::Silent);
        return;
    }
    if (now - lastPingMs_ >= kPingIntervalMs) {
        lastPingMs_ = now;
        Send(Channel::Timing, {id_, welcome_.yourPeer, Ping{Clock(), tick_}});
    }
    transport_->Flush();
}

void JoinSession::Receive(const TransportEvent& e) {
    if (e.channel == Channel::Timing && !limit_.Allow(NowMs())) return drops_.Add(Drop::RateLimited);
    Decoded d = Decode(e.bytes);
    if (!d.message) return drops_.Add(d.drop);
    const Message& m = *d.message;
    if (m.peer != 0 && !std::holds_alternative<Inputs>(m.body) && !std::holds_alternative<StateHash>(m.body))
        return drops_.Add(Drop::WrongPeer);

    if (state_ == State::Joining) {
        if (auto* welcome = std::get_if<Welcome>(&m.body)) {
            if (m.peer != 0 || m.session == 0) return drops_.Add(Drop::BadField);
            welcome_ = *welcome;
            id_ = m.session;
            // The game runs from its start here: every machine's keys come
            // from tick 0 on, this machine's own up to its start tick.
            tick_ = welcome->startTick;
            for (auto& stream : inputs_) stream = InputStream(0);
            peers_.mask = static_cast<uint8_t>(1u | 1u << welcome->yourPeer);
            state_ = State::Joined;
            lastHeardMs_ = NowMs();
        } else if (auto* refuse = std::get_if<Refuse>(&m.body)) {
            refusal_ = refuse->reason;
            state_ = State::Refused;
            transport_->DisconnectLater(transport_->Server());
        } else {
            drops_.Add(Drop::Unexpected);
        }
        return;
    }
    if (m.session != id_) return drops_.Add(Drop::ForeignSession);
    Joined(m);
}

void JoinSession::Joined(const Message& m) {
    // Keys and hashes name the machine they came from; none may claim to be
    // this one.
    bool fromPeer = std::holds_alternative<Inputs>(m.body) || std::holds_alternative<StateHash>(m.body);
    // Except the keys a machine of this number typed before this one came,
    // which the host sends with the rest of the session so far.
    const auto* in = std::get_if<Inputs>(&m.body);
    const bool ownPast =
        in && m.peer == welcome_.yourPeer && uint64_t{in->firstTick} + in->ticks.size() <= welcome_.startTick;
    if (fromPeer && !ownPast && (m.peer == welcome_.yourPeer || !(peers_.mask & (1u << m.peer))))
        return drops_.Add(Drop::WrongPeer);
    if (in) {
        if (!AcceptInputs(inputs_[m.peer], m.peer, *in)) return;
    } else if (auto* hash = std::get_if<StateHash>(&m.body)) {
        events_.push_back({SessionEvent::Kind::StateHash, m.peer, {}, {}, *hash});
    } else if (auto* list = std::get_if<PeerList>(&m.body)) {
        if (!(list->mask & (1u << welcome_.yourPeer))) return drops_.Add(Drop::BadField);
        for (uint8_t p = 1; p < kMaxPeers; ++p) {
            bool was = peers_.mask & (1u << p), is = list->mask & (1u << p);
            if (is && !was && p != welcome_.yourPeer)
                events_.push_back({SessionEvent::Kind::PeerJoined, p, {}, {}, {}});
        }
        peers_ = *list;
    } else if (auto* ping = std::get_if<Ping>(&m.body)) {
        Send(Channel::Timing, {id_, welcome_.yourPeer, Pong{ping->sentMs, tick_}});
    } else if (auto* pong = std::get_if<Pong>(&m.body)) {
        if (!AcceptPong(*pong, rtt_)) return;
        pongTick_ = pong->tick;
        pongAtMs_ = NowMs();
    } else if (auto* leave = std::get_if<Leave>(&m.body)) {
        if (leave->peer == 0) {
            lastHeardMs_ = NowMs();
            return End(leave->reason);
        }
        peers_.mask &= static_cast<uint8_t>(~(1u << leave->peer));
        events_.push_back({SessionEvent::Kind::PeerLeft, leave->peer, leave->reason, {}, {}});
    } else {
        return drops_.Add(Drop::Unexpected);
    }
    lastHeardMs_ = NowMs();
}

void JoinSession::End(LeaveReason reason) {
    state_ = State::Ended;
    events_.push_back({SessionEvent::Kind::HostLeft, 0, reason, {}, {}});
}

void JoinSession::SendInputs(const Inputs& inputs) {
    if (state_ == State::Joined) Send(Channel::Ordered, {id_, welcome_.yourPeer, inputs});
}

void JoinSession::SendStateHash(const StateHash& hash) {
    if (state_ == State::Joined) Send(Channel::Ordered, {id_, welcome_.yourPeer, hash});
}

std::vector<PeerInfo> JoinSession::Peers() const {
    std::vector<PeerInfo> peers;
    for (uint8_t p = 0; p < kMaxPeers; ++p)
        if (peers_.mask & (1u << p)) peers.push_back({p, peers_.rttMs[p]});
    return peers;
}

std::optional<double> JoinSession::HostTick(double speed) const {
    if (!rtt_.Known()) return std::nullopt;
    double since = static_cast<double>(NowMs() - pongAtMs_) + rtt_.Smoothed() / 2;
    // The pong names the tick the host was in; on average it was half through.
    return pongTick_ + 0.5 + since * speed / kTickMs;
}

void JoinSession::Close() {
    if (!transport_ || !transport_->Valid()) return;
    if (state_ == State::Joined) {
        state_ = State::Ended;
    } else if (state_ == State::Joining) {
        state_ = State::Failed;
        failure_ = "closed before the host answered";
    }
    if (!transport_->Server() || !connected_) return;
    connected_ = false;
    transport_->DisconnectLater(transport_->Server(), static_cast<uint32_t>(LeaveReason::Quit));
    transport_->Flush();
    uint64_t until = NowMs() + kFarewellLimitMs;
    bool gone = false;
    while (!gone && NowMs() < until)
        for (TransportEvent& e : transport_->Service(10))
            if (e.kind == TransportEvent::Kind::Disconnect) gone = true;
    if (!gone) transport_->DropNow(transport_->Server());
}

std::string_view Describe(JoinSession::State state) {
    switch (state) {
        case JoinSession::State::Joining: return "joining";
        case JoinSession::State::Joined: return "joined";
        case JoinSession::State::Refused: return "refused";
        case JoinSession::State::Failed: return "failed";
        case JoinSession::State::Ended: return "ended";
    }
    return "?";
}

}  // namespace net
