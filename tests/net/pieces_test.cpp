// The network layer's small parts: the join code, the per-peer allowance,
// the tick-ordered key stream and the choice of input delay.
#include <gtest/gtest.h>

#include <set>

#include "net/session/input_delay.h"
#include "net/session/input_stream.h"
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

Inputs Range(uint32_t first, uint32_t count) {
    Inputs in{first, {}};
    for (uint32_t t = first; t < first + count; ++t) in.ticks.push_back({{static_cast<uint8_t>(t), 0}});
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
        {100, 3, R::New, 100, 3},                                        // 100..102
        {100, 3, R::Duplicate, 0, 0},                                    // the same again
        {101, 4, R::New, 103, 2},                                        // overlaps: only 103, 104 are new
        {106, 1, R::Gap, 0, 0},                                          // 105 is missing
        {105, 1, R::New, 105, 1},         {90, 10, R::Duplicate, 0, 0},  // long past
        {106, 64, R::New, 106, 64},                                      // up to 169, within the lead of tick 0
        {170, 100, R::TooFarAhead, 0, 0},
    };
    InputStream stream(100);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.first);
        Inputs fresh;
        ASSERT_EQ(stream.Accept(Range(s.first, s.count), 0, fresh), s.result);
        if (s.result != R::New) continue;
        EXPECT_EQ(fresh.firstTick, s.freshFirst);
        ASSERT_EQ(fresh.ticks.size(), s.freshCount);
        for (uint32_t i = 0; i < s.freshCount; ++i)
            EXPECT_EQ(fresh.ticks[i][0].ascii, static_cast<uint8_t>(s.freshFirst + i));
    }
    EXPECT_EQ(stream.Next(), 170u);
}

TEST(NetInputDelay, LinksUpToSixtyMillisecondsNeverMakeTheGameWait) {
    // A key's way: one round trip at most (to the host and on), its jitter
    // either way, a tick for when in its tick it was sent and one for the
    // receiver's phase.
    for (double rtt = 0; rtt <= 60; rtt += 0.5)
        for (double jitter : {0.0, 2.0, 5.0}) {
            int delay = ChooseInputDelay(rtt, jitter);
            EXPECT_GE(delay * kTickMs, rtt + 2 * jitter + 2 * kTickMs) << rtt << " ms, jitter " << jitter;
            EXPECT_LE(delay, 10) << "a longer delay than the link needs";
        }
    EXPECT_LE(ChooseInputDelay(0, 0), 4);
    EXPECT_EQ(ChooseInputDelay(5000, 100), kMaxInputDelay);
    for (double rtt = 0; rtt < 300; rtt += 1) EXPECT_LE(ChooseInputDelay(rtt, 0), ChooseInputDelay(rtt + 1, 0));
}

}  // namespace
}  // namespace net
