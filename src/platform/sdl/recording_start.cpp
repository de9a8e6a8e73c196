#include "platform/sdl/recording_start.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/sdl/clock.h"
#include "platform/sdl/input/terminal.h"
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

}  // namespace

std::string StartRecorder(const Options& options) {
    if (!options.record.empty()) {
        const auto existing = options.recordOverwrite ? record::RecordingTarget::Existing::Replace
                                                      : record::RecordingTarget::Existing::Refuse;
        if (std::string error = record::StartRecordingTo(options.record, existing); !error.empty()) return error;
        if (!options.hostPort && !options.join && !options.watch) CatchEndingSignals();
    }
    if (options.replay.empty()) return {};
    return record::StartReplayFrom(options.replay);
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
