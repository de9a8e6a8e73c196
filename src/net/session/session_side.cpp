/*
 * Shared by both kinds of session: packs key streams and state hashes into messages, and turns
 * accepted ones into events for the game. Outgoing holds what one receiver has acknowledged and is
 * still owed. A stream's past goes in order through QueueHistory and SendHistory, and MakeKeys
 * carries on from where that ends. On the way in, RunFits judges a run without taking it, while
 * AcceptRun and AcceptHash take it and queue the event.
 */
#include "net/session/session_side.h"

#include <algorithm>

namespace net {

Keys SessionSide::MakeKeys(Outgoing& to, const std::array<std::optional<Ack>, kMaxPeers>& acks,
                           std::span<const Offer> offers) {
    Keys m;
    // Building a message uses up a sequence number and hash repeats, so each one built should be
    // sent.
    m.seq = to.seq++;
    m.lossSeen = to.lossIn.Share256();
    m.acks = acks;
    std::size_t room = kMaxPacketBytes - kHeaderBytes - kKeysBytes;
    for (const auto& ack : acks)
        if (ack) room -= kAckBytes;
    // Each stream gets a fair part of the room; what does not fit goes in
    // the next message, once the receiver has the first part.
    std::vector<const Offer*> wanted;
    for (const Offer& o : offers) {
        // While history up to reliableEnd is unacknowledged, the ordered channel is bringing those
        // keys, so none are repeated here; a hash may still go.
        const bool keys = to.acked[o.peer] >= to.reliableEnd[o.peer] && o.keys->Length() > to.acked[o.peer];
        if (keys || to.hashRepeats[o.peer] > 0) wanted.push_back(&o);
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Offer& o = *wanted[i];
        Section s;
        s.peer = o.peer;
        s.delay = o.delay;
        if (to.hashRepeats[o.peer] > 0 && to.hash[o.peer]) {
            s.hash = to.hash[o.peer];
            --to.hashRepeats[o.peer];
        }
        // Divided anew at each stream, so what one leaves unused passes to the rest: of 900 bytes
        // for three, the first may take 300; if it takes 100, the second may take 400.
        const std::size_t share = room / (wanted.size() - i);
        // Slice counts the run's own header, which kSectionBytes already includes, so kRunBytes is
        // added back.
        const std::size_t budget = share - kSectionBytes - (s.hash ? kSectionHashBytes : 0) + kRunBytes;
        if (to.acked[o.peer] >= to.reliableEnd[o.peer])
            s.run = o.keys->Slice(to.acked[o.peer], o.keys->Length(), budget);
        else
            s.run.first = to.acked[o.peer];
        if (s.run.count == 0 && !s.hash) continue;
        room -= kSectionBytes - kRunBytes + RunBytes(s.run) + (s.hash ? kSectionHashBytes : 0);
        m.sections.push_back(std::move(s));
    }
    return m;
}

void SessionSide::SendKeysTo(PeerHandle handle, Outgoing& to, const std::array<std::optional<Ack>, kMaxPeers>& acks,
                             std::span<const Offer> offers) {
    to.lastSentMs = NowMs();
    transport_->Send(handle, Channel::Unordered, Encode({id_, me_, MakeKeys(to, acks, offers)}));
}

void SessionSide::QueueHistory(Outgoing& out, uint8_t peer, uint32_t from, uint32_t to) {
    if (from < to) out.history.push_back({peer, from, to});
    out.reliableEnd[peer] = std::max(out.reliableEnd[peer], to);
}

void SessionSide::SendHistory(PeerHandle handle, Outgoing& out) {
    constexpr std::size_t kBudget = kMaxPacketBytes - kHeaderBytes - kHistoryBytes + kRunBytes;
    const uint64_t now = NowMs();
    while (!out.history.empty() && out.historyPace.Allow(now)) {
        // These are references into the queue's front entry: moving `from` on lets the next call
        // resume there when the pace stops the loop. They are dead after pop_front, so the message
        // is built first.
        auto& [peer, from, to] = out.history.front();
        History h{static_cast<uint8_t>(peer), keys_[peer].Slice(from, to, kBudget)};
        from = static_cast<uint32_t>(h.run.End());
        if (from >= to) out.history.pop_front();
        transport_->Send(handle, Channel::Ordered, Encode({id_, me_, h}));
    }
}

bool SessionSide::RunFits(const Incoming& in, const KeyRun& run) {
    switch (in.stream.Judge(run, tick_)) {
        // A duplicate fits too, since messages repeat keys until they are acknowledged.
        case InputStream::Result::New:
        case InputStream::Result::Duplicate: return true;
        case InputStream::Result::Gap:
        case InputStream::Result::TooFarAhead: break;
    }
    drops_.Add(Drop::BadTicks);
    return false;
}

void SessionSide::AcceptRun(Incoming& in, uint8_t peer, const KeyRun& run, int delay,
                            const std::function<void(const KeyRun& fresh)>& onNew) {
    KeyRun fresh;
    if (in.stream.Accept(run, tick_, fresh) != InputStream::Result::New) return;
    // Called before the event takes the run, which is moved from afterwards.
    if (onNew) onNew(fresh);
    SessionEvent e{SessionEvent::Kind::Keys};
    e.peer = peer;
    e.run = std::move(fresh);
    e.delay = delay;
    events_.push_back(std::move(e));
}

bool SessionSide::AcceptHash(Incoming& in, uint8_t peer, const StateHash& hash) {
    if (hash.tick % kHashIntervalTicks != 0) {
        drops_.Add(Drop::BadTicks);
        return false;
    }
    // A hash goes after the keys up to its tick: one beyond them comes from
    // no game (or overtook them, and a repeat of it follows). So a machine
    // has at most one for each interval up to where its keys reach.
    if (hash.tick >= in.stream.Next()) return false;
    // Repeats of a hash already taken end here, as do older ones that come late; neither counts as
    // a drop.
    if (in.lastHash && hash.tick <= *in.lastHash) return false;
    in.lastHash = hash.tick;
    SessionEvent e{SessionEvent::Kind::StateHash};
    e.peer = peer;
    e.hash = hash;
    events_.push_back(std::move(e));
    return true;
}

bool SessionSide::AcceptPong(const Pong& pong, RoundTrip& rtt) {
    // Unsigned, so it holds when the clock wraps: an echo of 4294967290 at clock 4 gives 10 ms. An
    // echo ahead of the clock gives a huge sample, refused below.
    const uint32_t sample = Clock() - pong.echoMs;
    // An echo of a time we never sent is not a measurement.
    if (sample > outageLimitMs_ + kTransportGraceMs) {
        drops_.Add(Drop::BadField);
        return false;
    }
    rtt.Add(sample);
    return true;
}

}  // namespace net
