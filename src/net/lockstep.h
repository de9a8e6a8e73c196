// Machines in lockstep: every machine runs the same game on a virtual clock
// of retrace ticks (1/70.086 s), and every key typed on any machine goes into
// the keyboard buffer at the same tick everywhere, in a fixed order (by
// machine, then as typed). A key typed here is held back and scheduled a few
// ticks ahead (the input delay), so that it reaches the others in time; a
// tick is only entered once every machine's keys for it are known, so a late
// machine makes the others wait instead of letting them show a frame that
// could turn out wrong. Every 35 ticks the machines compare a hash of the
// whole machine state.
//
// A machine that watches plays the same game with everyone's keys, a little
// behind the host, and adds none of its own; no one waits for it.
//
// The host of the game (window or headless) moves the virtual clock with the
// game's calls (delays, retrace waits, clock reads) and calls AdvanceTo; a
// key wait moves it one tick at a time. How the host waits in real time, and
// stays responsive meanwhile, is its own affair: it hands in a sleeper.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/session/input_stream.h"
#include "net/session/session.h"
#include "platform/machine.h"

namespace net {

// What lockstep needs of the network; the host's and a joining machine's
// sessions both provide it.
class Link {
public:
    virtual ~Link() = default;
    virtual uint8_t Me() const = 0;
    virtual void Poll(uint32_t timeoutMs) = 0;
    virtual void SetTick(uint32_t tick) = 0;
    // This machine's keys for the ticks of `run`, scheduled `delay` ticks ahead.
    virtual void SendKeys(const KeyRun& run, int delay) = 0;
    virtual void SendStateHash(const StateHash& hash) = 0;
    virtual std::vector<SessionEvent> TakeEvents() = 0;
    // The input delay the links measured so far ask for.
    virtual int WantedDelay() const = 0;
    // A joining machine: where the host's game stands now, in ticks, when
    // it plays `speed` times the usual pace.
    virtual std::optional<double> HostTick(double speed) const = 0;
    // How many ticks the keys of `peer` just took from being scheduled on
    // their machine to being at hand here.
    virtual void NoteTransit(uint8_t peer, double ticks) = 0;
    // How long nothing was heard from `peer`: on the host, by the host; on a
    // joining machine, from the host by this machine, from another by the
    // host.
    virtual uint32_t SilentMs(uint8_t peer) const = 0;
};

// The point of the virtual clock at which tick k begins, in microseconds:
// the retrace grid, k x 10^9 / 70086 rounded up.
uint64_t TickStartMicros(uint64_t tick);

class Lockstep {
public:
    using RealClock = std::chrono::steady_clock;
    // Sleeps until the given real time at the latest; may return earlier
    // (input came). Keeps the window responsive.
    using Sleeper = std::function<void(RealClock::time_point)>;

    // `firstOwnTick`: this machine's keys go in from there on (a machine that
    // joins later starts the game from tick 0 with everyone's keys so far
    // and catches up without waiting in real time); for a watcher, where
    // the host's game stood when it came, and `inputDelay` the ticks keys
    // take to reach it.
    Lockstep(Link& link, uint32_t firstOwnTick, int inputDelay, Sleeper sleeper);
    Lockstep(const Lockstep&) = delete;
    Lockstep& operator=(const Lockstep&) = delete;

    // Moves the game's clock on to `micros`: each tick reached waits until
    // every machine's keys for it are known and until its moment in real
    // time, then puts the keys in the buffer. Returns false when the session
    // is over (the host left, or the machines went out of step): see Ended.
    bool AdvanceTo(uint64_t micros);
    // A key wait with an empty buffer: the clock moves to the next tick.
    bool NextTick();

    uint32_t Tick() const { return next_; }
    bool Watching() const { return IsWatcher(me_); }
    uint64_t Micros() const { return now_; }
    int InputDelay() const { return delay_; }
    // The input delay may change now: the game waits for a key, or no one
    // has typed for two seconds (Advance sees to that), so no one feels it.
    void MayChangeDelay();
    // Plays `speed` times faster than real time (tests; every machine alike).
    void SetSpeed(double speed) { speed_ = speed; }

    // Why the session ended, one line; empty while it goes on.
    const std::string& Ended() const { return ended_; }
    // The host left: the game ends the way a closed window ends it.
    bool HostLeft() const { return hostLeft_; }
    // It ended because two machines' games went out of step: this one's and
    // another's, or, as the host told this machine, the host's and another's.
    bool OutOfStep() const { return outOfStep_; }
    // While this machine has waited a second or more for another: whose
    // keys, and what is known of its link; empty otherwise.
    std::string Waiting() const;
    // Lines for the player about the session since the last call: a machine
    // left or was dropped, a long wait is over.
    std::vector<std::string> TakeNotices() { return std::exchange(notices_, {}); }

    // Ticks spent waiting for another machine, and how long in all.
    uint64_t Stalls() const { return stalls_; }
    double StalledSeconds() const { return stalledSeconds_; }
    double LongestStall() const { return longestStall_; }

private:
    struct Stream {
        bool member = false;
        bool left = false;                                          // it was a member, and left
        uint32_t owed = 0;                                          // its keys up to here come, member or not
        uint32_t known = 0;                                         // first tick whose keys are not known yet
        std::map<uint32_t, std::vector<platform::Keystroke>> keys;  // ticks with keys, not yet delivered
    };

    bool Gate(platform::Keystroke k);
    void Take(const SessionEvent& e);
    void PollNetwork(uint32_t timeoutMs);
    void SendOwn();
    bool Confirmed(uint32_t tick) const;
    std::optional<uint8_t> WaitingFor(uint32_t tick) const;
    void WaitForPeers();
    double ScheduleTick() const;
    void Left(const Leave& leave);
    bool HostEndReached();
    void PaceTo(uint64_t micros);
    void Enter(uint32_t tick);
    void CheckHashes(uint32_t tick);
    void SyncToHost();

    Link& link_;
    Sleeper sleep_;
    uint8_t me_;
    uint32_t firstOwnTick_;
    int delay_;
    uint32_t next_ = 0;  // the next tick to enter
    uint32_t lastKeyTick_ = 0;
    uint64_t now_ = 0;  // virtual microseconds since the game began
    uint32_t nextToSend_;
    std::vector<platform::Keystroke> typed_;  // typed here, not yet scheduled
    std::array<Stream, kMaxPeers> streams_;
    bool feeding_ = false;
    RealClock::time_point origin_;  // real time of tick 0
    double speed_ = 1.0;
    RealClock::duration RealOffset(uint64_t micros) const {
        return std::chrono::duration_cast<RealClock::duration>(
            std::chrono::duration<double, std::micro>(micros / speed_));
    }
    // How many ticks a watcher stays behind the host's game: what the keys
    // take to come through the host at first, more after a wait for them.
    static constexpr double kMostWatchLagTicks = 3 * platform::kRetraceHz;
    double watchLag_ = 0;
    std::map<uint32_t, uint64_t> ownHashes_;
    std::map<uint32_t, std::vector<std::pair<uint8_t, uint64_t>>> theirHashes_;
    std::string ended_;
    bool hostLeft_ = false;
    bool outOfStep_ = false;
    // The host ended the session with its game at this tick: this machine
    // plays on up to it with the keys it has, so that both end alike.
    std::optional<uint32_t> hostEnd_;
    std::string hostEndWhy_;
    std::vector<std::string> notices_;
    // The machine waited for, and since when, while a wait goes on.
    std::optional<uint8_t> waitingFor_;
    RealClock::time_point waitStart_;
    uint64_t stalls_ = 0;
    double stalledSeconds_ = 0;
    double longestStall_ = 0;
    // Declared last: it comes after the other members and goes before them.
    platform::KeystrokeGate gate_{
        [](void* self, platform::Keystroke k) { return static_cast<Lockstep*>(self)->Gate(k); }, this};
};

}  // namespace net
