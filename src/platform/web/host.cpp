// The platform calls for the browser. Every wait is a turn for the browser
// (waits.h), in which keys, pads and the page's animation frames come in;
// a game loop that only polls the keys or the clock naps now and then, so
// the page never stops answering.
#include "platform/web/host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/data_files.h"
#include "platform/machine.h"
#include "platform/retrace_grid.h"
#include "platform/time_of_day.h"
#include "platform/web/input/keyboard.h"
#include "platform/web/input/pads.h"
#include "platform/web/screen.h"
#include "platform/web/waits.h"
#include "record/recorder.h"

namespace platform {

namespace {

using web::NowMs;

// Key tests and clock reads this many times in a row without a real wait
// mean the game is polling in a loop; from then on each one naps.
constexpr int kFreePolls = 4;
constexpr double kPollNapMs = 1;
// No turn lasts longer than this while a key is awaited or pads play, so a
// key or a push reaches the game soon.
constexpr double kInputSliceMs = 8;
// A page out of sight looks this often whether it is back.
constexpr double kHiddenSliceMs = 100;
// A replay at full speed hands the browser a turn this often.
constexpr double kFullSpeedTurnMs = 20;

struct Host {
    bool started = false;
    bool quitting = false;
    bool ended = false;
    int pollStreak = 0;
    bool keyTested = false;       // the last key test found a key: the read that follows is announced
    bool retraceChained = false;  // no other wait since the last retrace
    bool fullSpeed = false;
    double lastTurn = 0;
    web::Pads pads;
};
Host gHost;

void Start() {
    if (gHost.started) return;
    gHost.started = true;
    // The retrace grid starts with the game's first call.
    gHost.lastTurn = NowMs();
    web::Grid().Start(gHost.lastTurn);
}

void CloseRequested() {
    if (gHost.quitting) return;
    gHost.quitting = true;
    record::WindowClosed();
    if (auto quit = TheMachine().quitHandler) quit();
    SetTextMode();
    Exit(0);
}

void TakeInput() {
    gHost.pads.Poll();
    if (record::StopRequested()) CloseRequested();
}

// Sleeps until `deadline` (or a key, if asked), taking in input at every
// turn. Out of sight, the game waits until the page is shown again.
void WaitUntil(double deadline, bool untilKey = false) {
    for (;;) {
        TakeInput();
        if (untilKey && KeyWaiting()) break;
        const double now = NowMs();
        if (web::PageHidden()) {
            web::SleepUntil(now + kHiddenSliceMs);
            continue;
        }
        if (now >= deadline) break;
        web::screen::Refresh(TheMachine());
        double until = deadline;
        if (untilKey || gHost.pads.AnyConnected()) until = std::min(until, now + kInputSliceMs);
        web::SleepUntil(until);
    }
    gHost.lastTurn = NowMs();
}

void RealWait() {
    gHost.pollStreak = 0;
    gHost.retraceChained = false;
}

void IdlePoll() {
    if (++gHost.pollStreak > kFreePolls) WaitUntil(NowMs() + kPollNapMs, true);
}

// A replay runs on the recording's virtual clock, shown at the pace it was
// played: waits last until the virtual time, in real time. At full speed it
// only hands the browser a turn now and then.
bool PaceReplay() {
    const auto at = record::ReplayClockNanos();
    if (!at) return false;
    if (gHost.fullSpeed) {
        if (NowMs() - gHost.lastTurn >= kFullSpeedTurnMs) WaitUntil(NowMs());
        return true;
    }
    const double due = web::Grid().Origin() + static_cast<double>(*at) / 1e6;
    WaitUntil(due);
    web::Grid().Woke(NowMs() - due);
    return true;
}

}  // namespace

void web::ReplayAtFullSpeed() { gHost.fullSpeed = true; }

// --- keyboard -------------------------------------------------------------

bool KeyPressed() {
    record::CallScope call(record::Call::KeyPressed);
    Start();
    TakeInput();
    if (KeyWaiting()) {
        RealWait();
        return gHost.keyTested = true;
    }
    IdlePoll();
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
    if (anyKeyWait) gHost.pads.SetAnyKeyWait(true);
    PaceReplay();
    while (!KeyWaiting()) WaitUntil(NowMs() + 1000, true);
    if (anyKeyWait) gHost.pads.SetAnyKeyWait(false);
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
    return record::ClockReading(LocalTimeOfDay());
}

void Delay(unsigned milliseconds) {
    record::CallScope call(record::Call::Delay, milliseconds);
    Start();
    RealWait();
    if (PaceReplay()) return;
    WaitUntil(NowMs() + milliseconds);
}

void WaitRetrace() {
    record::CallScope call(record::Call::WaitRetrace);
    Start();
    const bool chained = gHost.retraceChained;
    RealWait();
    const auto replayAt = record::ReplayClockNanos();
    if (replayAt && gHost.fullSpeed) {
        PaceReplay();
    } else {
        // Live, the next point of the grid; in a replay, the point its
        // virtual clock stands on.
        int64_t index = 0;
        const double due = replayAt ? web::Grid().Origin() + static_cast<double>(*replayAt) / 1e6
                                    : web::Grid().NextPoint(NowMs(), index);
        if (replayAt) index = retrace_grid::IndexAfterNanos(*replayAt - 1);
        WaitUntil(due);
        web::Grid().Reached(index, due, NowMs(), chained);
    }
    web::screen::RetraceReached(TheMachine());
    gHost.retraceChained = true;
}

// --- video -----------------------------------------------------------------

void SetGraphicsMode() {
    Start();
    Machine& m = TheMachine();
    m.vram.fill(0);
    ++m.vramVersion;
    LoadDefaultPalette();
    m.graphicsMode = true;
    web::screen::ShowGraphics(true);
}

void SetTextMode() {
    Start();
    TheMachine().graphicsMode = false;
    web::screen::ShowGraphics(false);
}

void WriteVideoMemory(const uint8_t* frame) {
    Machine& m = TheMachine();
    std::memcpy(m.vram.data(), frame, kScreenBytes);
    ++m.vramVersion;
    record::FramePresented();
}

// --- installed files ---------------------------------------------------------

// The page puts ZELKO.PIC in the current folder of the game's file system,
// the one place looked in.
std::string InstalledDataFolder() { return {}; }

std::string FindDataFile(std::string_view name, std::string* missing) { return FindDataFileIn(name, {}, {}, missing); }

// --- console and program end -------------------------------------------------

void ConsoleWrite(std::string_view text) {
    Start();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Exit(int code) {
    if (!gHost.ended) {
        gHost.ended = true;
        record::ProgramEnds(code);
        web::keyboard::End();
        web::screen::End();
        std::fflush(stdout);
        std::fflush(stderr);
        EM_ASM({ Module.page.ended($0); }, code);
    }
    emscripten_force_exit(code);
    __builtin_unreachable();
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
