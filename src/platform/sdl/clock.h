// Time for the window host: the time of day, and the retrace grid that
// paces the game at the refresh rate of the 320 x 200 mode.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/platform.h"

namespace platform::sdl {

using Clock = std::chrono::steady_clock;

// The local time of day, to the hundredth of a second.
TimeOfDay LocalTimeOfDay();

// Retraces fall on a fixed grid of absolute times: 70086 of them take
// exactly 1000 seconds, so the pace never drifts however long the game runs.
namespace retrace {
inline constexpr int64_t kPerThousandSeconds = 70086;
static_assert(kPerThousandSeconds == static_cast<int64_t>(kRetraceHz * 1000 + 0.5));

// Retrace number k, in nanoseconds after the grid's origin (k >= 0).
int64_t PointAt(int64_t k);
// The number of the first retrace strictly after `elapsed` nanoseconds.
int64_t IndexAfter(int64_t elapsed);
}  // namespace retrace

// Sleeps until an absolute time of the steady clock.
void SleepUntil(Clock::time_point when);

// Sleeps until `when`, or until there is something to read on `fd`,
// whichever comes first; true when input ended the sleep. With fd < 0 it
// only sleeps.
bool SleepUntilInput(int fd, Clock::time_point when);

// Whether there is something to read on `fd` right now (never waits).
bool InputReady(int fd);

// When a look at `fd` (a sleep on it, or InputReady) last found nothing to
// read; the distant past if none did.
Clock::time_point QuietSince(int fd);

// How many times the host went to sleep since it started; the benchmark
// divides it by the frames shown.
uint64_t SleepCount();

}  // namespace platform::sdl
