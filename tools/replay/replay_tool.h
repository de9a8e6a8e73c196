// What zelko-replay's two ways of working share: its exit codes, how a
// recording is loaded, and how a replay that differs from its recording is
// told.
#pragma once

#include <string>

#include "record/recorder.h"
#include "record/recording.h"

namespace replay_tool {

inline constexpr int kExitDiffers = 1;      // a replay differs from its recording, or cannot go on
inline constexpr int kExitUnusable = 2;     // a file that cannot be replayed, or a wrong command line
inline constexpr int kExitGamesDiffer = 3;  // --compare: the two recordings' games differ

// The recording at `path` if this build can replay it with the ZELKO.PIC
// found here; otherwise the error names why, in one line.
record::Decoded LoadReplayable(const std::string& path);

// "differs from the recording at frame N: what (the last check that agreed ...)"
std::string Differs(const record::Mismatch& m);

// Replays both recordings, names the first frame at which their games
// differ and what differs there; returns the exit code.
int Compare(const std::string& pathA, const std::string& pathB);

}  // namespace replay_tool
