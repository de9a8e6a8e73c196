// How lockstep ends a session that went out of step somewhere else than
// here: on the host, a machine that leaves saying its game went out of step
// ends the session for everyone; a joining machine told so by the host's
// farewell plays up to the host's last tick and ends out of step. Either
// way the window host then keeps the machine's recording and exits with
// the network's exit code. The session's events are handed in by a link
// with no network behind it.
#include "net/lockstep.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace {

using namespace net;

class HandedLink : public Link {
public:
    explicit HandedLink(uint8_t me) : me_(me) {}
    std::vector<SessionEvent> events;  // taken at the next poll

    uint8_t Me() const override { return me_; }
    void Poll(uint32_t) override {}
    void SetTick(uint32_t) override {}
    void SendKeys(const KeyRun&, int) override {}
    void SendStateHash(const StateHash&) override {}
    std::vector<SessionEvent> TakeEvents() override { return std::exchange(events, {}); }
    int WantedDelay() const override { return 2; }
    std::optional<double> HostTick(double) const override { return std::nullopt; }
    void NoteTransit(uint8_t, double) override {}
    uint32_t SilentMs(uint8_t) const override { return 0; }

private:
    uint8_t me_;
};

SessionEvent Left(uint8_t peer, LeaveReason reason) {
    SessionEvent e{SessionEvent::Kind::PeerLeft, peer};
    e.leave = {peer, reason, 0, 0};
    return e;
}

// The host's keys, none, for the ticks before `end`.
SessionEvent HostKeys(uint32_t end) {
    SessionEvent e{SessionEvent::Kind::Keys, 0};
    e.run = {0, end, {}};
    return e;
}

SessionEvent HostEnded(uint32_t atTick, bool outOfStep) {
    SessionEvent e{SessionEvent::Kind::Ended, 0};
    e.hostQuit = true;
    e.until = atTick;
    e.outOfStep = outOfStep;
    e.why = "the host ended the session";
    return e;
}

TEST(NetLockstep, EndsOutOfStepWhenAnotherMachineFoundIt) {
    constexpr uint32_t kHostEnd = 50;
    struct Case {
        const char* name;
        uint8_t me;
        std::vector<SessionEvent> events;
        bool plays;         // the game goes on past kHostEnd
        const char* ended;  // Ended(), when it does not
        bool hostLeft, outOfStep;
    };
    const Case cases[] = {
        {"host: machine 2 left out of step",
         0,
         {SessionEvent{SessionEvent::Kind::PeerJoined, 1}, Left(1, LeaveReason::Desync)},
         false,
         "machine 2 left: the games went out of step",
         false,
         true},
        {"host: machine 2 quit",
         0,
         {SessionEvent{SessionEvent::Kind::PeerJoined, 1}, Left(1, LeaveReason::Quit)},
         true,
         "",
         false,
         false},
        {"joining machine: the host went out of step",
         1,
         {HostKeys(2 * kHostEnd), HostEnded(kHostEnd, true)},
         false,
         "the host ended the session",
         true,
         true},
        {"joining machine: the host quit",
         1,
         {HostKeys(2 * kHostEnd), HostEnded(kHostEnd, false)},
         false,
         "the host ended the session",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ResetMachine();
        HandedLink link(c.me);
        link.events = c.events;
        Lockstep lockstep(link, 0, link.WantedDelay(),
                          [](Lockstep::RealClock::time_point until) { std::this_thread::sleep_until(until); });
        lockstep.SetSpeed(100);
        const bool on = lockstep.AdvanceTo(TickStartMicros(2 * kHostEnd - 1));
        EXPECT_EQ(on, c.plays);
        EXPECT_EQ(lockstep.Ended(), c.ended);
        EXPECT_EQ(lockstep.HostLeft(), c.hostLeft);
        EXPECT_EQ(lockstep.OutOfStep(), c.outOfStep);
        // The joining machine plays the host's game to its last tick.
        if (c.hostLeft) {
            EXPECT_EQ(lockstep.Tick(), kHostEnd);
        }
    }
}

}  // namespace
