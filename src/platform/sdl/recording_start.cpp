#include "platform/sdl/recording_start.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/sdl/clock.h"
#include "platform/sdl/input/terminal.h"
#include "platform/sdl/netplay.h"
#include "platform/time_of_day.h"
#include "record/recorder.h"
#include "record/replay_start.h"

namespace platform::sdl {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t gEndingSignal = 0;

void OnEndingSignal(int sig) {
    if (gEndingSignal == 0) {
        gEndingSignal = sig;
        WakeSleeps();
        return;
    }
    // Again before the game could end: at once, as without a recording.
    terminal::Restore();
    std::signal(sig, SIG_DFL);
    raise(sig);
}

// "out-of-step-2026-12-16-204503-machine-2.zrec": what it holds, when, and
// whose it is.
std::string OutOfStepName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string machine = netplay::ThisMachine();
    std::replace(machine.begin(), machine.end(), ' ', '-');
    return "out-of-step-" + DateTimeStamp(local) + "-" + machine + ".zrec";
}

}  // namespace

std::string StartRecorder(const Options& options) {
    const bool network = options.hostPort || options.join || options.watch;
    if (!options.record.empty()) {
        const auto existing = options.recordOverwrite ? record::RecordingTarget::Existing::Replace
                                                      : record::RecordingTarget::Existing::Refuse;
        if (std::string error = record::StartRecordingTo(options.record, existing); !error.empty()) return error;
        if (!network) CatchEndingSignals();
    } else if (network) {
        // Machines that go out of step need their recordings for the bug
        // report, and no one knows beforehand which session will: every
        // network game is recorded. Kept in memory it costs 16 bytes a key
        // that went in and 4 a second for the state checks, twice that at
        // most while a list grows (measured a minute: in the menus 250
        // bytes, four-player rally 7 KB, keys typed as fast as the X server
        // takes them 67 KB, the game taking in one a retrace: 4 MB an hour).
        record::StartRecordingInMemory();
    }
    if (options.replay.empty()) return {};
    return record::StartReplayFrom(options.replay);
}

void EndRecording(int code) {
    if (!netplay::OutOfStep() || !record::IsRecording()) return record::ProgramEnds(code);
    const std::string kept = record::ProgramEndsKeeping(code, OutOfStepName());
    if (kept.empty())
        std::fprintf(stderr,
                     "zelko: the games went out of step; this machine's recording of the session could not "
                     "be written anywhere\n");
    else
        std::fprintf(stderr, "zelko: the games went out of step; this machine's recording of the session is in %s\n",
                     kept.c_str());
}

void CatchEndingSignals() {
    PrepareWakeups();
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kEndingSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) sigaction(sig, &action, nullptr);
    }
}

int EndingSignal() { return gEndingSignal; }

void DieBySignal(int sig) {
    std::fflush(nullptr);
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // only if the signal did not end it
}

}  // namespace platform::sdl
