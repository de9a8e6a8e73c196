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

// A recording, and the ZELKO.PIC to replay it with: of the places the game
// looks in, the first whose file is the one the recording names (two
// machines of a network game may have played with different ones).
struct Replayable {
    record::Recording recording;
    std::string artwork;  // empty: none (it was recorded without one)
    std::string error;    // one line naming why it cannot be replayed here
};
Replayable LoadReplayable(const std::string& path);
// Power-on of the headless host, with the recording's ZELKO.PIC, and its
// replay started.
void StartReplay(const Replayable& replayable);

// "differs from the recording at frame N: what (the last check that agreed ...)"
std::string Differs(const record::Mismatch& m);

// Replays both recordings, names the first frame at which their games
// differ and what differs there; returns the exit code.
int Compare(const std::string& pathA, const std::string& pathB);

}  // namespace replay_tool
