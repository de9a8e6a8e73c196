// The network layer's small parts: the join code, the per-peer allowance,
// the tick-ordered key stream, the key history's runs, the link meters and
// the choice of input delay.
#include <gtest/gtest.h>

#include <set>

#include "net/session/input_delay.h"
#include "net/session/input_stream.h"
#include "net/session/key_history.h"
#include "net/session/link_meters.h"
#include "net/wire/join_code.h"
#include "net/wire/rate_limit.h"

namespace net {
namespace {

TEST(NetJoinCode, RandomCodesAreDistinctAndReadBackAsTyped) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto code = JoinCode::Random();
        ASSERT_TRUE(code);
        std::string shown = code->ToString();
        ASSERT_EQ(shown.size(), 9u);
        EXPECT_EQ(shown[4], '-');
        EXPECT_EQ(shown.find_first_of("ILOU"), std::string::npos) << shown;
        seen.insert(shown);
        auto typed = JoinCode::Parse(shown);
        ASSERT_TRUE(typed);
        EXPECT_TRUE(typed->Matches(*code));
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(NetJoinCode, TypingSlipsReadAsTheCodeAndOthersDoNot) {
    JoinCode code = *JoinCode::Parse("0123-ABCD");
    for (const char* same : {"0123ABCD", "0123 abcd", "o123-abcd", "0I23-ABCD", "0l23-abcd"}) {
        auto typed = JoinCode::Parse(same);
        ASSERT_TRUE(typed) << same;
        EXPECT_TRUE(typed->Matches(code)) << same;
    }
    for (const char* other : {"0123-ABCE", "1023-ABCD", "O1Z3-ABCD"})
        EXPECT_FALSE(JoinCode::Parse(other)->Matches(code)) << other;
    for (const char* bad : {"", "0123-ABC", "0123-ABCDE", "0123-ABC!", "0123-ABCU"})
        EXPECT_FALSE(JoinCode::Parse(bad)) << bad;
    EXPECT_FALSE(JoinCode().Matches(code));
}

TEST(NetRateLimit, BurstThenTheSteadyRate) {
    RateLimit limit(100, 10);
    int passed = 0;
    for (int i = 0; i < 50; ++i) passed += limit.Allow(1000);
    EXPECT_EQ(passed, 10);
    // 100 a second: one every 10 ms.
    passed = 0;
    for (uint64_t ms = 1001; ms <= 2000; ++ms) passed += limit.Allow(ms) + limit.Allow(ms);
    EXPECT_NEAR(passed, 100, 1);
    // A long pause refills only up to the burst.
    passed = 0;
    for (int i = 0; i < 50; ++i) passed += limit.Allow(60000);
    EXPECT_EQ(passed, 10);
}

KeyRun Range(uint32_t first, uint32_t count) {
    KeyRun in{first, count, {}};
    for (uint32_t t = first; t < first + count; ++t) in.keyed.push_back({t, {{static_cast<uint8_t>(t), 0}}});
    return in;
}

TEST(NetInputStream, TakesEachTickOnceInOrder) {
    struct Step {
        uint32_t first, count;
        InputStream::Result result;
        uint32_t freshFirst, freshCount;
    };
    using R = InputStream::Result;
    const Step steps[] = {
        {100, 3, R::New, 100, 3},      // 100..102
        {100, 3, R::Duplicate, 0, 0},  // the same again
        {101, 4, R::New, 103, 2},      // overlaps: only 103, 104 are new
        {106, 1, R::Gap, 0, 0},        // 105 is missing
        {105, 1, R::New, 105, 1},
        {90, 10, R::Duplicate, 0, 0},  // long past
        {106, 64, R::New, 106, 64},    // up to 169, within the lead of tick 0
        {170, kMaxInputLead, R::TooFarAhead, 0, 0},
    };
    InputStream stream(100);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.first);
        KeyRun fresh;
        ASSERT_EQ(stream.Accept(Range(s.first, s.count), 0, fresh), s.result);
        if (s.result != R::New) continue;
        EXPECT_EQ(fresh.first, s.freshFirst);
        ASSERT_EQ(fresh.count, s.freshCount);
        ASSERT_EQ(fresh.keyed.size(), s.freshCount);
        for (uint32_t i = 0; i < s.freshCount; ++i)
            EXPECT_EQ(fresh.keyed[i].keys[0].ascii, static_cast<uint8_t>(s.freshFirst + i));
    }
    EXPECT_EQ(stream.Next(), 170u);
}

// A run of any length, with any keys, is cut to fit a message, and the
// pieces put back together give every key once.
TEST(NetKeyHistory, RunsAreCutToFitAMessageAndLoseNothing) {
    KeyHistory history;
    history.Append(KeyRun{0, 1000, {}});
    KeyRun busy{1000, 5000, {}};
    for (uint32_t t = 1000; t < 6000; t += 1 + t % 4) {
        std::vector<platform::Keystroke> keys(1 + t % kMaxKeysPerTick, {static_cast<uint8_t>(t), 1});
        busy.keyed.push_back({t, keys});
    }
    history.Append(busy);
    history.FillTo(80000);  // a long quiet spell
    ASSERT_EQ(history.Length(), 80000u);
    for (std::size_t budget : {std::size_t{40}, std::size_t{200}, kMaxPacketBytes - kHeaderBytes - kHistoryBytes}) {
        SCOPED_TRACE(budget);
        KeyHistory again;
        for (uint32_t from = 0; from < history.Length();) {
            const KeyRun run = history.Slice(from, history.Length(), budget + kRunBytes);
            ASSERT_GT(run.count, 0u);
            EXPECT_LE(RunBytes(run), budget + kRunBytes);
            again.Append(run);
            from = static_cast<uint32_t>(run.End());
        }
        ASSERT_EQ(again.Length(), history.Length());
        EXPECT_EQ(again.Slice(0, 80000, SIZE_MAX), history.Slice(0, 80000, SIZE_MAX));
    }
    EXPECT_EQ(history.Slice(990, 1010, SIZE_MAX).keyed.front().tick, 1000u);
}

TEST(NetLinkMeters, LossIsMeasuredFromTheSequenceAndAPeakIsForgotten) {
    struct Case {
        int everyNthLost;
        double share;
    };
    for (const Case c : {Case{0, 0.0}, Case{100, 0.01}, Case{10, 0.10}, Case{3, 0.33}}) {
        LossMeter meter;
        for (int i = 0; i < 3000; ++i)
            if (c.everyNthLost == 0 || i % c.everyNthLost != 0) meter.Received(static_cast<uint16_t>(i));
        EXPECT_NEAR(meter.Share256() / 256.0, c.share, 0.01 + c.share * 0.15) << "every " << c.everyNthLost;
    }
    // Late and twice-sent messages are not losses.
    LossMeter shuffled;
    for (int i = 0; i < 3000; i += 2) {
        shuffled.Received(static_cast<uint16_t>(i + 1));
        shuffled.Received(static_cast<uint16_t>(i));
        shuffled.Received(static_cast<uint16_t>(i));
    }
    EXPECT_LE(shuffled.Share256(), 2);

    PeakHold peak(1000);
    peak.Add(3, 0);
    peak.Add(9, 200);
    peak.Add(4, 1500);
    EXPECT_EQ(peak.Peak(1600), 9);
    EXPECT_EQ(peak.Peak(2100), 4);  // the period with 9 in it is over
    EXPECT_EQ(peak.Peak(9000), 0);
}

TEST(NetInputDelay, LeavesRoomForTheWayAndForLossesInARow) {
    // Losses in a row that happen more than once in four minutes of
    // messages (one every other tick) are made room for.
    struct Case {
        double loss, relayLoss;
        int inARow;
    };
    for (const Case c : {Case{0, 0, 0}, Case{0.0001, 0, 0}, Case{0.01, 0, 1}, Case{0.03, 0, 2}, Case{0.10, 0, 3},
                         Case{0.03, 0.03, 2}, Case{0.10, 0.10, 4}, Case{0, 0.10, 3}})
        EXPECT_EQ(LossesInARow(c.loss, c.relayLoss), c.inARow) << c.loss << ", " << c.relayLoss;

    for (double oneWay = 0; oneWay <= 400; oneWay += 0.5)
        for (double jitter : {0.0, 2.0, 15.0})
            for (double loss : {0.0, 0.03})
                for (bool relayed : {false, true}) {
                    const int delay = ChooseInputDelay({oneWay, jitter, loss, relayed, loss});
                    // The way, its jitter, the waits for the next message and
                    // the next look, the clocks, and for each loss in a row
                    // the next message.
                    const double need = oneWay + 2 * jitter + 3 * kTickMs + (relayed ? 2 * kTickMs : 0) +
                                        LossesInARow(loss, relayed ? loss : 0) * 2 * kTickMs;
                    EXPECT_GE(delay * kTickMs, need) << oneWay << " ms, jitter " << jitter << ", loss " << loss;
                    EXPECT_LT((delay - 1) * kTickMs, need) << "more than the way needs";
                }
    // A far machine is waited for as long as its keys take: no cap short of
    // what any link could need (300 ms round trips to the host on both sides).
    EXPECT_GE(ChooseInputDelay({300, 10, 0.03, true, 0.03}) * kTickMs, 300 + 20);
    EXPECT_EQ(ChooseInputDelay({5000, 100, 0, true, 0}), kMaxInputDelay);
}

}  // namespace
}  // namespace net
