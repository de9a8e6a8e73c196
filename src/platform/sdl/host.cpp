// The platform calls for the window host: every wait pumps the window's
// events and refreshes the picture, so the window stays responsive and
// colour-table writes show up at once; waits sleep instead of spinning.
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/machine.h"
#include "platform/record/session.h"
#include "platform/sdl/clock.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/window.h"

namespace platform {

namespace {

using namespace std::chrono_literals;
using sdl::Clock;

// Key tests and clock reads this many times in a row without a real wait
// mean the game is polling in a loop; from then on each one naps a moment.
constexpr int kFreePolls = 4;
constexpr auto kPollNap = 1ms;
// How long a timed wait sleeps between two looks at the window's events.
constexpr auto kEventSlice = 2ms;

struct Host {
    bool started = false;
    bool quitting = false;
    int pollStreak = 0;
    Clock::time_point retraceOrigin;
    // Declared in this order so that the window goes before the video system.
    std::unique_ptr<sdl::VideoSystem> video;
    std::unique_ptr<sdl::Window> window;
};
// Never destroyed: the window and the video system go only through Exit. At
// exit() the display may be gone, and tearing them down then waits for ever.
Host& gHost = *new Host;

// The game works well under a millisecond per frame but must wake on the
// retrace grid even when other programs keep the processors busy: a short
// time slice lets a scheduler that honours it (EEVDF) run us at once on
// waking, and a tight timer slack wakes the sleep on time. Both are plain
// requests without privileges; a kernel that ignores them changes nothing.
void AskForPromptWakeups() {
    constexpr unsigned long kTimerSlackNs = 1000;
    constexpr uint64_t kSliceNs = 200'000;
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
    // The kernel's struct sched_attr, first version (its header clashes with libc's).
    struct {
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
    } attr{};
    attr.size = sizeof attr;
    attr.policy = 0;  // SCHED_OTHER
    attr.nice = getpriority(PRIO_PROCESS, 0);
    attr.runtime = kSliceNs;
    syscall(SYS_sched_setattr, 0, &attr, 0);
}

void Start() {
    if (gHost.started) return;
    gHost.started = true;
    AskForPromptWakeups();
    // A replay takes its keys from the recording alone.
    if (!record::IsReplaying()) sdl::terminal::Begin();
    gHost.retraceOrigin = Clock::now();
}

void CloseRequested() {
    if (gHost.quitting) return;
    gHost.quitting = true;
    record::WindowClosed();
    if (auto quit = TheMachine().quitHandler) quit();
    SetTextMode();
    Exit(0);
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            CloseRequested();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: CloseRequested(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: gHost.window->Resized(); break;
                case SDL_WINDOWEVENT_EXPOSED: gHost.window->Exposed(); break;
                // Destroyed from outside, the window is first hidden.
                case SDL_WINDOWEVENT_HIDDEN:
                    if (gHost.window->Gone()) CloseRequested();
                    break;
                default: break;
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            if (sdl::IsFullscreenToggle(key.sym, key.mod)) {
                if (!event.key.repeat) gHost.window->ToggleFullscreen();
            } else if (sdl::IsScreenshotKey(key.sym)) {
                if (!event.key.repeat) {
                    const sdl::Rect shown = gHost.window->PictureArea();
                    sdl::TakeScreenshot(TheMachine(), shown.w, shown.h);
                }
            } else if (auto stroke = sdl::TranslateKey(key.sym, key.scancode, key.mod)) {
                PushKeystroke(stroke->ascii, stroke->scan);
            }
            break;
        }
        default:
            break;
    }
}

// Takes in what the player did and shows what changed.
void Pump() {
    if (gHost.window) {
        SDL_Event event;
        while (gHost.window && SDL_PollEvent(&event)) HandleEvent(event);
        if (record::StopRequested()) CloseRequested();
        if (gHost.window) gHost.window->Show(TheMachine());
    } else {
        sdl::terminal::Poll();
    }
}

// Sleeps until `deadline` (or a key, if asked), handling events meanwhile.
// Waiting for a key sleeps until an event comes. A timed wait (a retrace, a
// delay) sleeps on the steady clock in short slices and handles events
// between them: SDL's own timed event wait now and then oversleeps by most
// of a frame, and a late wake costs the rally a retrace.
void WaitUntil(Clock::time_point deadline, bool untilKey = false) {
    for (;;) {
        Pump();
        if (untilKey && KeyWaiting()) return;
        auto now = Clock::now();
        if (now >= deadline) return;
        auto coarse = std::chrono::floor<std::chrono::milliseconds>(deadline - now - 1ms);
        if (gHost.window && untilKey && coarse >= 1ms) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min(coarse, 100ms).count()));
            continue;
        }
        if (gHost.window) {
            sdl::SleepUntil(std::min(deadline, now + kEventSlice));
            continue;
        }
        if (int fd = sdl::terminal::InputFd(); fd >= 0 && coarse >= 1ms) {
            // Short slices, so that a lone Esc is recognised in time.
            pollfd input{fd, POLLIN, 0};
            poll(&input, 1, static_cast<int>(std::min(coarse, 10ms).count()));
            continue;
        }
        sdl::SleepUntil(deadline);
    }
}

void RealWait() { gHost.pollStreak = 0; }

void IdlePoll() {
    if (++gHost.pollStreak > kFreePolls) WaitUntil(Clock::now() + kPollNap, true);
}

// A replay runs on the recording's virtual clock, shown at the pace it
// was played: waits last until the virtual time, in real time.
bool PaceReplay() {
    const auto at = record::ReplayClockNanos();
    if (!at) return false;
    WaitUntil(gHost.retraceOrigin + std::chrono::nanoseconds(*at));
    return true;
}

[[noreturn]] void HostFailure(const char* what) {
    std::fprintf(stderr, "zelko: %s\n", what);
    Exit(1);
}

}  // namespace

// --- keyboard -------------------------------------------------------------

bool KeyPressed() {
    record::CallScope call(record::Call::KeyPressed);
    Start();
    Pump();
    if (KeyWaiting()) {
        RealWait();
        return true;
    }
    IdlePoll();
    return KeyWaiting();
}

uint8_t ReadKey() {
    record::CallScope call(record::Call::ReadKey);
    Start();
    RealWait();
    PaceReplay();
    while (!KeyWaiting()) WaitUntil(Clock::now() + 1s, true);
    return TakeKeyByte();
}

// --- clock -----------------------------------------------------------------

TimeOfDay GetTime() {
    record::CallScope call(record::Call::GetTime);
    Start();
    if (record::IsReplaying()) {
        const TimeOfDay recorded = record::ClockReading({});
        PaceReplay();
        return recorded;
    }
    IdlePoll();
    return record::ClockReading(sdl::LocalTimeOfDay());
}

void Delay(unsigned milliseconds) {
    record::CallScope call(record::Call::Delay, milliseconds);
    Start();
    RealWait();
    if (!PaceReplay()) WaitUntil(Clock::now() + std::chrono::milliseconds(milliseconds));
}

void WaitRetrace() {
    record::CallScope call(record::Call::WaitRetrace);
    Start();
    RealWait();
    if (PaceReplay()) return;
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - gHost.retraceOrigin);
    auto next = sdl::retrace::PointAt(sdl::retrace::IndexAfter(elapsed.count()));
    WaitUntil(gHost.retraceOrigin + std::chrono::nanoseconds(next));
}

// --- video -----------------------------------------------------------------

void SetGraphicsMode() {
    Start();
    Machine& m = TheMachine();
    m.vram.fill(0);
    ++m.vramVersion;
    LoadDefaultPalette();
    m.graphicsMode = true;
    if (!gHost.window) {
        // Keys typed so far go to the buffer; from now on the window has the keyboard.
        sdl::terminal::End();
        try {
            if (!gHost.video) gHost.video = std::make_unique<sdl::VideoSystem>();
            gHost.window = std::make_unique<sdl::Window>();
        } catch (const std::exception& e) {
            HostFailure(e.what());
        }
    }
    gHost.window->Show(m);
}

void SetTextMode() {
    Start();
    gHost.window.reset();
    TheMachine().graphicsMode = false;
}

void WriteVideoMemory(const uint8_t* frame) {
    Machine& m = TheMachine();
    std::memcpy(m.vram.data(), frame, kScreenBytes);
    ++m.vramVersion;
    record::FramePresented();
    if (gHost.window) gHost.window->Show(m);
}

// --- console and program end -------------------------------------------------

void ConsoleWrite(std::string_view text) {
    Start();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Exit(int code) {
    record::ProgramEnds(code);
    gHost.window.reset();
    gHost.video.reset();
    sdl::terminal::End();
    std::fflush(stdout);
    std::exit(code);
}

void RuntimeError(int code, std::string_view reason, const void* address) {
    char line[64];
    FormatRuntimeError(line, sizeof line, code, address);
    std::printf("%s\n", line);
    std::fflush(stdout);
    std::fprintf(stderr, "zelko: %.*s\n", static_cast<int>(reason.size()), reason.data());
    Exit(code);
}

}  // namespace platform
