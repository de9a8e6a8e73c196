// Time for the window host: the time of day, and sleeps until a moment or
// until input comes (the retrace grid they wait for is retrace_grid.h).
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/platform.h"

namespace platform::sdl {

using Clock = std::chrono::steady_clock;

// Sleeps until an absolute time of the steady clock.
void SleepUntil(Clock::time_point when);

// Sleeps until `when`, or until there is something to read on `fd`,
// whichever comes first; true when input ended the sleep. With fd < 0 it
// only sleeps. A wake-up (WakeSleeps) ends it too, as input.
bool SleepUntilInput(int fd, Clock::time_point when);

// From now on WakeSleeps can end a sleep of SleepUntilInput at once (made
// once, before a signal handler may call WakeSleeps).
void PrepareWakeups();
// Ends the sleep going on, or else the next one; safe in a signal handler.
void WakeSleeps();

// Whether there is something to read on `fd` right now (never waits).
bool InputReady(int fd);

// When a look at `fd` (a sleep on it, or InputReady) last found nothing to
// read; the distant past if none did.
Clock::time_point QuietSince(int fd);

// How many times the host went to sleep since it started; the benchmark
// divides it by the frames shown.
uint64_t SleepCount();

}  // namespace platform::sdl
