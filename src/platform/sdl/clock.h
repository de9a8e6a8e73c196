// Time for the window host: sleeps until a moment or until input comes (the
// retrace grid they wait for is retrace_grid.h).
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::sdl {

using Clock = std::chrono::steady_clock;

// Sleeps until an absolute time of the steady clock; true when a caught
// signal ended the sleep early.
bool SleepUntil(Clock::time_point when);

// Sleeps until `when`, or until there is something to read on `fd`,
// whichever comes first; true when input, a caught signal or a wake-up
// (WakeSleeps) ended the sleep. With fd < 0 it only sleeps.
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
