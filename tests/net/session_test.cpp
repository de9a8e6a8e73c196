// Sessions over real UDP sockets on 127.0.0.1: joining, two to four
// machines, silence, leaving, keys through a bad link, round trips.
#include <gtest/gtest.h>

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
        EXPECT_EQ(j.Welcomed().startTick, kStart);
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

    // Every machine types 40 ticks' keys, a few ticks per message.
    constexpr uint32_t kTicks = 40;
    for (uint32_t t = kStart; t < kStart + kTicks; t += 4) {
        auto range = [&](uint8_t peer) {
            Inputs in{t, {}};
            for (uint32_t k = t; k < t + 4; ++k) in.ticks.push_back(KeysAt(peer, k));
            return in;
        };
        lan.host->SendInputs(range(0));
        for (int i = 0; i < 3; ++i) lan.joiners[i]->SendInputs(range(lan.joiners[i]->Welcomed().yourPeer));
        lan.PollAll();
    }
    auto everyoneHasAll = [&] {
        for (uint8_t p = 1; p < 4; ++p)
            if (Collect(lan.hostEvents, p, kStart).size() != kTicks) return false;
        for (int i = 0; i < 3; ++i)
            for (uint8_t p = 0; p < 4; ++p)
                if (p != lan.joiners[i]->Welcomed().yourPeer &&
                    Collect(lan.joinerEvents[i], p, kStart).size() != kTicks)
                    return false;
        return true;
    };
    ASSERT_TRUE(lan.PumpUntil(everyoneHasAll, 3000));
    for (uint8_t p = 1; p < 4; ++p) EXPECT_TRUE(SameKeys(Collect(lan.hostEvents, p, kStart), p, kStart, kTicks));
    for (int i = 0; i < 3; ++i)
        for (uint8_t p = 0; p < 4; ++p) {
            if (p == lan.joiners[i]->Welcomed().yourPeer) continue;
            EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[i], p, kStart), p, kStart, kTicks))
                << "machine " << i << " about peer " << int(p);
        }
    EXPECT_EQ(lan.host->Drops().Total(), 0u);
}

TEST(NetSession, SilentMachineIsDroppedAfterThreeSecondsAndTheOthersAreTold) {
    Lan lan;
    lan.JoinAll(2);
    uint8_t quiet = lan.joiners[0]->Welcomed().yourPeer;
    lan.silent[0] = true;
    uint64_t since = NowMs();
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.hostEvents, Kind::PeerLeft, quiet); }, kSilenceLimitMs + 1500));
    uint64_t took = NowMs() - since;
    EXPECT_GE(took, kSilenceLimitMs - 250);  // the last ping answered may be a little before
    EXPECT_LE(took, kSilenceLimitMs + 500);
    EXPECT_EQ(Find(lan.hostEvents, Kind::PeerLeft, quiet)->reason, LeaveReason::Silent);
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.joinerEvents[1], Kind::PeerLeft, quiet); }, 1000));
    EXPECT_EQ(Find(lan.joinerEvents[1], Kind::PeerLeft, quiet)->reason, LeaveReason::Silent);
    EXPECT_EQ(lan.joiners[1]->GetState(), State::Joined);
    EXPECT_EQ(lan.host->Peers().size(), 2u);
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[1]->Peers().size() == 2; }, 1500));
}

TEST(NetSession, HostLeavingEndsTheSessionForEveryone) {
    Lan lan;
    lan.JoinAll(2);
    uint64_t start = NowMs();
    lan.host->Close();
    EXPECT_LE(NowMs() - start, kFarewellLimitMs + 50);
    lan.host.reset();
    ASSERT_TRUE(lan.PumpUntil(
        [&] { return lan.joiners[0]->GetState() == State::Ended && lan.joiners[1]->GetState() == State::Ended; },
        1000));
    for (auto& events : lan.joinerEvents) {
        ASSERT_TRUE(Has(events, Kind::HostLeft, 0));
        EXPECT_EQ(Find(events, Kind::HostLeft, 0)->reason, LeaveReason::HostEnded);
    }
}

TEST(NetSession, HostFallingSilentEndsTheSessionAfterThreeSeconds) {
    Lan lan;
    lan.JoinAll(1);
    // The host's machine hangs: it neither answers nor says goodbye.
    HostSession frozen = std::move(*lan.host);
    lan.host.reset();
    uint64_t since = NowMs();
    ASSERT_TRUE(lan.PumpUntil([&] { return lan.joiners[0]->GetState() == State::Ended; }, kSilenceLimitMs + 1500));
    EXPECT_GE(NowMs() - since, kSilenceLimitMs - 250);
    EXPECT_LE(NowMs() - since, kSilenceLimitMs + 500);
    ASSERT_TRUE(Has(lan.joinerEvents[0], Kind::HostLeft, 0));
    EXPECT_EQ(Find(lan.joinerEvents[0], Kind::HostLeft, 0)->reason, LeaveReason::Silent);
}

TEST(NetSession, MachineQuittingIsToldToTheOthers) {
    Lan lan;
    lan.JoinAll(2);
    uint8_t leaving = lan.joiners[0]->Welcomed().yourPeer;
    lan.joiners[0]->Close();
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.joinerEvents[1], Kind::PeerLeft, leaving); }, 1000));
    EXPECT_EQ(Find(lan.hostEvents, Kind::PeerLeft, leaving)->reason, LeaveReason::Quit);
    EXPECT_EQ(Find(lan.joinerEvents[1], Kind::PeerLeft, leaving)->reason, LeaveReason::Quit);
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

    // One message a tick, as a game sends them, at about three times play speed.
    constexpr uint32_t kTicks = 300;
    for (uint32_t t = kStart; t < kStart + kTicks; ++t) {
        lan.host->SetTick(t);
        for (auto& j : lan.joiners) j->SetTick(t);
        lan.host->SendInputs({t, {KeysAt(0, t)}});
        lan.joiners[0]->SendInputs({t, {KeysAt(a, t)}});
        lan.joiners[1]->SendInputs({t, {KeysAt(b, t)}});
        lan.PollAll();
    }
    ASSERT_TRUE(lan.PumpUntil(
        [&] {
            return Collect(lan.joinerEvents[1], a, kStart).size() == kTicks &&
                   Collect(lan.joinerEvents[1], 0, kStart).size() == kTicks &&
                   Collect(lan.joinerEvents[0], b, kStart).size() == kTicks &&
                   Collect(lan.hostEvents, a, kStart).size() == kTicks;
        },
        8000))
        << "B has " << Collect(lan.joinerEvents[1], a, kStart).size() << " of A's ticks, "
        << Collect(lan.joinerEvents[1], 0, kStart).size() << " of the host's; A has "
        << Collect(lan.joinerEvents[0], b, kStart).size() << " of B's; the host "
        << Collect(lan.hostEvents, a, kStart).size() << " of A's; dropped by the host " << lan.host->Drops().Total()
        << ", by A " << lan.joiners[0]->Drops().Total() << ", by B " << lan.joiners[1]->Drops().Total() << "; states "
        << Describe(lan.joiners[0]->GetState()) << ", " << Describe(lan.joiners[1]->GetState());
    EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[1], a, kStart), a, kStart, kTicks));
    EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[1], 0, kStart), 0, kStart, kTicks));
    EXPECT_TRUE(SameKeys(Collect(lan.joinerEvents[0], b, kStart), b, kStart, kTicks));
    EXPECT_TRUE(SameKeys(Collect(lan.hostEvents, a, kStart), a, kStart, kTicks));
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
    EXPECT_GE(peers[farPeer].rttMs, 60);
    EXPECT_LE(peers[farPeer].rttMs, 90);
    // The slowest link decides, and at 60 ms nobody waits: a key's whole
    // way (one round trip) fits the delay with a tick to spare either side.
    int delay = lan.host->InputDelay();
    EXPECT_GE(delay * kTickMs, 60 + 2 * kTickMs);
    EXPECT_LE(delay, 10);
    // Time sync: the joining machine knows where the host's game stands.
    std::optional<double> hostTick = lan.joiners[0]->HostTick();
    ASSERT_TRUE(hostTick);
    EXPECT_NEAR(*hostTick, hostTickNow(), 1.0);
}

}  // namespace
}  // namespace zelko_test
