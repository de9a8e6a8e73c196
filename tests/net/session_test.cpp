// Sessions over real UDP sockets on 127.0.0.1: joining, two to four
// machines and their watchers, silence and outages, leaving, keys through a
// bad link, a small path, round trips.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "net/net_fixture.h"
#include "net/session/input_delay.h"
#include "net/wire/link_impairment.h"

namespace zelko_test {
namespace {

using Kind = SessionEvent::Kind;
using State = JoinSession::State;

struct JoinCase {
    const char* name;
    const char* typed;
    const char* version;
    bool joinable;
    State state;
    RefuseReason reason;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class NetJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(NetJoin, AnswersTheJoinRequest) {
    const JoinCase& c = GetParam();
    Lan lan(c.joinable);
    lan.StartJoin(c.typed, c.version);
    JoinSession& j = *lan.joiners[0];
    ASSERT_TRUE(lan.PumpUntil([&] { return j.GetState() != State::Joining; }, 3000)) << Describe(j.GetState());
    ASSERT_EQ(j.GetState(), c.state) << j.Failure();
    if (c.state == State::Joined) {
        EXPECT_EQ(j.Welcomed().yourPeer, 1);
        EXPECT_EQ(j.Welcomed().seed, kSeed);
        EXPECT_EQ(j.Welcomed().startTick, kJoinedStart);
        EXPECT_EQ(j.Id(), lan.host->Id());
        EXPECT_TRUE(Has(lan.hostEvents, Kind::PeerJoined, 1));
    } else {
        EXPECT_EQ(j.Refusal(), c.reason) << Describe(j.Refusal());
        EXPECT_TRUE(lan.hostEvents.empty());
        EXPECT_EQ(lan.host->Peers().size(), 1u);
        // The host closes a refused connection.
        lan.PumpFor(100);
        EXPECT_EQ(lan.host->Peers().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetJoin,
    ::testing::Values(
        JoinCase{"RightCode", "K7QZ-M2XA", "1.00", true, State::Joined, {}},
        JoinCase{"TypedLooselyLowerCaseNoDash", "k7qzm2xa", "1.00", true, State::Joined, {}},
        JoinCase{"WrongCode", "K7QZ-M2XB", "1.00", true, State::Refused, RefuseReason::WrongCode},
        // The code is judged first: a stranger learns nothing about the game.
        JoinCase{"WrongCodeOtherGame", "AAAA-AAAA", "0.99", true, State::Refused, RefuseReason::WrongCode},
        JoinCase{"OtherGameVersion", "K7QZ-M2XA", "1.01", true, State::Refused, RefuseReason::GameVersion},
        JoinCase{"PastTheMenu", "K7QZ-M2XA", "1.00", false, State::Refused, RefuseReason::NotJoinable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetJoin, NoHostThereFailsWithinTheLimit) {
    // A port with nobody behind it: the join gives up by itself.
    uint16_t port;
    {
        Lan gone;
        port = gone.host->Port();
    }
    std::string error;
    auto j = JoinSession::Start({"127.0.0.1", port, TheCode(), kVersion}, error);
    ASSERT_TRUE(j);
    uint64_t start = NowMs();
    while (j->GetState() == State::Joining && NowMs() - start < kJoinAnswerLimitMs + 2000) j->Poll(5);
    EXPECT_EQ(j->GetState(), State::Failed);
    EXPECT_LE(NowMs() - start, kJoinAnswerLimitMs + 100);
}

// Join-code guessing: after a few wrong codes an address waits, longer
// after each wrong one, before any code of its is judged again.
TEST(NetJoin, GuessingCodesMakesTheAddressWaitLongerEachTime) {
    Lan lan;
    auto answer = [&](const char* typed) -> std::optional<RefuseReason> {
        const int i = lan.StartJoin(typed);
        EXPECT_TRUE(lan.PumpUntil([&] { return lan.joiners[i]->GetState() != State::Joining; }, 3000));
        const bool joined = lan.joiners[i]->GetState() == State::Joined;
        const RefuseReason reason = lan.joiners[i]->Refusal();
        lan.joiners[i].reset();
        if (joined) return std::nullopt;
        return reason;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(answer("AAAA-AAAA"), RefuseReason::WrongCode);
    // A second's wait, in which even the right code is not judged.
    EXPECT_EQ(answer("K7QZ-M2XA"), RefuseReason::Guessing);
    lan.PumpFor(1100);
    EXPECT_EQ(answer("AAAA-AAAB"), RefuseReason::WrongCode);
    // Now two seconds.
    lan.PumpFor(1100);
    EXPECT_EQ(answer("K7QZ-M2XA"), RefuseReason::Guessing);
    lan.PumpFor(1000);
    EXPECT_EQ(answer("K7QZ-M2XA"), std::nullopt);
}

// Handshakes begun and never finished (a stranger needs no code for that)
// hold no slot a machine needs: a fifth machine still hears that the
// session is full, not silence.
TEST(NetJoin, UnfinishedHandshakesLeaveRoomToBeToldTheSessionIsFull) {
    Lan lan;
    lan.JoinAll(3);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = lan.host->Port();
    ENetAddress from{};
    enet_address_set_host(&from, "127.0.0.2");
    std::vector<ENetHost*> knocking;
    for (int i = 0; i < 40; ++i) {
        ENetHost* h = enet_host_create(&from, 1, kChannels, 0, 0);
        ASSERT_TRUE(h);
        enet_host_connect(h, &to, kChannels, 0);
        enet_host_flush(h);
        knocking.push_back(h);
    }
    lan.PumpFor(300);
    const int fifth = lan.StartJoin();
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[fifth]->GetState() != State::Joining; }, 6000));
    EXPECT_EQ(lan.joiners[fifth]->GetState(), State::Refused) << lan.joiners[fifth]->Failure();
    EXPECT_EQ(lan.joiners[fifth]->Refusal(), RefuseReason::Full);
    for (ENetHost* h : knocking) enet_host_destroy(h);
}

TEST(NetSession, FourMachinesShareEveryonesKeysInOrder) {
    Lan lan;
    lan.JoinAll(3);
    std::vector<int> numbers;
    for (auto& j : lan.joiners) numbers.push_back(j->Welcomed().yourPeer);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lan.host->Peers().size(), 4u);

    // A fifth machine does not fit.
    int fifth = lan.StartJoin();
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[fifth]->GetState() != State::Joining; }, 3000));
    EXPECT_EQ(lan.joiners[fifth]->GetState(), State::Refused);
    EXPECT_EQ(lan.joiners[fifth]->Refusal(), RefuseReason::Full);
    lan.joiners[fifth].reset();

    // Every machine types 40 ticks' keys from its first tick, a few ticks at
    // a time.
    constexpr uint32_t kTicks = 40;
    auto firstOf = [](uint8_t peer) { return peer == 0 ? kStart : kJoinedStart; };
    for (uint32_t i = 0; i < kTicks; i += 4) {
        lan.host->SendKeys(RunOf(0, kStart + i, 4), 3);
        for (int j = 0; j < 3; ++j) {
            const uint8_t p = lan.joiners[j]->Welcomed().yourPeer;
            lan.joiners[j]->SendKeys(RunOf(p, kJoinedStart + i, 4), 3);
        }
        lan.PumpFor(30);
    }
    auto everyoneHasAll = [&] {
        for (uint8_t p = 1; p < 4; ++p)
            if (Collect(lan.hostEvents, p, firstOf(p)).size() != kTicks) return false;
        for (int i = 0; i < 3; ++i)
            for (uint8_t p = 0; p < 4; ++p)
                if (p != lan.joiners[i]->Welcomed().yourPeer &&
                    Collect(lan.joinerEvents[i], p, firstOf(p)).size() != kTicks)
                    return false;
        return true;
    };
    ASSERT_TRUE(lan.PumpUntil(everyoneHasAll, 3000));
    for (uint8_t p = 1; p < 4; ++p)
        EXPECT_TRUE(SameKeys(Collect(lan.hostEvents, p, firstOf(p)), p, firstOf(p), kTicks));
    for (int i = 0; i < 3; ++i)
        for (uint8_t p = 0; p < 4; ++p) {
            if (p == lan.joiners[i]->Welcomed().yourPeer) continue;
            EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[i], p, firstOf(p)), p, firstOf(p), kTicks))
                << "machine " << i << " about peer " << int(p);
        }
    EXPECT_EQ(lan.host->Drops().Total(), 0u);
    for (auto& j : lan.joiners) EXPECT_EQ(j->Drops().Total(), 0u);
}

// The match is under way: no one may join to play, but sixteen machines
// may come to watch. Each gets every player's keys, sends none, and the
// players learn how many watch.
TEST(NetWatch, SixteenWatchersComeAtAnyTimeAndGetEveryonesKeys) {
    Lan lan;
    lan.JoinAll(1);
    lan.host->SetJoinable(false);
    auto answered = [&](int i) { return lan.joiners[i]->GetState() != State::Joining; };
    // A few at a time: the host lets one address have only a few
    // connections that have not joined yet.
    std::vector<int> watchers;
    while (watchers.size() < kMaxWatchers) {
        for (int i = 0; i < kUnadmittedPerAddress; ++i)
            watchers.push_back(lan.StartJoin("K7QZ-M2XA", kVersion, 0, true));
        ASSERT_TRUE(lan.PumpUntil([&] { return std::all_of(watchers.begin(), watchers.end(), answered); }, 3000));
    }
    std::set<int> numbers;
    for (int w : watchers) {
        ASSERT_EQ(lan.joiners[w]->GetState(), State::Joined) << lan.joiners[w]->Failure();
        EXPECT_TRUE(IsWatcher(lan.joiners[w]->Welcomed().yourPeer));
        numbers.insert(lan.joiners[w]->Welcomed().yourPeer);
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kMaxWatchers));

    // One more to watch, and one to play.
    const int extra = lan.StartJoin("K7QZ-M2XA", kVersion, 0, true);
    const int player = lan.StartJoin();
    ASSERT_TRUE(lan.PumpUntil([&] { return answered(extra) && answered(player); }, 3000));
    EXPECT_EQ(lan.joiners[extra]->Refusal(), RefuseReason::NoRoomToWatch);
    EXPECT_EQ(lan.joiners[player]->Refusal(), RefuseReason::NotJoinable);

    constexpr uint32_t kTicks = 40;
    for (uint32_t i = 0; i < kTicks; i += 4) {
        lan.host->SendKeys(RunOf(0, kStart + i, 4), 3);
        lan.joiners[0]->SendKeys(RunOf(1, kJoinedStart + i, 4), 3);
        lan.PumpFor(30);
    }
    auto allHaveAll = [&] {
        return std::all_of(watchers.begin(), watchers.end(), [&](int w) {
            return Collect(lan.joinerEvents[w], 0, kStart).size() == kTicks &&
                   Collect(lan.joinerEvents[w], 1, kJoinedStart).size() == kTicks;
        });
    };
    ASSERT_TRUE(lan.PumpUntil(allHaveAll, 5000));
    for (int w : watchers) {
        EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[w], 0, kStart), 0, kStart, kTicks));
        EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[w], 1, kJoinedStart), 1, kJoinedStart, kTicks));
        EXPECT_EQ(lan.joiners[w]->Drops().Total(), 0u);
    }
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[0]->Watchers() == kMaxWatchers; }, 3000));
    EXPECT_EQ(lan.host->Peers().size(), 2u);
    EXPECT_EQ(lan.host->Watchers(), kMaxWatchers);
    EXPECT_EQ(lan.host->Drops().Total(), 0u);

    // One stops watching: the players are not told of a machine that left.
    lan.joiners[watchers[0]].reset();
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[0]->Watchers() == kMaxWatchers - 1; }, 3000));
    EXPECT_FALSE(Has(lan.hostEvents, Kind::PeerLeft, lan.joiners[0]->Welcomed().yourPeer));
    EXPECT_EQ(std::count_if(lan.joinerEvents[0].begin(), lan.joinerEvents[0].end(),
                            [](const SessionEvent& e) { return e.kind == Kind::PeerLeft; }),
              0);
}

// The match is under way. A player's game dies without a word and starts
// again at once: it takes its old place (its old connection gone quiet is
// dropped for it), and the others see it leave and come back, in that order.
TEST(NetRejoin, AMachineWhoseGameDiedGetsItsPlaceBack) {
    Lan lan;
    lan.JoinAll(2);
    lan.host->SetJoinable(false);
    const uint8_t number = lan.joiners[0]->Welcomed().yourPeer;
    lan.silent[0] = true;
    lan.PumpFor(kQuietBeforeRejoinMs + 100);
    const int again = lan.StartJoin();
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[again]->GetState() != State::Joining; }, 3000));
    ASSERT_EQ(lan.joiners[again]->GetState(), State::Joined) << Describe(lan.joiners[again]->Refusal());
    EXPECT_EQ(lan.joiners[again]->Welcomed().yourPeer, number);
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.joinerEvents[1], Kind::PeerJoined, number); }, 3000));
    const auto& seen = lan.joinerEvents[1];
    auto left =
        std::find_if(seen.begin(), seen.end(), [&](auto& e) { return e.kind == Kind::PeerLeft && e.peer == number; });
    ASSERT_NE(left, seen.end());
    EXPECT_TRUE(std::any_of(left, seen.end(), [&](auto& e) { return e.kind == Kind::PeerJoined && e.peer == number; }));
    EXPECT_EQ(lan.host->Peers().size(), 3u);
}

TEST(NetSession, SilentMachineIsDroppedAfterTheOutageLimitAndTheOthersAreTold) {
    Lan lan(true, 1500);
    lan.JoinAll(2);
    uint8_t quiet = lan.joiners[0]->Welcomed().yourPeer;
    lan.silent[0] = true;
    uint64_t since = NowMs();
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.hostEvents, Kind::PeerLeft, quiet); }, lan.outageLimitMs + 1500));
    uint64_t took = NowMs() - since;
    EXPECT_GE(took, lan.outageLimitMs - 250);  // the last ping answered may be a little before
    EXPECT_LE(took, lan.outageLimitMs + 500);
    const Leave& left = Find(lan.hostEvents, Kind::PeerLeft, quiet)->leave;
    EXPECT_EQ(left.reason, LeaveReason::Silent);
    EXPECT_NEAR(left.silentTenths, lan.outageLimitMs / 100, 3);
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.joinerEvents[1], Kind::PeerLeft, quiet); }, 1000));
    EXPECT_EQ(Find(lan.joinerEvents[1], Kind::PeerLeft, quiet)->leave, left);
    EXPECT_EQ(lan.joiners[1]->GetState(), State::Joined);
    EXPECT_EQ(lan.host->Peers().size(), 2u);
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[1]->Peers().size() == 2; }, 1500));
    // The slot and where its keys end are kept for a machine that comes back.
    ASSERT_EQ(lan.host->Departures().size(), 1u);
    EXPECT_EQ(lan.host->Departures()[0].peer, quiet);
    EXPECT_EQ(lan.host->Departures()[0].endTick, left.endTick);
    EXPECT_EQ(left.endTick, kJoinedStart);
}

// The host ending the session, or its game having gone out of step.
TEST(NetSession, HostLeavingEndsTheSessionForEveryone) {
    struct Case {
        LeaveReason reason;
        bool outOfStep;
        const char* why;
    };
    for (const Case& c : {Case{LeaveReason::HostEnded, false, "the host ended the session"},
                          Case{LeaveReason::Desync, true,
                               "the host ended the session: its game went out of step with another machine's"}}) {
        SCOPED_TRACE(c.why);
        Lan lan;
        lan.JoinAll(2);
        uint64_t start = NowMs();
        lan.host->Close(c.reason);
        EXPECT_LE(NowMs() - start, kFarewellLimitMs + 50);
        lan.host.reset();
        ASSERT_TRUE(lan.PumpUntil(
            [&] { return lan.joiners[0]->GetState() == State::Ended && lan.joiners[1]->GetState() == State::Ended; },
            1000));
        for (auto& events : lan.joinerEvents) {
            const SessionEvent* ended = Find(events, Kind::Ended, 0);
            ASSERT_TRUE(ended);
            EXPECT_TRUE(ended->hostQuit);
            EXPECT_EQ(ended->outOfStep, c.outOfStep);
            EXPECT_EQ(ended->why, c.why);
        }
    }
}

// A joining machine whose game went out of step says so as it leaves: to
// the host and, through it, to the others.
TEST(NetSession, MachineLeavingOutOfStepIsToldAsSuch) {
    Lan lan;
    lan.JoinAll(2);
    const uint8_t leaving = lan.joiners[0]->Welcomed().yourPeer;
    lan.joiners[0]->Close(LeaveReason::Desync);
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.joinerEvents[1], Kind::PeerLeft, leaving); }, 1000));
    EXPECT_EQ(Find(lan.hostEvents, Kind::PeerLeft, leaving)->leave.reason, LeaveReason::Desync);
    EXPECT_EQ(Find(lan.joinerEvents[1], Kind::PeerLeft, leaving)->leave.reason, LeaveReason::Desync);
}

TEST(NetSession, HostFallingSilentEndsTheSessionAfterTheOutageLimit) {
    Lan lan(true, 1500);
    lan.JoinAll(1);
    // The host's machine hangs: it neither answers nor says goodbye.
    HostSession frozen = std::move(*lan.host);
    lan.host.reset();
    uint64_t since = NowMs();
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[0]->GetState() == State::Ended; }, lan.outageLimitMs + 1500));
    EXPECT_GE(NowMs() - since, lan.outageLimitMs - 250);
    EXPECT_LE(NowMs() - since, lan.outageLimitMs + 500);
    const SessionEvent* ended = Find(lan.joinerEvents[0], Kind::Ended, 0);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->hostQuit);
    EXPECT_EQ(ended->why, "lost the link to the host: nothing heard from it for 1.5 s");
}

TEST(NetSession, MachineQuittingIsToldToTheOthers) {
    Lan lan;
    lan.JoinAll(2);
    uint8_t leaving = lan.joiners[0]->Welcomed().yourPeer;
    lan.joiners[0]->Close();
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.joinerEvents[1], Kind::PeerLeft, leaving); }, 1000));
    EXPECT_EQ(Find(lan.hostEvents, Kind::PeerLeft, leaving)->leave.reason, LeaveReason::Quit);
    EXPECT_EQ(Find(lan.joinerEvents[1], Kind::PeerLeft, leaving)->leave.reason, LeaveReason::Quit);
    EXPECT_EQ(lan.host->Peers().size(), 2u);
}

TEST(NetSession, KeysArriveInTickOrderThroughABadLink) {
    Lan lan;
    Impairment bad{40, 20, 0.05, 0.05, 0.10, 7};
    ImpairedLink linkA(lan.host->Port(), bad);
    bad.seed = 8;
    ImpairedLink linkB(lan.host->Port(), bad);
    lan.StartJoin("K7QZ-M2XA", kVersion, linkA.Port());
    lan.StartJoin("K7QZ-M2XA", kVersion, linkB.Port());
    ASSERT_TRUE(lan.PumpUntil(
        [&] { return lan.joiners[0]->Peers().size() == 3 && lan.joiners[1]->Peers().size() == 3; }, 5000));
    uint8_t a = lan.joiners[0]->Welcomed().yourPeer, b = lan.joiners[1]->Welcomed().yourPeer;

    ASSERT_TRUE(lan.PumpUntil(
        [&] { return lan.joiners[0]->GetState() == State::Joined && lan.joiners[1]->GetState() == State::Joined; },
        3000));

    // A tick at a time, as a game closes them, at about three times play speed.
    constexpr uint32_t kTicks = 300;
    for (uint32_t i = 0; i < kTicks; ++i) {
        lan.host->SetTick(kStart + i);
        for (auto& j : lan.joiners) j->SetTick(kJoinedStart + i);
        lan.host->SendKeys(RunOf(0, kStart + i, 1), 3);
        lan.joiners[0]->SendKeys(RunOf(a, kJoinedStart + i, 1), 3);
        lan.joiners[1]->SendKeys(RunOf(b, kJoinedStart + i, 1), 3);
        lan.PollAll();
    }
    ASSERT_TRUE(lan.PumpUntil(
        [&] {
            return Collect(lan.joinerEvents[1], a, kJoinedStart).size() == kTicks &&
                   Collect(lan.joinerEvents[1], 0, kStart).size() == kTicks &&
                   Collect(lan.joinerEvents[0], b, kJoinedStart).size() == kTicks &&
                   Collect(lan.hostEvents, a, kJoinedStart).size() == kTicks;
        },
        8000))
        << "B has " << Collect(lan.joinerEvents[1], a, kJoinedStart).size() << " of A's ticks, "
        << Collect(lan.joinerEvents[1], 0, kStart).size() << " of the host's; A has "
        << Collect(lan.joinerEvents[0], b, kJoinedStart).size() << " of B's; the host "
        << Collect(lan.hostEvents, a, kJoinedStart).size() << " of A's; dropped by the host "
        << lan.host->Drops().Total() << ", by A " << lan.joiners[0]->Drops().Total() << ", by B "
        << lan.joiners[1]->Drops().Total() << "; states " << Describe(lan.joiners[0]->GetState()) << ", "
        << Describe(lan.joiners[1]->GetState());
    EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[1], a, kJoinedStart), a, kJoinedStart, kTicks));
    EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[1], 0, kStart), 0, kStart, kTicks));
    EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[0], b, kJoinedStart), b, kJoinedStart, kTicks));
    EXPECT_TRUE(SameKeys(Collect(lan.hostEvents, a, kJoinedStart), a, kJoinedStart, kTicks));
    // The link really was bad in every way it can be.
    for (const LinkStats& s : {linkA.Stats(), linkB.Stats()}) {
        EXPECT_GT(s.lost, 0u);
        EXPECT_GT(s.duplicated, 0u);
        EXPECT_GT(s.reordered, 0u);
    }
}

TEST(NetSession, RoundTripIsMeasuredAndSetsTheInputDelay) {
    Lan lan;
    // The host's game runs at its own pace from tick 5000.
    const uint64_t t0 = NowMs();
    auto hostTickNow = [&] { return 5000 + static_cast<double>(NowMs() - t0) / kTickMs; };
    lan.everyPoll = [&] { lan.host->SetTick(static_cast<uint32_t>(hostTickNow())); };
    ImpairedLink link(lan.host->Port(), Impairment{30, 0, 0, 0, 0, 1});  // 60 ms round trip
    lan.StartJoin("K7QZ-M2XA", kVersion, link.Port());
    lan.StartJoin();  // straight over loopback
    ASSERT_TRUE(lan.PumpUntil(
        [&] { return lan.joiners[0]->GetState() == State::Joined && lan.joiners[1]->GetState() == State::Joined; },
        3000));
    lan.PumpFor(1500);
    double far = lan.joiners[0]->HostRoundTrip().Smoothed();
    double near = lan.joiners[1]->HostRoundTrip().Smoothed();
    EXPECT_GE(far, 60);
    EXPECT_LE(far, 90);  // not both ways twice, with room for a busy machine
    EXPECT_LE(near, 15);
    auto peers = lan.host->Peers();
    ASSERT_EQ(peers.size(), 3u);
    uint8_t farPeer = lan.joiners[0]->Welcomed().yourPeer;
    EXPECT_GE(peers[farPeer].link.rttMs, 60);
    EXPECT_LE(peers[farPeer].link.rttMs, 90);
    // The slowest link decides: the host's keys' way to the far machine (half
    // the round trip) fits the delay with the waits on either side.
    int delay = lan.host->InputDelay();
    EXPECT_GE(delay * kTickMs, 30 + 3 * kTickMs);
    EXPECT_LE(delay, 8);
    // And the far machine's keys go to the near one through the host.
    EXPECT_GE(lan.joiners[0]->InputDelay() * kTickMs, 30 + 5 * kTickMs);
    EXPECT_LE(lan.joiners[0]->InputDelay(), 10);
    // Time sync: the joining machine knows where the host's game stands.
    std::optional<double> hostTick = lan.joiners[0]->HostTick();
    ASSERT_TRUE(hostTick);
    EXPECT_NEAR(*hostTick, hostTickNow(), 1.0);
}

TEST(NetSession, LateJoinThroughAPathOfSmallPacketsGetsTheWholeSession) {
    Lan lan;
    // Ten minutes of the host's game, a key every few ticks: the session so
    // far is far more than one datagram.
    constexpr uint32_t kPast = 42000;
    lan.host->SendKeys(RunOf(0, kStart, kPast), 3);
    lan.host->SetTick(kStart + kPast);
    // A path that carries IP packets of 576 bytes and silently loses larger ones.
    Impairment small{5, 0, 0, 0, 0, 3};
    small.mtu = 576;
    ImpairedLink link(lan.host->Port(), small);
    lan.StartJoin("K7QZ-M2XA", kVersion, link.Port());
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[0]->GetState() != State::Joining; }, 5000));
    ASSERT_EQ(lan.joiners[0]->GetState(), State::Joined) << lan.joiners[0]->Failure();
    ASSERT_TRUE(lan.PumpUntil([&] { return Collect(lan.joinerEvents[0], 0, kStart).size() == kPast; }, 10000))
        << Collect(lan.joinerEvents[0], 0, kStart).size() << " of " << kPast << " ticks";
    EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[0], 0, kStart), 0, kStart, kPast));
    EXPECT_EQ(link.Stats().tooLarge, 0u);
    // And play goes on over it.
    lan.host->SendKeys(RunOf(0, kStart + kPast, 10), 3);
    ASSERT_TRUE(lan.PumpUntil([&] { return Collect(lan.joinerEvents[0], 0, kStart).size() == kPast + 10; }, 2000));
    EXPECT_EQ(link.Stats().tooLarge, 0u);
    EXPECT_EQ(lan.joiners[0]->Drops().Total(), 0u);
}

// Keys travel in messages that repeat what was not acknowledged: a lost
// datagram costs the time to the next message, never a resend's wait.
TEST(NetSession, LostDatagramsHoldUpNoKeys) {
    Lan lan;
    Impairment lossy{20, 0, 0.10, 0, 0, 11};
    ImpairedLink link(lan.host->Port(), lossy);
    lan.StartJoin("K7QZ-M2XA", kVersion, link.Port());
    // The join itself goes reliably: a lost datagram of it costs a resend.
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[0]->GetState() == State::Joined; }, 15000))
        << Describe(lan.joiners[0]->GetState()) << " " << lan.joiners[0]->Failure();
    const uint8_t a = lan.joiners[0]->Welcomed().yourPeer;

    // Three seconds of play: each side closes a tick every 14 ms.
    constexpr uint32_t kTicks = 210;
    std::vector<uint64_t> sentAt(kTicks), hostGot(kTicks, 0), joinerGot(kTicks, 0);
    auto note = [&](const std::vector<SessionEvent>& events, uint8_t peer, uint32_t first, std::vector<uint64_t>& got) {
        const std::size_t have = Collect(events, peer, first).size();
        for (std::size_t i = 0; i < std::min<std::size_t>(have, kTicks); ++i)
            if (!got[i]) got[i] = NowMs();
    };
    for (uint32_t i = 0; i < kTicks; ++i) {
        sentAt[i] = NowMs();
        lan.host->SetTick(kStart + i);
        lan.joiners[0]->SetTick(kJoinedStart + i);
        lan.host->SendKeys(RunOf(0, kStart + i, 1), 3);
        lan.joiners[0]->SendKeys(RunOf(a, kJoinedStart + i, 1), 3);
        const uint64_t until = sentAt[i] + 14;
        while (NowMs() < until) {
            lan.PollAll();
            note(lan.hostEvents, a, kJoinedStart, hostGot);
            note(lan.joinerEvents[0], 0, kStart, joinerGot);
        }
    }
    ASSERT_TRUE(lan.PumpUntil(
        [&] {
            note(lan.hostEvents, a, kJoinedStart, hostGot);
            note(lan.joinerEvents[0], 0, kStart, joinerGot);
            return hostGot.back() && joinerGot.back();
        },
        3000));
    EXPECT_GT(link.Stats().lost, 20u);
    // One way takes 20 ms; a message goes every other tick; with a tenth of
    // them lost, three in a row go once in a thousand.
    for (const auto* got : {&hostGot, &joinerGot}) {
        std::vector<uint64_t> took;
        for (uint32_t i = 0; i < kTicks; ++i) took.push_back((*got)[i] - sentAt[i]);
        std::sort(took.begin(), took.end());
        EXPECT_LE(took[kTicks * 9 / 10], 20 + 2 * kKeysIntervalMs + 15) << "the ninth tenth";
        EXPECT_LE(took.back(), 20 + 5 * kKeysIntervalMs + 30) << "the slowest";
    }
    EXPECT_EQ(Collect(lan.hostEvents, a, kJoinedStart).size(), kTicks);
    EXPECT_TRUE(SameKeys(Collect(lan.hostEvents, a, kJoinedStart), a, kJoinedStart, kTicks));
    EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[0], 0, kStart), 0, kStart, kTicks));
}

struct OutageCase {
    const char* name;
    Way way;
    uint32_t outageMs;
    bool dropped;
    const char* joinerHears;  // how the joining machine's session ends
};

void PrintTo(const OutageCase& c, std::ostream* os) { *os << c.name; }

class NetOutage : public ::testing::TestWithParam<OutageCase> {};

// The link of one machine goes down for a while, both ways or one way, with
// an outage limit of 1.5 s: a short outage passes; a long one drops the
// machine, and each side says what really happened.
TEST_P(NetOutage, IsWaitedOutOrDropsTheMachineWithTheTrueReason) {
    const OutageCase& c = GetParam();
    Lan lan(true, 1500);
    ImpairedLink link(lan.host->Port(), Impairment{2, 0, 0, 0, 0, 5});
    lan.StartJoin("K7QZ-M2XA", kVersion, link.Port());
    lan.StartJoin();
    ASSERT_TRUE(lan.PumpUntil(
        [&] { return lan.joiners[0]->Peers().size() == 3 && lan.joiners[1]->Peers().size() == 3; }, 3000));
    const uint8_t cut = lan.joiners[0]->Welcomed().yourPeer;
    link.CutFor(c.outageMs, c.way);
    lan.PumpFor(c.outageMs + 400);
    if (!c.dropped) {
        EXPECT_FALSE(Has(lan.hostEvents, Kind::PeerLeft, cut));
        EXPECT_EQ(lan.joiners[0]->GetState(), State::Joined);
        // And its keys flow again.
        lan.joiners[0]->SendKeys(RunOf(cut, kJoinedStart, 5), 3);
        ASSERT_TRUE(lan.PumpUntil([&] { return Collect(lan.hostEvents, cut, kJoinedStart).size() == 5; }, 1000));
        return;
    }
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[0]->GetState() == State::Ended; }, 2000));
    const SessionEvent* left = Find(lan.hostEvents, Kind::PeerLeft, cut);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->leave.reason, LeaveReason::Silent);
    const SessionEvent* other = Find(lan.joinerEvents[1], Kind::PeerLeft, cut);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->leave.reason, LeaveReason::Silent);
    const SessionEvent* ended = Find(lan.joinerEvents[0], Kind::Ended, 0);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->hostQuit);
    EXPECT_EQ(ended->why.substr(0, std::string(c.joinerHears).size()), c.joinerHears) << ended->why;
    EXPECT_EQ(lan.joiners[1]->GetState(), State::Joined);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetOutage,
                         ::testing::Values(OutageCase{"ShortBothWaysIsWaitedOut", Way::Both, 900, false, ""},
                                           OutageCase{"LongBothWaysLosesTheHost", Way::Both, 2500, true,
                                                      "lost the link to the host: nothing heard from it for 1."},
                                           // Only the host hears nothing: it drops the machine and tells it why.
                                           OutageCase{
                                               "LongOnlyUpTheHostDropsIt", Way::ToHost, 2500, true,
                                               "the host dropped this machine: it heard nothing from it for 1."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetJoin, GetsInThroughALinkThatLosesAFifthOfTheDatagrams) {
    // Each of these joins loses some of its handshake, its join request or
    // the answer, and has to wait for the transport's resends: it gets in
    // all the same, and is not told the host did not answer.
    for (uint32_t round = 0; round < 4; ++round) {
        Lan lan;
        std::vector<std::unique_ptr<ImpairedLink>> links;
        for (uint32_t i = 0; i < 3; ++i) {
            links.push_back(
                std::make_unique<ImpairedLink>(lan.host->Port(), Impairment{0, 0, 0.2, 0, 0, 10 * round + i}));
            lan.StartJoin("K7QZ-M2XA", kVersion, links.back()->Port());
        }
        lan.PumpUntil(
            [&] {
                return std::none_of(lan.joiners.begin(), lan.joiners.end(),
                                    [](auto& j) { return j->GetState() == State::Joining; });
            },
            kJoinAnswerLimitMs + 3000);
        for (auto& j : lan.joiners)
            EXPECT_EQ(j->GetState(), State::Joined) << "round " << round << ": " << j->Failure();
    }
}

}  // namespace
}  // namespace zelko_test
