#include "net/lockstep.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/retrace_grid.h"
#include "record/state_hash.h"

namespace net {

namespace {

// A tick's wait for its moment is one sleep, unless it is longer than
// this (a slow pace): the session's timers (pings, the silence limit) need
// a look at the network now and then.
constexpr auto kNetworkSlice = std::chrono::milliseconds(20);
// Keys typed here and not yet scheduled; more are dropped, as a full
// keyboard buffer drops them.
constexpr std::size_t kMaxTyped = 64;
// Two seconds without a key from anyone: the input delay may change.
constexpr uint32_t kIdleTicksForDelayChange = 140;
// State hashes are kept this many intervals for a late machine's to meet,
// and taken this many intervals ahead of this machine's game.
constexpr uint32_t kHashesKept = 64;
// A wait this long is shown to the player, with what is known of the link.
constexpr auto kWaitShown = std::chrono::seconds(1);
constexpr uint32_t kSilenceShownMs = 1000;

std::string Machine(uint8_t peer) { return peer == 0 ? "the host" : "machine " + std::to_string(peer + 1); }

std::string WholeSeconds(uint32_t ms) { return Seconds(ms / 1000); }

}  // namespace

uint64_t TickStartMicros(uint64_t tick) { return platform::retrace_grid::PointMicros(tick); }

Lockstep::Lockstep(Link& link, uint32_t firstOwnTick, int inputDelay, Sleeper sleeper)
    : link_(link),
      sleep_(std::move(sleeper)),
      me_(link.Me()),
      firstOwnTick_(firstOwnTick),
      delay_(inputDelay),
      nextToSend_(firstOwnTick),
      origin_(RealClock::now()) {
    streams_[0].member = true;
    if (Watching())
        watchLag_ = inputDelay;
    else
        streams_[me_].member = true;
}

// A key typed here waits for its tick; one the lockstep puts in goes on (to
// a recorder below, if one listens). A watcher's keys go nowhere.
bool Lockstep::Gate(platform::Keystroke k) {
    if (feeding_) return true;
    if (!Watching() && typed_.size() < kMaxTyped) typed_.push_back(k);
    return false;
}

void Lockstep::MayChangeDelay() { delay_ = link_.WantedDelay(); }

void Lockstep::Take(const SessionEvent& e) {
    using Kind = SessionEvent::Kind;
    Stream& s = streams_[e.peer % kMaxPeers];
    switch (e.kind) {
        case Kind::PeerJoined:
            // Its place was kept since it left: its keys go on from here.
            if (!s.member && s.left) notices_.push_back(Machine(e.peer) + " is back in its place");
            s.member = true;
            break;
        case Kind::PeerLeft: Left(e.leave); break;
        case Kind::KeysOwed: s.owed = std::max(s.owed, e.until); break;
        case Kind::Keys:
            for (const TickKeys& t : e.run.keyed) {
                // The session hands on ticks in order and never one that every
                // machine did not wait for; keys for a tick played already
                // would mean the machines no longer agree.
                if (t.tick < next_) {
                    ended_ =
                        "keys of " + Machine(e.peer) + " came for tick " + std::to_string(t.tick) + ", already played";
                    return;
                }
                s.keys[t.tick] = t.keys;
            }
            s.known = std::max<uint32_t>(s.known, static_cast<uint32_t>(e.run.End()));
            // How early they came: the sender scheduled the first of them
            // `delay` ticks before its tick; this machine needs it at its tick.
            if (e.delay >= 0 && e.peer != me_) link_.NoteTransit(e.peer, e.delay - (e.run.first - ScheduleTick()));
            break;
        case Kind::StateHash: {
            // Only a tick that can still be compared, and not far beyond this
            // game (a machine catching up meets the later ones it is sent).
            const uint32_t keep = kHashIntervalTicks * kHashesKept;
            if (e.hash.tick % kHashIntervalTicks != 0 || e.hash.tick + uint64_t{keep} < next_ ||
                e.hash.tick > uint64_t{next_} + keep)
                break;
            auto& theirs = theirHashes_[e.hash.tick];
            if (std::none_of(theirs.begin(), theirs.end(), [&](const auto& h) { return h.first == e.peer; }))
                theirs.emplace_back(e.peer, e.hash.hash);
            CheckHashes(e.hash.tick);
            break;
        }
        case Kind::Ended:
            outOfStep_ = outOfStep_ || e.outOfStep;
            if (e.hostQuit && e.until > next_) {
                hostEnd_ = e.until;
                hostEndWhy_ = e.why;
                break;
            }
            hostLeft_ = e.hostQuit;
            ended_ = e.why;
            break;
    }
}

// A machine that left plays on here until the tick its keys end at, so
// that every machine plays the same keys of it.
void Lockstep::Left(const Leave& leave) {
    Stream& s = streams_[leave.peer % kMaxPeers];
    s.member = false;
    s.left = true;
    s.owed = std::max(s.owed, leave.endTick);
    const std::string who = Machine(leave.peer);
    // It left because its game went out of step with another's: the host
    // ends the session as if it had found so itself, so that every machine
    // stops and keeps its recording.
    if (leave.reason == LeaveReason::Desync && me_ == 0) {
        if (ended_.empty()) {
            ended_ = who + " left: " + std::string(Describe(leave.reason));
            outOfStep_ = true;
        }
        return;
    }
    const bool silent = leave.reason == LeaveReason::Silent;
    const std::string after = " for " + Seconds(leave.silentTenths / 10.0) + "; playing on without it";
    if (!silent && leave.reason != LeaveReason::KeysMissing)
        notices_.push_back(who + " left: " + std::string(Describe(leave.reason)));
    else if (me_ == 0)
        notices_.push_back("dropped " + who + (silent ? ": nothing heard from it" : ": none of its keys came") + after);
    else
        notices_.push_back(who + " was dropped: the host " +
                           (silent ? "heard nothing from it" : "had none of its keys") + after);
}

void Lockstep::PollNetwork(uint32_t timeoutMs) {
    link_.Poll(timeoutMs);
    for (const SessionEvent& e : link_.TakeEvents()) Take(e);
}

// Closes this machine's ticks up to the input delay ahead; what was typed
// since goes into the last of them. A joining machine that is behind the
// host's game (it catches up after joining) closes them from where the
// host's game stands: no key typed here can go in earlier, and the others
// need not wait for it to catch up.
void Lockstep::SendOwn() {
    if (Watching()) return;
    uint32_t from = next_;
    if (const std::optional<double> host = link_.HostTick(speed_); host && *host > from)
        from = static_cast<uint32_t>(*host);
    const uint32_t target = from + static_cast<uint32_t>(delay_);
    if (nextToSend_ >= target) return;
    KeyRun run{nextToSend_, target - nextToSend_, {}};
    const std::size_t n = std::min<std::size_t>(typed_.size(), kMaxKeysPerTick);
    if (n > 0) {
        run.keyed.push_back({target - 1, {typed_.begin(), typed_.begin() + static_cast<std::ptrdiff_t>(n)}});
        typed_.erase(typed_.begin(), typed_.begin() + static_cast<std::ptrdiff_t>(n));
        streams_[me_].keys[target - 1] = run.keyed.back().keys;
    }
    link_.SendKeys(run, delay_);
    nextToSend_ = target;
}

std::optional<uint8_t> Lockstep::WaitingFor(uint32_t tick) const {
    for (uint8_t p = 0; p < kMaxPeers; ++p) {
        const Stream& s = streams_[p];
        if (p == me_) {
            // Before its first tick, this machine's keys are what a machine
            // of its number typed earlier, sent by the host.
            if (tick < firstOwnTick_ ? s.known <= tick : nextToSend_ <= tick) return p;
        } else if ((s.member || tick < s.owed) && s.known <= tick) {
            return p;
        }
    }
    return std::nullopt;
}

bool Lockstep::Confirmed(uint32_t tick) const { return !WaitingFor(tick); }

// Once the host has ended the session, nothing more comes: the game here
// goes on only as far as the host's did, and only with keys it has.
bool Lockstep::HostEndReached() {
    if (!hostEnd_ || (next_ < *hostEnd_ && Confirmed(next_))) return false;
    hostLeft_ = true;
    ended_ = hostEndWhy_;
    return true;
}

// Where this machine's game would stand now had it never waited, in ticks.
double Lockstep::ScheduleTick() const {
    const std::chrono::duration<double, std::micro> since = RealClock::now() - origin_;
    return since.count() * speed_ * platform::kRetraceHz / 1e6;
}

// A late machine makes everyone wait; the session drops a silent one after
// the outage limit, and then the others go on without it.
void Lockstep::WaitForPeers() {
    if (HostEndReached() || Confirmed(next_)) return;
    const auto start = RealClock::now();
    const uint8_t first = *WaitingFor(next_);
    waitStart_ = start;
    while (ended_.empty() && !HostEndReached()) {
        waitingFor_ = WaitingFor(next_);
        if (!waitingFor_) break;
        sleep_(RealClock::now() + std::chrono::milliseconds(1));
        // A joining machine waiting for the session's past still closes its
        // ticks as the host's game moves on, so no one waits for it.
        SendOwn();
        PollNetwork(0);
    }
    const auto waited = RealClock::now() - start;
    if (waited >= kWaitShown && ended_.empty())
        notices_.push_back("waited " + Seconds(std::chrono::duration<double>(waited).count()) + " for " +
                           Machine(first) + "; playing on");
    waitingFor_.reset();
    ++stalls_;
    stalledSeconds_ += std::chrono::duration<double>(waited).count();
    longestStall_ = std::max(longestStall_, std::chrono::duration<double>(waited).count());
    // Go on at the usual pace, without rushing through the ticks missed.
    origin_ += waited;
    // A watcher waits for no one's sake: it stays as far behind as that
    // wait showed it must, from now on.
    if (Watching() && next_ > firstOwnTick_)
        watchLag_ = std::min(watchLag_ + std::chrono::duration<double>(waited).count() * platform::kRetraceHz + 2,
                             kMostWatchLagTicks);
}

std::string Lockstep::Waiting() const {
    if (!waitingFor_ || RealClock::now() - waitStart_ < kWaitShown) return {};
    const uint8_t p = *waitingFor_;
    const std::string who = Machine(p);
    if (me_ == 0) {
        const uint32_t silent = link_.SilentMs(p);
        if (silent >= kSilenceShownMs)
            return "waiting for " + who + ": nothing heard from it for " + WholeSeconds(silent);
        return "waiting for the keys of " + who;
    }
    // Every machine's keys come through the host.
    const uint32_t hostSilent = link_.SilentMs(0);
    if (hostSilent >= kSilenceShownMs) {
        const std::string also = p == 0 ? "" : " (" + who + "'s keys come through it)";
        return "waiting for the host" + also + ": nothing heard from it for " + WholeSeconds(hostSilent);
    }
    const uint32_t silent = p == 0 ? 0 : link_.SilentMs(p);
    if (silent >= kSilenceShownMs)
        return "waiting for " + who + ": the host has heard nothing from it for " + WholeSeconds(silent);
    return "waiting for the keys of " + who;
}

void Lockstep::PaceTo(uint64_t micros) {
    const auto deadline = origin_ + RealOffset(micros);
    for (auto now = RealClock::now(); now < deadline && ended_.empty(); now = RealClock::now()) {
        sleep_(std::min(deadline, now + kNetworkSlice));
        PollNetwork(0);
    }
}

// A joining machine keeps its ticks with the host's: it races through the
// ticks it is behind and settles, over a few dozen ticks, on the host's pace.
void Lockstep::SyncToHost() {
    std::optional<double> host = link_.HostTick(speed_);
    if (!host) return;
    if (Watching()) *host = std::max(0.0, *host - watchLag_);
    const auto ideal = RealClock::now() - RealOffset(TickStartMicros(static_cast<uint64_t>(*host)));
    if (*host > next_ + 2.0 * kMaxInputLead / 4)
        origin_ = ideal;
    else
        origin_ += (ideal - origin_) / 16;
}

void Lockstep::CheckHashes(uint32_t tick) {
    auto own = ownHashes_.find(tick);
    auto theirs = theirHashes_.find(tick);
    if (own == ownHashes_.end() || theirs == theirHashes_.end()) return;
    for (const auto& [peer, hash] : theirs->second)
        if (hash != own->second && ended_.empty()) {
            ended_ = "out of step with " + Machine(peer) + " at tick " + std::to_string(tick);
            outOfStep_ = true;
        }
    theirHashes_.erase(theirs);
}

void Lockstep::Enter(uint32_t tick) {
    feeding_ = true;
    for (Stream& s : streams_) {
        auto keys = s.keys.find(tick);
        if (keys == s.keys.end()) continue;
        for (const platform::Keystroke& k : keys->second) platform::PushKeystroke(k.ascii, k.scan);
        s.keys.erase(keys);
        lastKeyTick_ = tick;
    }
    feeding_ = false;
    if (tick % kHashIntervalTicks == 0) {
        const uint64_t hash = record::StateHash();
        ownHashes_[tick] = hash;
        link_.SendStateHash({tick, hash});
        CheckHashes(tick);
        const uint32_t keep = kHashIntervalTicks * kHashesKept;
        if (tick >= keep) {
            ownHashes_.erase(ownHashes_.begin(), ownHashes_.lower_bound(tick - keep));
            theirHashes_.erase(theirHashes_.begin(), theirHashes_.lower_bound(tick - keep));
        }
    }
}

bool Lockstep::AdvanceTo(uint64_t micros) {
    while (ended_.empty() && TickStartMicros(next_) <= micros) {
        SendOwn();
        PollNetwork(0);
        WaitForPeers();
        if (!ended_.empty()) break;
        SyncToHost();
        PaceTo(TickStartMicros(next_));
        if (!ended_.empty()) break;
        Enter(next_);
        // No one has typed for a while: a new input delay goes unfelt.
        if (next_ - lastKeyTick_ > kIdleTicksForDelayChange) MayChangeDelay();
        ++next_;
        link_.SetTick(std::max(next_, firstOwnTick_));
    }
    now_ = std::max(now_, micros);
    return ended_.empty();
}

bool Lockstep::NextTick() { return AdvanceTo(TickStartMicros(next_)); }

}  // namespace net
