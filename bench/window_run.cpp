// zelko-bench-window: the measuring half of zelko-bench that needs the real
// window host. It shows the game's rally in a real window for a set time and
// reports, one "name value" line each, what the window costs and how well it
// keeps the retrace grid. zelko-bench starts it (and an X server if needed),
// sends it key presses and reads its report; it is not meant to be run alone.
//
// Lines it prints, in this order:
//   window XID WIDTH HEIGHT     the window is up
//   rally                       the rally starts: keys may come now
//   idle                        the rally is over; waiting for one key
//   menu                        the main menu's loop runs, untouched
//   menu_over                   it has stopped
//   key READ_NS PREVIOUS_NS     one per key the rally read: when the frame's
//                               key read took it, and when the frame before
//                               read (steady clock, nanoseconds)
//   NAME VALUE                  the figures
//   done
#include <SDL.h>
#include <SDL_syswm.h>
#include <linux/perf_event.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "gfx/resource.h"
#include "match/field/bats.h"
#include "match/rally.h"
#include "platform/platform.h"
#include "platform/retrace_grid.h"
#include "platform/sdl/clock.h"
#include "rally_frames.h"
#include "shell/menu_cursor.h"
#include "state/game_state.h"

namespace {

using platform::sdl::Clock;
namespace retrace = platform::retrace_grid;

int64_t Ns(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// System calls of this process, counted by the kernel's tracepoint at the
// entry of every call. Needs the right to count kernel events (root, or
// perf_event_paranoid at most 1); without it the count is not reported.
class SyscallCounter {
public:
    SyscallCounter() {
        long id = -1;
        for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                                 "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
            std::ifstream in(path);
            if (in >> id) break;
            id = -1;
        }
        if (id < 0) return;
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_TRACEPOINT;
        attr.config = static_cast<uint64_t>(id);
        attr.inherit = 1;  // SDL's threads as well
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~SyscallCounter() {
        if (fd_ >= 0) close(fd_);
    }
    SyscallCounter(const SyscallCounter&) = delete;
    SyscallCounter& operator=(const SyscallCounter&) = delete;
    // -1 when the kernel does not let us count.
    int64_t Count() const {
        uint64_t n = 0;
        if (fd_ < 0 || read(fd_, &n, sizeof n) != sizeof n) return -1;
        return static_cast<int64_t>(n);
    }

private:
    int fd_ = -1;
};

// What a stretch of frames cost the process.
struct Usage {
    double cpu;
    int64_t voluntarySwitches, forcedSwitches, syscalls;
    uint64_t sleeps;
};

Usage TakeUsage(const SyscallCounter& counter) {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return {static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6,
            use.ru_nvcsw, use.ru_nivcsw, counter.Count(), platform::sdl::SleepCount()};
}

void SayUsage(const char* phase, const Usage& from, const Usage& to, double frames) {
    Say("%s_syscalls_per_frame %.3f", phase,
        from.syscalls < 0 || to.syscalls < 0 ? -1.0 : static_cast<double>(to.syscalls - from.syscalls) / frames);
    Say("%s_switches_per_frame %.3f", phase,
        static_cast<double>(to.voluntarySwitches - from.voluntarySwitches + to.forcedSwitches - from.forcedSwitches) /
            frames);
    Say("%s_forced_switches_per_frame %.3f", phase,
        static_cast<double>(to.forcedSwitches - from.forcedSwitches) / frames);
    Say("%s_sleeps_per_frame %.3f", phase, static_cast<double>(to.sleeps - from.sleeps) / frames);
}

SDL_Window* GameWindow() {
    for (Uint32 id = 1; id < 16; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

void ShowFullPalette() {
    platform::DacSetWriteIndex(0);
    for (int k = 0; k < kPaletteBytes; ++k) platform::DacWrite(gs.gamePalette[k]);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int width = argc > 2 ? std::atoi(argv[2]) : 1280;
    const int height = argc > 3 ? std::atoi(argv[3]) : 960;
    const double menuSeconds = argc > 4 ? std::atof(argv[4]) : seconds / 3;
    const SyscallCounter syscalls;

    // The host starts its retrace grid at its first call, a few microseconds
    // after this; measured from here, no wake can seem to come early.
    const auto origin = Clock::now();
    platform::GetTime();

    bench::LoadGame();
    platform::SetGraphicsMode();
    SDL_Window* window = GameWindow();
    if (!window) {
        std::fprintf(stderr, "zelko-bench-window: no window\n");
        return 1;
    }
    SDL_SetWindowSize(window, width, height);
    ShowFullPalette();
    // Let the window settle at its size before anything is timed.
    for (int k = 0; k < 35; ++k) platform::WaitRetrace();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    unsigned long xid =
        SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
    int shownW = 0, shownH = 0;
    SDL_GetWindowSize(window, &shownW, &shownH);
    Say("window %lu %d %d", xid, shownW, shownH);

    // Showing one frame: two pictures that differ in every pixel, in turn,
    // so that each call converts, scales and sends the whole window.
    std::vector<uint8_t> field(gs.backdrop, gs.backdrop + kPictureBytes), other(field);
    for (auto& p : other) p = static_cast<uint8_t>(p + 1);
    std::vector<double> showMicros;
    constexpr int kShowFrames = 300;
    showMicros.reserve(kShowFrames);
    const double showCpu0 = CpuSeconds();
    const auto showStart = Clock::now();
    for (int k = 0; k < kShowFrames; ++k) {
        const auto t0 = Clock::now();
        platform::WriteVideoMemory(k % 2 ? other.data() : field.data());
        showMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double showCpu = CpuSeconds() - showCpu0;
    const double showCpuShare = showCpu / std::chrono::duration<double>(Clock::now() - showStart).count();

    // The rally, frame by frame exactly as the game runs it from step 14 on.
    bench::StartRally(2, bench::Bonus::kOn);
    const auto frames = static_cast<std::size_t>(seconds * platform::kRetraceHz) + 1;
    std::vector<int64_t> wakes;
    std::vector<double> presentMicros;
    std::vector<std::pair<int64_t, int64_t>> keyReads;
    wakes.reserve(frames);
    presentMicros.reserve(frames);
    keyReads.reserve(frames);
    Say("rally");
    const Usage rally0 = TakeUsage(syscalls);
    const double cpu0 = CpuSeconds();
    const auto start = Clock::now();
    int64_t previousRead = Ns(start);
    constexpr uint8_t kNoKey = 0xFF;
    for (std::size_t f = 0; f < frames; ++f) {
        bench::KeepRallyGoing(bench::Bonus::kOn);
        ComposeRallyFrame();
        WaitRetrace();
        const auto woke = Clock::now();
        Present();
        const auto shown = Clock::now();
        RampPaddles();
        gs.menuKey = kNoKey;
        ReadPlayKeys();
        const int64_t read = Ns(Clock::now());
        if (gs.menuKey != kNoKey) keyReads.emplace_back(read, previousRead);
        previousRead = read;
        wakes.push_back((woke - origin).count());
        presentMicros.push_back(std::chrono::duration<double, std::micro>(shown - woke).count());
    }
    const auto end = Clock::now();
    const double cpu = CpuSeconds() - cpu0;
    const Usage rally1 = TakeUsage(syscalls);
    const double wall = std::chrono::duration<double>(end - start).count();

    // The round-end key wait: nothing on screen changes until a key comes.
    Say("idle");
    const double idleCpu0 = CpuSeconds();
    const auto idleStart = Clock::now();
    platform::ReadKey();
    const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double idleCpu = CpuSeconds() - idleCpu0;

    // The main menu as the game runs it, with nobody at the keys: the cursor
    // pair turns once per retrace over a still picture.
    ReadPicture(0, gs.backdrop);
    platform::DacSetWriteIndex(0);
    for (int k = 0; k < kPaletteBytes; ++k) platform::DacWrite(gs.menuPalette[k]);
    gs.cursor = 0;
    gs.cursorStep = 1;
    gs.cursorFrame = 0;
    const auto menuFrames = static_cast<std::size_t>(menuSeconds * platform::kRetraceHz);
    for (int k = 0; k < 35; ++k) platform::WaitRetrace();
    Say("menu");
    const Usage menu0 = TakeUsage(syscalls);
    const auto menuStart = Clock::now();
    for (std::size_t f = 0; f < menuFrames; ++f) {
        CopyBackdrop();
        DrawCursorPair(104);
        WaitRetrace();
        Present();
        AdvanceCursor();
        if (platform::KeyPressed()) platform::ReadKey();
    }
    const double menuWall = std::chrono::duration<double>(Clock::now() - menuStart).count();
    const Usage menu1 = TakeUsage(syscalls);
    Say("menu_over");
    const long rss = PeakRssKb();

    // Each wake against the grid point it woke for.
    std::vector<double> deviation;
    deviation.reserve(wakes.size());
    int64_t missed = 0, previousIndex = -1;
    for (int64_t t : wakes) {
        const int64_t k = retrace::IndexAfterNanos(t) - 1;
        deviation.push_back(static_cast<double>(t - retrace::PointNanos(k)) / 1e6);
        if (previousIndex >= 0 && k - previousIndex > 1) missed += k - previousIndex - 1;
        previousIndex = k;
    }
    const double meanInterval = wakes.size() > 1 ? static_cast<double>(wakes.back() - wakes.front()) / 1e6 /
                                                       static_cast<double>(wakes.size() - 1)
                                                 : 0;
    // Drift: the wake-up lag in the first and the last tenth of the run.
    const std::size_t tenth = std::max<std::size_t>(1, deviation.size() / 10);
    // Medians, so that a wake delayed by other work on the machine does not
    // pass for drift.
    const double lagFirst =
        Percentile(std::vector<double>(deviation.begin(), deviation.begin() + static_cast<std::ptrdiff_t>(tenth)), 50);
    const double lagLast =
        Percentile(std::vector<double>(deviation.end() - static_cast<std::ptrdiff_t>(tenth), deviation.end()), 50);

    platform::SetTextMode();
    for (auto [read, before] : keyReads) Say("key %" PRId64 " %" PRId64, read, before);
    Say("show_median_us %.1f", Percentile(showMicros, 50));
    Say("show_p99_us %.1f", Percentile(showMicros, 99));
    Say("show_cpu_share %.3f", showCpuShare);
    Say("show_cpu_us %.1f", showCpu / kShowFrames * 1e6);
    Say("frames %zu", wakes.size());
    Say("seconds %.3f", wall);
    Say("mean_interval_ms %.5f", meanInterval);
    Say("deviation_p50_ms %.4f", Percentile(deviation, 50));
    Say("deviation_p99_ms %.4f", Percentile(deviation, 99));
    Say("deviation_max_ms %.4f", Percentile(deviation, 100));
    Say("lag_first_tenth_ms %.4f", lagFirst);
    Say("lag_last_tenth_ms %.4f", lagLast);
    Say("missed %" PRId64, missed);
    Say("present_median_us %.1f", Percentile(presentMicros, 50));
    Say("present_p99_us %.1f", Percentile(presentMicros, 99));
    Say("present_max_us %.1f", Percentile(presentMicros, 100));
    Say("cpu_percent %.2f", 100.0 * cpu / wall);
    SayUsage("rally", rally0, rally1, static_cast<double>(wakes.size()));
    Say("menu_frames %zu", menuFrames);
    Say("menu_cpu_percent %.3f", 100.0 * (menu1.cpu - menu0.cpu) / menuWall);
    SayUsage("menu", menu0, menu1, static_cast<double>(menuFrames));
    Say("idle_seconds %.2f", idleWall);
    Say("idle_cpu_percent %.3f", 100.0 * idleCpu / idleWall);
    Say("peak_rss_kb %ld", rss);
    Say("reserves %" PRIu64, bench::Reserves());
    Say("done");
    return 0;
}
