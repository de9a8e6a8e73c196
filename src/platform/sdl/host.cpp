// The platform calls for the window host: every wait takes in the window's
// events and refreshes the picture, so the window stays responsive and
// colour-table writes show up at once; waits sleep instead of spinning, and
// wake early only when there is input to take in.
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
#include <optional>

#include "platform/input/key_rules.h"
#include "platform/machine.h"
#include "platform/retrace_grid.h"
#include "platform/sdl/clock.h"
#include "platform/sdl/input/keymap.h"
#include "platform/sdl/input/pads.h"
#include "platform/sdl/input/terminal.h"
#include "platform/sdl/netplay.h"
#include "platform/sdl/picture/screenshot.h"
#include "platform/sdl/picture/window.h"
#include "platform/sdl/picture/x11.h"
#include "platform/sdl/recording_start.h"
#include "platform/time_of_day.h"
#include "record/recorder.h"

namespace platform {

namespace {

using namespace std::chrono_literals;
using sdl::Clock;

// Key tests and clock reads this many times in a row without a real wait
// mean the game is polling in a loop; from then on each one naps a moment,
// a nap that input ends at once.
constexpr int kFreePolls = 4;
constexpr auto kPollNap = 1ms;
// Where the window's events cannot be waited for (no X11 connection to
// watch), waits look at them this often.
constexpr auto kEventSlice = 2ms;
// Pads are read when SDL's events are taken in, not through the display's
// connection or the terminal; while any is attached, no sleep outlasts this,
// so a pad's push reaches the game as soon as a key's would.
constexpr auto kPadSlice = 4ms;
// A pad plugged in is noticed by SDL's pump; this often at least, when no
// input makes it run anyway.
constexpr auto kFullPumpInterval = 250ms;
// The display's connection was found empty, or read to its end, this
// recently: a key test does not look again (a tight loop's key tests right
// after their naps). Shorter than a frame's wake-up takes to reach the
// frame's key read, so that read always looks.
constexpr auto kFreshLook = 100us;
// Without a window, keys come from the terminal; short slices, so that a
// lone Esc is told from the start of a key's sequence in time.
constexpr auto kTerminalSlice = 10ms;
// In a network game each clock read moves the shared clock on this much, so
// that a loop that polls the clock makes progress on every machine alike.
constexpr uint64_t kNetworkClockReadMicros = 1000;

struct Host {
    bool started = false;
    bool quitting = false;
    // A signal ends the game: it ends as closing the window does, silently.
    bool silent = false;
    int pollStreak = 0;
    bool keyTested = false;  // the last key test found a key: the read that follows is announced
    // Handling the last events may have brought more (a resize, the
    // full-screen toggle talk to the display).
    bool eventsMayWait = false;
    Clock::time_point retraceOrigin;
    Clock::time_point lastPump;
    // Declared in this order so that the window goes before the video system.
    std::unique_ptr<sdl::VideoSystem> video;
    std::unique_ptr<sdl::Window> window;
    std::unique_ptr<sdl::Pads> pads;  // null when SDL cannot read controllers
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

void WaitUntil(Clock::time_point deadline, bool untilKey = false);
void OpenWindow();

// Pads play from the start, also in the wait before the window opens.
void StartPads() {
    try {
        gHost.pads = std::make_unique<sdl::Pads>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelko: %s\n", e.what());
    }
}

void Start() {
    if (gHost.started) return;
    gHost.started = true;
    // The retrace grid starts with the game's first call, not after the
    // pads and the terminal are ready.
    gHost.retraceOrigin = Clock::now();
    AskForPromptWakeups();
    // A replay takes its keys from the recording alone, and has the window
    // from its start to its end: the viewer's Esc and close stop it in any
    // wait, also in the game's start-up wait.
    if (!record::IsReplaying()) sdl::terminal::Begin();
    StartPads();
    if (record::IsReplaying()) OpenWindow();
    // A lost display still gets the recording written.
    sdl::x11::SetLastWords([] {
        if (record::IsRecording()) record::ProgramEnds(sdl::x11::kDisplayLostExitCode);
    });
    sdl::netplay::Begin([](Clock::time_point until) { WaitUntil(until); });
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
        case SDL_QUIT: CloseRequested(); break;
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
            const std::optional<Key> pressed = sdl::KeyOf(key.sym, key.scancode);
            const Modifiers modifiers = sdl::ModifiersOf(key.mod);
            if (pressed && IsFullscreenToggle(*pressed, modifiers)) {
                if (!event.key.repeat) gHost.window->ToggleFullscreen();
            } else if (sdl::IsScreenshotKey(key.sym)) {
                if (!event.key.repeat) {
                    const Rect shown = gHost.window->PictureArea();
                    sdl::TakeScreenshot(TheMachine(), shown.w, shown.h);
                }
            } else if (pressed) {
                if (auto stroke = KeystrokeOf(*pressed, modifiers)) PushKeystroke(stroke->ascii, stroke->scan);
            }
            break;
        }
        default:
            if (gHost.pads) gHost.pads->Handle(event);
            break;
    }
}

// A signal came that ends a recorded game (sdl::CatchEndingSignals): it
// ends the way closing the window does, so that the recording holds a
// closed window there, but without the farewell.
void EndingSignalCame() {
    if (gHost.quitting) return;
    gHost.silent = true;
    CloseRequested();
}

// Takes in the window's events (or the terminal's keys and the pads'):
// reads what the display sent, then handles everything in SDL's queue.
void TakeEvents() {
    if (sdl::EndingSignal() != 0) EndingSignalCame();
    if (!gHost.window) {
        sdl::terminal::Poll();
        SDL_Event event;
        while (gHost.pads && !gHost.window && SDL_PollEvent(&event)) gHost.pads->Handle(event);
        return;
    }
    gHost.window->ContactedDisplay();
    SDL_PumpEvents();
    gHost.lastPump = Clock::now();
    bool handled = false;
    SDL_Event event;
    while (gHost.window && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        HandleEvent(event);
        handled = true;
    }
    if (record::StopRequested() || sdl::netplay::Interrupted()) CloseRequested();
    // Handling an event (a resize, the full-screen toggle) can itself talk
    // to the display; one more look then finds what that brought.
    gHost.eventsMayWait = handled;
}

void ShowPicture() {
    if (!gHost.window) return;
    if (sdl::netplay::Active()) gHost.window->SetTitle(sdl::netplay::Title());
    gHost.window->Show(TheMachine());
}

// Events the display's connection no longer shows: read on the way by the
// window's own talk with the display, or put in SDL's queue by its code.
bool EventsInHand() {
    if (!gHost.window) return false;
    const bool contacted = gHost.window->ContactedDisplay();
    return gHost.eventsMayWait || contacted ||
           SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

bool PadsAttached() { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_NumJoysticks() > 0; }

// Whether a key test should take the window's events in: SDL's pump costs
// several system calls, which a frame without input need not pay, so the
// display's connection is looked at first. Pads (which SDL reads in its
// pump) and SDL's own look for newly plugged ones take a full pump.
bool InputMayWait() {
    if (!gHost.window || sdl::EndingSignal() != 0 || EventsInHand() || PadsAttached()) return true;
    const int fd = gHost.window->EventFd();
    if (fd < 0) return true;
    const auto now = Clock::now();
    if (now - gHost.lastPump >= kFullPumpInterval) return true;
    return now - std::max(gHost.lastPump, sdl::QuietSince(fd)) >= kFreshLook && sdl::InputReady(fd);
}

// Takes in what the player did and shows what changed.
void Pump() {
    if (InputMayWait()) TakeEvents();
    ShowPicture();
}

// Sleeps until `deadline` (or a key, if asked), waking early only when input
// comes: the display's connection (or the terminal) is watched for it, so a
// retrace wait is one sleep, and a close request or a key is handled at
// once however long the wait. What changed on screen is shown first.
void WaitUntil(Clock::time_point deadline, bool untilKey) {
    // The terminal has no queue of its own to look at: it is read each round.
    bool woken = !gHost.window;
    for (;;) {
        // A signal that ends the game (see netplay.h) ends every wait.
        if (sdl::netplay::Interrupted()) CloseRequested();
        if (woken || EventsInHand()) TakeEvents();
        ShowPicture();
        if (untilKey && KeyWaiting()) return;
        // The picture just sent, or the events just handled, may have
        // brought more events; those are taken in before sleeping.
        if (EventsInHand()) {
            woken = true;
            continue;
        }
        const auto now = Clock::now();
        if (now >= deadline) return;
        auto until = deadline;
        int fd = -1;
        if (gHost.window) {
            fd = gHost.window->EventFd();
            if (fd < 0) until = std::min(until, now + kEventSlice);
        } else {
            fd = sdl::terminal::InputFd();
            if (fd >= 0) until = std::min(until, now + kTerminalSlice);
        }
        if (PadsAttached()) until = std::min(until, now + kPadSlice);
        woken = sdl::SleepUntilInput(fd, until) || until < deadline || !gHost.window;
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

// The session ended under the game's feet: the game ends here as closing
// the window does, so that a recording, if one was asked for, replays to
// this point (for the bug report); a lost link, or machines out of step,
// make the exit code kExitNetwork (netplay::ExitCode).
[[noreturn]] void SessionOver() {
    const std::string why = sdl::netplay::Ended();
    std::fprintf(stderr, "zelko: the network game is over: %s\n", why.c_str());
    CloseRequested();
    SetTextMode();
    Exit(sdl::kExitNetwork);
}

// A network game runs on the machines' shared clock: waits last until the
// virtual time, and the ticks on the way wait for the other machines.
void PaceNetwork(uint64_t micros) {
    if (!sdl::netplay::AdvanceTo(micros)) SessionOver();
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
        return gHost.keyTested = true;
    }
    // In a network game the keys come on the shared clock's ticks only.
    if (!sdl::netplay::Active()) IdlePoll();
    return gHost.keyTested = KeyWaiting();
}

uint8_t ReadKey() {
    record::CallScope call(record::Call::ReadKey);
    Start();
    RealWait();
    // A read that no key test announced, and that no scan code is owed to,
    // is the game waiting for any key (round end, match end, credits).
    const bool anyKeyWait = !gHost.keyTested && TheMachine().pendingScan < 0;
    gHost.keyTested = false;
    if (anyKeyWait && gHost.pads) gHost.pads->SetAnyKeyWait(true);
    PaceReplay();
    while (!KeyWaiting()) {
        if (!sdl::netplay::Active())
            WaitUntil(Clock::now() + 1s, true);
        else if (!sdl::netplay::NextTick())
            SessionOver();
    }
    if (anyKeyWait && gHost.pads) gHost.pads->SetAnyKeyWait(false);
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
    if (sdl::netplay::Active()) {
        PaceNetwork(sdl::netplay::Now() + kNetworkClockReadMicros);
        return record::ClockReading(sdl::netplay::TimeOfDayNow());
    }
    IdlePoll();
    return record::ClockReading(LocalTimeOfDay());
}

void Delay(unsigned milliseconds) {
    record::CallScope call(record::Call::Delay, milliseconds);
    Start();
    RealWait();
    if (PaceReplay()) return;
    if (sdl::netplay::Active()) return PaceNetwork(sdl::netplay::Now() + milliseconds * 1000ull);
    WaitUntil(Clock::now() + std::chrono::milliseconds(milliseconds));
}

void WaitRetrace() {
    record::CallScope call(record::Call::WaitRetrace);
    Start();
    RealWait();
    if (PaceReplay()) return;
    if (sdl::netplay::Active()) return PaceNetwork(sdl::netplay::NextRetrace());
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - gHost.retraceOrigin);
    auto next = retrace_grid::PointNanos(retrace_grid::IndexAfterNanos(elapsed.count()));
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
        OpenWindow();
        if (sdl::netplay::Active()) sdl::netplay::CatchInterrupts();
    }
    gHost.window->Show(m);
}

namespace {

void OpenWindow() {
    try {
        if (!gHost.video) gHost.video = std::make_unique<sdl::VideoSystem>();
        gHost.window = std::make_unique<sdl::Window>();
    } catch (const std::exception& e) {
        HostFailure(e.what());
    }
}

}  // namespace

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
    if (gHost.silent) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Exit(int code) {
    sdl::netplay::End();
    sdl::EndRecording(code);
    gHost.pads.reset();
    gHost.window.reset();
    gHost.video.reset();
    sdl::terminal::End();
    std::fflush(stdout);
    // A signal ended the game (or came as it ended): it ends the program.
    if (const int sig = sdl::EndingSignal(); sig != 0) sdl::DieBySignal(sig);
    std::exit(sdl::netplay::ExitCode(code));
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
