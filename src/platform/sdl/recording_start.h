// --record and --replay: the window host starts the recorder before
// the game runs, and ends it as the program ends.
#pragma once

#include <string>

#include "platform/sdl/command_line.h"

namespace platform::sdl {

// Starts recording or replaying as the options ask; a network game without
// --record is recorded in memory. A recording that may not or cannot be
// written (see record::RecordingTarget), or that cannot be replayed, gives
// one line naming the file and the problem, returned here (nothing started;
// the game is not to start either).
std::string StartRecorder(const Options& options);

// The program ends with `code`: a recording is written to its --record
// file. When a network game ended because the machines' games went out of
// step, this machine's recording is kept for the bug report (one in memory
// under a new name in the user's recordings folder), and one line says
// where it is.
void EndRecording(int code);

// While a game is recorded outside a network game (whose own handling of
// them keeps the recording), Ctrl+C, SIGTERM and SIGHUP are caught: the
// host ends the game at its next boundary call the way closing the window
// does, without the farewell, the recording is written, and the program
// then ends by that signal as it would have (DieBySignal). A second one
// before that ends the program at once. A signal the parent ignores stays
// ignored.
void CatchEndingSignals();
// The signal that came, or 0.
int EndingSignal();
// Ends the program by `sig`, its default action.
[[noreturn]] void DieBySignal(int sig);

}  // namespace platform::sdl
