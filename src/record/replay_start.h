// A host starts a replay here: the recording is read and checked against
// this build and its ZELKO.PIC, and a replay that goes another way is told
// on the error stream as every host tells it.
#pragma once

#include <string>

namespace record {

// Replays the recording at `path` from now on. A recording that cannot be
// replayed gives one line naming the file and the problem (nothing started).
// Once started, a replay that differs from its recording says so once and
// goes on, so the viewer sees where it went; one that cannot go on ends the
// program with exit code 1.
std::string StartReplayFrom(const std::string& path);

}  // namespace record
