#include "platform/sdl/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace platform::sdl {

namespace {
uint64_t gSleeps = 0;
// The last look at a descriptor that found nothing to read.
struct {
    int fd = -1;
    Clock::time_point at{};
} gQuietLook;
// A pipe whose byte ends a sleep (WakeSleeps): read end, write end.
int gWake[2] = {-1, -1};

void DrainWakeups() {
    char bytes[16];
    while (read(gWake[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

uint64_t SleepCount() { return gSleeps; }

bool SleepUntil(Clock::time_point when) {
    ++gSleeps;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    if (ns < 0) return false;
    timespec target{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    // steady_clock is CLOCK_MONOTONIC, so an absolute sleep on it wakes on time.
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR;
}

void PrepareWakeups() {
    if (gWake[0] >= 0) return;
    if (pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
}

void WakeSleeps() {
    const int savedErrno = errno;
    if (gWake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(gWake[1], &byte, 1);
    }
    errno = savedErrno;
}

bool SleepUntilInput(int fd, Clock::time_point when) {
    if (fd < 0 && gWake[0] < 0) return SleepUntil(when);
    for (;;) {
        // The time-out is relative, so it is taken afresh from the absolute
        // deadline each time: a late wake never shifts the next one.
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(when - Clock::now()).count();
        if (left <= 0) return false;
        timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
        // A negative descriptor is left out by ppoll.
        pollfd input[2] = {{fd, POLLIN, 0}, {gWake[0], POLLIN, 0}};
        ++gSleeps;
        int ready = ppoll(input, 2, &timeout, nullptr);
        const bool interrupted = ready < 0 && errno == EINTR;
        // The wake-up was seen: it ends this sleep only.
        if ((ready > 0 && input[1].revents != 0) || (interrupted && gWake[0] >= 0)) DrainWakeups();
        if (ready > 0) return true;
        if (ready == 0 && fd >= 0) gQuietLook = {fd, Clock::now()};
        // A signal the game catches is seen to at once.
        if (ready < 0) return interrupted || SleepUntil(when);
    }
}

bool InputReady(int fd) {
    pollfd input{fd, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) return true;
    gQuietLook = {fd, Clock::now()};
    return false;
}

Clock::time_point QuietSince(int fd) { return gQuietLook.fd == fd ? gQuietLook.at : Clock::time_point{}; }

}  // namespace platform::sdl
