/*
 * Runs a joining machine's end of a session over a single link to the host, whether it plays or
 * only watches. Start opens the link, and Poll then drives everything: it asks to join, takes the
 * Welcome or the refusal, measures the link and from then on trades keys, acknowledgements and
 * pings. What the host sends passes through Receive, which hands it to TakeAnswer until a Welcome
 * is accepted and to Joined afterwards. The caller must keep calling Poll, since SendKeys and
 * SendStateHash only store what its next due message carries. After the Welcome, news and the
 * session's end reach the game as events; before it, a failure shows in the state and its text.
 */
#include "net/session/join_session.h"

#include <algorithm>

#include "net/session/input_delay.h"

namespace net {

// Returns as soon as the connection attempt is under way; the host's answer is awaited in Poll. On
// nullopt, `error` says why. The version is packed here only to find out that it fits before a
// link is opened.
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

// The base is built first, so startMs_ is already set when lastHeardMs_ copies it.
JoinSession::JoinSession(EnetHost transport, const JoinConfig& config)
    : SessionSide(std::move(transport), config.outageLimitMs), config_(config), lastHeardMs_(startMs_) {}

// With no host connection left the message is silently let go, so callers need not check first.
void JoinSession::Send(Channel channel, const Message& m) {
    if (transport_->Server()) transport_->Send(transport_->Server(), channel, Encode(m));
}

// Events are handled first, then the time limits, and only then is anything sent, so a session
// that ends on the way sends no more keys or pings. Once the state is neither Joining nor Joined,
// a call does nothing.
void JoinSession::Poll(uint32_t timeoutMs) {
    if (state_ != State::Joining && state_ != State::Joined) return;
    std::vector<TransportEvent> events = transport_->Service(timeoutMs);
    drops_.counts[static_cast<std::size_t>(Drop::RateLimited)] += transport_->TakeLimitedDatagrams();
    for (TransportEvent& e : events) {
        if (e.peer != transport_->Server()) continue;
        switch (e.kind) {
            case TransportEvent::Kind::Connect: {
                connected_ = true;
                // The transport waits longer than the outage limit, which leaves the silence check
                // further down room to end the session first and say how long the silence was.
                EnetHost::SetTimeout(e.peer, outageLimitMs_ + kTransportGraceMs);
                JoinRequest request{config_.code.Wire(), {}, config_.watch};
                // Start has packed this same version with success, so the result needs no check.
                PackVersion(config_.gameVersion, request.gameVersion);
                // The session's id and this machine's number are known only from the Welcome, so
                // the request goes out with 0 and kNoPeer in their place.
                Send(Channel::Ordered, {0, kNoPeer, request});
                break;
            }
            case TransportEvent::Kind::Receive: Receive(e); break;
            case TransportEvent::Kind::Disconnect: {
                // Clears the flag but keeps its old value, which tells a host that hung up from
                // one that was never reached.
                const bool wasConnected = std::exchange(connected_, false);
                if (welcomed_) {
                    const LeaveReason reason = LeaveReasonFrom(e.data);
                    // The farewell's detail has two readings, chosen by the reason: tenths of a
                    // second for Silent and KeysMissing (52 becomes 5.2 seconds), the low bits of
                    // the host's tick for HostEnded, Quit and Desync.
                    const std::string after = Seconds(FarewellDetail(e.data) / 10.0);
                    if (reason == LeaveReason::HostEnded || reason == LeaveReason::Quit)
                        End("the host ended the session", true, FarewellTick(FarewellDetail(e.data)));
                    else if (reason == LeaveReason::Desync)
                        End("the host ended the session: its game went out of step with another machine's", true,
                            FarewellTick(FarewellDetail(e.data)), true);
                    else if (reason == LeaveReason::Silent)
                        End("the host dropped this machine: it heard nothing from it for " + after, false);
                    else if (reason == LeaveReason::KeysMissing)
                        End("the host dropped this machine: none of its keys reached the host for " + after, false);
                    else
                        End("lost the link to the host: the connection broke", false);
                } else {
                    state_ = State::Failed;
                    if (e.data == kCrowdedOut)
                        failure_ = "the host is crowded with other connections; try again";
                    else
                        failure_ = wasConnected ? "the host closed the connection" : "the host did not answer";
                }
                break;
            }
        }
        // An event can refuse, fail or end the session; those behind it in the same batch are then
        // left unhandled.
        if (state_ != State::Joining && state_ != State::Joined) return;
    }

    // Read after the events, because they may have just set lastHeardMs_: with an older time the
    // unsigned difference below would wrap round to a huge silence.
    const uint64_t now = NowMs();
    if (!welcomed_) {
        // Until a Welcome is accepted, only the time since the start counts, and messages that
        // answer nothing do not extend it.
        if (now - startMs_ > kJoinAnswerLimitMs) {
            state_ = State::Failed;
            failure_ = connected_ ? "the host did not answer the join request" : "the host did not answer";
            transport_->DropNow(transport_->Server());
            connected_ = false;
        }
        return;
    }
    // The silence is cut down to tenths by whole-number division: 5270 ms gives 52, shown as 5.2
    // seconds.
    if (now - lastHeardMs_ > outageLimitMs_) {
        transport_->DropNow(transport_->Server());
        connected_ = false;
        // In whole tenths, as the host counts its silences: it was at least that long.
        End("lost the link to the host: nothing heard from it for " + Seconds((now - lastHeardMs_) / 100 / 10.0),
            false);
        return;
    }
    // The host answers, but passes on no keys of a machine this one waits
    // for (past the time the host itself would have dropped that machine).
    for (uint8_t p = 0; p < kMaxPeers; ++p) {
        // A machine is waited for while it is in the session, or, once gone, while some of its
        // keys still lie ahead: with owed_ at 500 it counts at tick 499 but no longer at tick 500.
        if (p == me_ || !((peers_.mask & (1u << p)) || tick_ < owed_[p])) continue;
        if (const uint64_t missing = incoming_[p].MissingFor(tick_, now, true);
            missing > outageLimitMs_ + kHostVerdictMs) {
            transport_->DropNow(transport_->Server(), Farewell(LeaveReason::Quit));
            connected_ = false;
            const std::string whose = p == 0 ? "its own keys" : "the keys of machine " + std::to_string(p + 1);
            End("the host sent none of " + whose + " for " + Seconds(missing / 1000.0), false);
            return;
        }
    }
    // Taken before the state may change, so the pass that turns to Joined still pings at the
    // first, quicker rate. The time limit lets play begin even on a link that yields too few round
    // trips.
    const bool measuring = state_ == State::Joining;
    if (measuring && (rtt_.Samples() >= kRoundTripsBeforePlay || now - welcomedMs_ > kMeasureLimitMs))
        state_ = State::Joined;
    const bool keysDue = KeysDue(out_, now);
    const bool measured = pings_ >= kFirstPings && !measuring;
    // Once the link is measured, a ping waits for a pass in which keys are due and leaves in the
    // same flush; before that it goes by its interval alone.
    if (now - lastPingMs_ >= (measured ? kPingIntervalMs : kFirstPingIntervalMs) && (keysDue || !measured)) {
        lastPingMs_ = now;
        ++pings_;
        Send(Channel::Unordered, {id_, me_, Ping{Clock(), tick_}});
    }
    if (keysDue) {
        std::array<std::optional<Ack>, kMaxPeers> acks{};
        // An acknowledgement names the first tick still lacking: with ticks 0 to 99 here it says
        // 100. Machines that have left are included while owed_ is set, as their last keys may
        // still be on the way.
        for (uint8_t p = 0; p < kMaxPeers; ++p)
            if (p != me_ && ((peers_.mask & (1u << p)) || owed_[p] > 0))
                acks[p] = Ack{incoming_[p].stream.Next(), incoming_[p].Transit()};
        // A watcher's message only says what it has.
        std::vector<Offer> mine;
        if (Plays()) mine.push_back({me_, ownDelay_, &keys_[me_]});
        SendKeysTo(transport_->Server(), out_, acks, mine);
        pendingTicks_ = 0;
    }
    transport_->Flush();
}

// The checks run from cheap to specific, and each failure is counted under its own reason. Only
// the unordered channel is rate limited here. The session id can be compared only after the
// Welcome, which is what brings it.
void JoinSession::Receive(const TransportEvent& e) {
    if (e.channel == Channel::Unordered && !limit_.Allow(NowMs())) return drops_.Add(Drop::RateLimited);
    Decoded d = Decode(e.bytes);
    if (!d.message) return drops_.Add(d.drop);
    const Message& m = *d.message;
    // Everything comes from the host; keys name their machine inside.
    if (m.peer != 0) return drops_.Add(Drop::WrongPeer);
    if (!welcomed_) return TakeAnswer(m);
    if (m.session != id_) return drops_.Add(Drop::ForeignSession);
    Joined(m);
}

void JoinSession::TakeAnswer(const Message& m) {
    if (auto* welcome = std::get_if<Welcome>(&m.body)) {
        // Zero is not taken as a session id; the message is dropped and the wait for an answer
        // goes on.
        if (m.session == 0) return drops_.Add(Drop::BadField);
        if (const std::string wrong = Unplayable(*welcome); !wrong.empty()) {
            state_ = State::Failed;
            failure_ = "the host's welcome cannot be played: " + wrong;
            transport_->DropNow(transport_->Server(), Farewell(LeaveReason::Quit));
            connected_ = false;
            return;
        }
        welcome_ = *welcome;
        id_ = m.session;
        me_ = welcome->yourPeer;
        welcomed_ = true;
        // The outage clock starts afresh here. Until now lastHeardMs_ still held the start time,
        // so a slow answer would have counted as silence.
        welcomedMs_ = lastHeardMs_ = NowMs();
        // The game runs from its start here: every machine's keys come from
        // tick 0 on, this machine's own up to its start tick.
        tick_ = welcome->startTick;
        // Only the host, and this machine if it plays, count as present until the first PeerList,
        // which then announces the others as joined.
        peers_.mask = 1;
        if (Plays()) {
            // With a start tick of 700, both the length of its own keys and the acknowledged mark
            // stand at 700, so the earlier ticks never look like keys the host has yet to receive.
            keys_[me_].FillTo(welcome->startTick);
            out_.acked[me_] = welcome->startTick;
            peers_.mask |= static_cast<uint8_t>(1u << me_);
        }
        for (uint8_t p = 0; p < kMaxPeers; ++p) {
            if (p == me_) continue;
            // The history's end is kept for each other player, present or not, and the game is
            // told up to which tick keys will follow.
            owed_[p] = welcome->historyEnds[p];
            if (owed_[p] == 0) continue;
            SessionEvent e{SessionEvent::Kind::KeysOwed, p};
            e.until = owed_[p];
            events_.push_back(std::move(e));
        }
        // Pings go at once: the game begins once the link is measured.
        lastPingMs_ = 0;
    } else if (auto* refuse = std::get_if<Refuse>(&m.body)) {
        refusal_ = refuse->reason;
        state_ = State::Refused;
        transport_->DisconnectLater(transport_->Server());
    } else {
        drops_.Add(Drop::Unexpected);
    }
}

// What is wrong with a Welcome, or nothing: the host's input delay within
// what a machine plays at; the newcomer's start a joining reserve past the
// host's keys and within a day of play; no one's keys far beyond it.
std::string JoinSession::Unplayable(const Welcome& w) const {
    if (w.inputDelay < kMinInputDelay || w.inputDelay > kMaxInputDelay)
        return "input delay " + std::to_string(w.inputDelay);
    // A machine that asked to watch must get a watcher's number, and one that asked to play must
    // not.
    if (config_.watch != IsWatcher(w.yourPeer)) return "machine number " + std::to_string(w.yourPeer);
    // A watcher begins where the host's keys end; the players' may lie up
    // to a joining reserve and an input delay beyond.
    if (config_.watch) {
        if (w.startTick > kMaxSessionTicks || w.historyEnds[0] != w.startTick)
            return "start tick " + std::to_string(w.startTick);
        // Widened to 64 bits so that the sum cannot wrap and let a far too large end through.
        for (uint8_t p = 1; p < kMaxPeers; ++p)
            if (w.historyEnds[p] > uint64_t{w.startTick} + kJoinReserveTicks + kMaxInputLead)
                return "keys of machine " + std::to_string(p + 1) + " up to tick " + std::to_string(w.historyEnds[p]);
        return {};
    }
    // The test against the reserve comes before the subtraction, which would wrap for a smaller
    // start tick. With a reserve of 60, say, a start of 700 needs the host's keys to end at 640 or
    // earlier, and this machine's own history to end at exactly 700.
    if (w.startTick > kMaxSessionTicks || w.startTick < kJoinReserveTicks ||
        w.historyEnds[0] > w.startTick - kJoinReserveTicks || w.historyEnds[w.yourPeer] != w.startTick)
        return "start tick " + std::to_string(w.startTick) + " (the host's keys end at " +
               std::to_string(w.historyEnds[0]) + ")";
    for (uint8_t p = 1; p < kMaxPeers; ++p)
        if (w.historyEnds[p] > uint64_t{w.startTick} + kMaxInputLead)
            return "keys of machine " + std::to_string(p + 1) + " up to tick " + std::to_string(w.historyEnds[p]);
    return {};
}

// A machine in the session may send on without a bound here; one that has left only up to its last
// owed tick. Ends are exclusive, so an end equal to owed_ still fits.
bool JoinSession::MayCome(uint8_t peer, uint64_t end) const {
    return (peers_.mask & (1u << peer)) || end <= owed_[peer];
}

// A Keys message from the host is judged whole before any of it is taken:
// acknowledgements of this machine's keys only, and of ticks it sent;
// sections of the other machines' keys that follow on from what came.
bool JoinSession::KeysFit(const Keys& keys) {
    for (uint8_t p = 0; p < kMaxPeers; ++p) {
        if (!keys.acks[p]) continue;
        if (p != me_) {
            drops_.Add(Drop::BadField);
            return false;
        }
        // An acknowledgement equal to the length means the host has everything; a larger one names
        // ticks that do not exist yet.
        if (keys.acks[p]->next > keys_[me_].Length()) {
            drops_.Add(Drop::BadTicks);
            return false;
        }
    }
    for (const Section& s : keys.sections) {
        if (s.peer == me_ || !MayCome(s.peer, s.run.End())) {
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

// Must follow a successful KeysFit on the same message, as nothing is checked again here.
void JoinSession::TakeKeys(const Keys& keys) {
    out_.lossIn.Received(keys.seq);
    out_.lossOut = keys.lossSeen;
    if (Plays() && keys.acks[me_]) {
        // Messages may overtake each other, so the mark only moves up: at 120, a late
        // acknowledgement of 110 leaves it at 120.
        out_.acked[me_] = std::max(out_.acked[me_], keys.acks[me_]->next);
        transit_ = keys.acks[me_]->transit;
    }
    for (const Section& s : keys.sections) {
        AcceptRun(incoming_[s.peer], s.peer, s.run, s.delay);
        if (s.hash) AcceptHash(incoming_[s.peer], s.peer, *s.hash);
    }
}

// A message that fails its checks mostly returns before the last line and so does not count as
// hearing from the host. A Leave sets lastHeardMs_ itself, since the host's own Leave ends the
// session at once.
void JoinSession::Joined(const Message& m) {
    if (auto* keys = std::get_if<Keys>(&m.body)) {
        if (!KeysFit(*keys)) return;
        TakeKeys(*keys);
    } else if (auto* history = std::get_if<History>(&m.body)) {
        // The keys a machine of this number typed before this one came are
        // part of the session's past; nothing of its own after that.
        const bool fits = history->peer == me_ ? history->run.End() <= welcome_.startTick
                                               : MayCome(history->peer, history->run.End());
        if (!fits) return drops_.Add(Drop::WrongPeer);
        if (!RunFits(incoming_[history->peer], history->run)) return;
        // The -1 stands where a section of a Keys message would give its sender's input delay.
        AcceptRun(incoming_[history->peer], history->peer, history->run, -1);
    } else if (auto* list = std::get_if<PeerList>(&m.body)) {
        // A list without this machine cannot be right for a player; a watcher need not be in it.
        if (Plays() && !(list->mask & (1u << me_))) return drops_.Add(Drop::BadField);
        // Compared with the old mask before that is replaced. Only arrivals make an event here; a
        // departure is announced by Leave, which also carries the end tick.
        for (uint8_t p = 1; p < kMaxPeers; ++p) {
            bool was = peers_.mask & (1u << p), is = list->mask & (1u << p);
            if (is && !was && p != me_) events_.emplace_back(SessionEvent::Kind::PeerJoined, p);
        }
        peers_ = *list;
    } else if (auto* ping = std::get_if<Ping>(&m.body)) {
        // The sender's own time goes back unchanged, so the round trip is measured on one clock
        // and the two machines' clocks need not agree.
        Send(Channel::Unordered, {id_, me_, Pong{ping->sentMs, tick_}});
    } else if (auto* pong = std::get_if<Pong>(&m.body)) {
        if (!AcceptPong(*pong, rtt_)) return;
        // The tick and the time of its arrival are kept as a pair; HostTick reckons onward from
        // both.
        pongTick_ = pong->tick;
        pongAtMs_ = NowMs();
    } else if (auto* leave = std::get_if<Leave>(&m.body)) {
        lastHeardMs_ = NowMs();
        if (leave->peer == 0) return End("the host ended the session", true, leave->endTick);
        if (leave->peer == me_) return drops_.Add(Drop::BadField);
        peers_.mask &= static_cast<uint8_t>(~(1u << leave->peer));
        // The machine is gone from the mask, yet its keys up to endTick are still accepted and
        // waited for. With endTick 900 and this machine at tick 880, the keys of 880 to 899 must
        // still come. An end already known to be later is kept.
        owed_[leave->peer] = std::max(owed_[leave->peer], leave->endTick);
        SessionEvent e{SessionEvent::Kind::PeerLeft, leave->peer};
        e.leave = *leave;
        events_.push_back(std::move(e));
    } else {
        return drops_.Add(Drop::Unexpected);
    }
    lastHeardMs_ = NowMs();
}

// Used only after the Welcome. The state stops further polling, and the event is what carries the
// reason, and the tick the host ended at, to the game.
void JoinSession::End(std::string why, bool hostQuit, uint32_t until, bool outOfStep) {
    state_ = State::Ended;
    SessionEvent e{SessionEvent::Kind::Ended, 0};
    e.why = std::move(why);
    e.hostQuit = hostQuit;
    e.until = until;
    e.outOfStep = outOfStep;
    events_.push_back(std::move(e));
}

// The host's farewell gives the low 24 bits of its tick; the rest is this
// machine's, which is never far from it.
uint32_t JoinSession::FarewellTick(uint32_t low) const {
    // Joins the high bits of the local tick to `low`, then moves by one span if that lands more
    // than half a span away. At tick 16777300 with low 16777200, the first guess 33554416 is too
    // far ahead, and one span less gives 16777200.
    constexpr uint32_t kSpan = 1u << 24;
    const int64_t here = tick_;
    int64_t tick = (here & ~int64_t{kSpan - 1}) | low;
    if (tick > here + kSpan / 2) tick -= kSpan;
    if (tick < here - int64_t{kSpan / 2}) tick += kSpan;
    // Near the start the step back can fall below zero: tick 10 with low 16777210 gives -6, which
    // becomes 0.
    return static_cast<uint32_t>(std::max<int64_t>(tick, 0));
}

// Stores the keys for Poll to send; before play begins, after the end and for a watcher they are
// ignored. The clamp also keeps the delay within its one byte.
void JoinSession::SendKeys(const KeyRun& run, int delay) {
    if (state_ != State::Joined || !Plays()) return;
    keys_[me_].Append(run);
    ownDelay_ = static_cast<uint8_t>(std::clamp(delay, 0, kMaxInputDelay));
    pendingTicks_ += run.count;
}

void JoinSession::SendStateHash(const StateHash& hash) {
    if (state_ != State::Joined || !Plays()) return;
    // A newer hash replaces one still being repeated, and the count of repeats starts over.
    out_.hash[me_] = hash;
    out_.hashRepeats[me_] = kHashRepeats;
}

// The link figures are those of the host's latest list, while a Leave removes its machine at once,
// without waiting for the next list.
std::vector<PeerInfo> JoinSession::Peers() const {
    std::vector<PeerInfo> peers;
    for (uint8_t p = 0; p < kMaxPeers; ++p)
        if (peers_.mask & (1u << p)) peers.push_back({p, peers_.links[p]});
    return peers;
}

// Only the host's silence is measured here; for another player it is what the host last reported,
// in tenths of a second, so 7 gives 700 ms. Any other number gives 0.
uint32_t JoinSession::SilentMs(uint8_t peer) const {
    if (peer == 0) return static_cast<uint32_t>(NowMs() - lastHeardMs_);
    return peer < kMaxPeers ? peers_.links[peer].silentTenths * 100u : 0;
}

int JoinSession::InputDelay() const {
    const double rtt = rtt_.Known() ? rtt_.Smoothed() : 0;
    const double jitter = rtt_.Variation();
    const double loss = out_.Loss() / 256.0;
    int delay = ChooseInputDelay({rtt / 2, jitter, loss});
    // To another joining machine: through the host and on over its link.
    for (uint8_t p = 1; p < kMaxPeers; ++p) {
        if (p == me_ || !(peers_.mask & (1u << p))) continue;
        // Half of both round trips is the time from here to that player: 40 ms and 60 ms make 50
        // ms. This machine's jitter is doubled to cover both links, and the two losses are added.
        const LinkState& other = peers_.links[p];
        delay =
            std::max(delay, ChooseInputDelay({(rtt + other.rttMs) / 2, 2 * jitter, loss + other.loss / 256.0, true}));
    }
    // What the others measured of this machine's keys: more than the links
    // alone explain is made room for too.
    if (transit_ > 0) delay = std::max(delay, transit_ + 1);
    // The measured transit can exceed what a machine may claim, so the limit is applied once more
    // at the end.
    return std::min(delay, kMaxInputDelay);
}

// Nullopt until a round trip is known. The pong is taken to have travelled for half of it: tick
// 1000, 10 ms after arrival, with a 40 ms round trip and ticks of 15 ms, gives 1000.5 + 30 / 15 =
// 1002.5 at speed 1.
std::optional<double> JoinSession::HostTick(double speed) const {
    if (!rtt_.Known()) return std::nullopt;
    double since = static_cast<double>(NowMs() - pongAtMs_) + rtt_.Smoothed() / 2;
    // The pong names the tick the host was in; on average it was half through.
    return pongTick_ + 0.5 + since * speed / kTickMs;
}

// A moved-from session has no transport and is left alone. The last keys go first, because
// SendKeys and Poll stop working once the state changes. Each wait has a time limit, and a
// repeated call stops at the connected_ check after a farewell was sent.
void JoinSession::Close(LeaveReason why) {
    if (!transport_ || !transport_->Valid()) return;
    // The host gets all this machine's keys, to hand on to the others.
    for (const uint64_t by = NowMs() + kLastKeysLimitMs;
         state_ == State::Joined && Plays() && out_.acked[me_] < keys_[me_].Length() && NowMs() < by;)
        Poll(5);
    if (state_ == State::Joined) {
        state_ = State::Ended;
    } else if (state_ == State::Joining) {
        state_ = State::Failed;
        failure_ = "closed before the host answered";
    }
    if (!transport_->Server() || !connected_) return;
    connected_ = false;
    // The disconnect is queued behind what is still to be delivered; DropNow below is used only if
    // the host does not confirm in time.
    transport_->DisconnectLater(transport_->Server(), Farewell(why));
    transport_->Flush();
    uint64_t until = NowMs() + kFarewellLimitMs;
    bool gone = false;
    while (!gone && NowMs() < until)
        for (TransportEvent& e : transport_->Service(10))
            if (e.kind == TransportEvent::Kind::Disconnect) gone = true;
    if (!gone) transport_->DropNow(transport_->Server(), Farewell(why));
}

// The views point at string literals and stay valid for good; the question mark covers a value
// outside the enum.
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
