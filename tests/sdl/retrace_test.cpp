// The retrace grid that paces the game, and the host's waits on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "child.h"
#include "platform/platform.h"
#include "platform/retrace_grid.h"
#include "platform/sdl/clock.h"

namespace {

using namespace platform::sdl;
namespace retrace_grid = platform::retrace_grid;

struct AfterCase {
    int64_t elapsed;  // ns since the grid's origin
    int64_t index;    // first retrace strictly after it
};

TEST(RetraceGrid, FirstRetraceStrictlyAfter) {
    const AfterCase cases[] = {
        {-5, 0},  // before the origin: the origin itself
        {0, 1},   // at a retrace: the next one, not this one
        {1, 1},
        {14'268'183, 1},  // just before retrace 1
        {14'268'184, 2},  // exactly on it
        {28'536'368, 2},
        {28'536'369, 3},
        {999'999'999'999, 70086},  // a thousand seconds hold 70086 periods
        {1'000'000'000'000, 70087},
        {36'000'000'000'000, 2'523'097},  // ten hours in, still on the same grid
    };
    for (const auto& c : cases) EXPECT_EQ(retrace_grid::IndexAfterNanos(c.elapsed), c.index) << "elapsed " << c.elapsed;
}

TEST(RetraceGrid, DoesNotDriftOverHours) {
    EXPECT_EQ(retrace_grid::PointNanos(70086), 1'000'000'000'000);
    EXPECT_EQ(retrace_grid::PointNanos(70086 * 36), 36'000'000'000'000);
    // Every period, early or ten hours in, is 1/70.086 s to the nanosecond,
    // and every grid point is found again from either side.
    for (int64_t start : {int64_t{0}, int64_t{70086 * 36 - 500}}) {
        for (int64_t k = start + 1; k < start + 1000; ++k) {
            int64_t period = retrace_grid::PointNanos(k) - retrace_grid::PointNanos(k - 1);
            ASSERT_TRUE(period == 14'268'184 || period == 14'268'185) << "k " << k;
            ASSERT_EQ(retrace_grid::IndexAfterNanos(retrace_grid::PointNanos(k) - 1), k);
            ASSERT_EQ(retrace_grid::IndexAfterNanos(retrace_grid::PointNanos(k)), k + 1);
        }
    }
}

// The host's real waits, in text mode (no window), each run in a process of
// its own. A loaded machine may wake late, so the bounds leave room for that
// and still tell a wait that ended at the wrong retrace.
struct WaitCase {
    const char* name;
    void (*scenario)();  // prints the milliseconds it measured
    double atLeast;      // in retrace periods
};

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void Report(double ms) {
    std::printf("%.3f\n", ms);
    std::exit(0);
}

TEST(HostWaits, EndOnTheRightRetrace) {
    const double period = 1000.0 / platform::kRetraceHz;
    const WaitCase cases[] = {
        {"right after a retrace, the wait is for the next one",
         [] {
             platform::WaitRetrace();
             auto onRetrace = Clock::now();
             platform::WaitRetrace();
             Report(MsSince(onRetrace));
         },
         0.5},
        {"a frame that overran a retrace is not made up for",
         [] {
             platform::WaitRetrace();
             auto onRetrace = Clock::now();
             platform::Delay(18);  // past the next retrace, 14.3 ms on
             platform::WaitRetrace();
             Report(MsSince(onRetrace));
         },
         1.5},
        {"a delay lasts its milliseconds (30 ms, 2.1 periods)",
         [] {
             auto start = Clock::now();
             platform::Delay(30);
             Report(MsSince(start));
         },
         30 / (1000.0 / platform::kRetraceHz)},
    };
    // A wait that wakes late can make the next one look short, so each case
    // gets three tries; a wait that ends at the wrong retrace fails all three.
    for (const auto& c : cases) {
        double longest = 0;
        for (int attempt = 0; attempt < 3 && longest < c.atLeast * period; ++attempt) {
            zelko_test::ChildOutcome o = zelko_test::RunInChild(c.scenario, false);
            ASSERT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << c.name << ": " << o.err;
            longest = std::max(longest, std::atof(o.out.c_str()));
        }
        EXPECT_GE(longest, c.atLeast * period) << c.name;
    }
}

}  // namespace
