// --record and --replay: the window host starts the recorder before
// the game runs.
#pragma once

#include <string>

#include "platform/sdl/command_line.h"

namespace platform::sdl {

// Starts recording or replaying as the options ask. A recording that cannot
// be written is one line on the error stream, and the game is played
// without it. A recording that cannot be replayed gives one line naming the
// problem, returned here (nothing started).
std::string StartRecorder(const Options& options);

}  // namespace platform::sdl
