#include "record/replay_start.h"

#include <cstdio>

#include "platform/platform.h"
#include "record/recorder.h"
#include "record/recording_file.h"

namespace record {

namespace {

// The game asks for more than the recording holds: nothing more to show.
void ReplayCannotGoOn(const std::string& why) {
    std::fprintf(stderr, "zelko: the replay cannot go on: %s\n", why.c_str());
    platform::SetTextMode();
    platform::Exit(1);
}

// Shown once; the replay goes on, so the viewer sees where it went.
void ReplayDiffers(const Mismatch& m) {
    std::fprintf(stderr, "zelko: the replay differs from the recording at frame %llu: %s\n",
                 static_cast<unsigned long long>(m.frame), m.what.c_str());
}

}  // namespace

std::string StartReplayFrom(const std::string& path) {
    Decoded loaded = LoadRecording(path);
    if (loaded.error.empty()) loaded.error = CheckCompatibleHere(loaded.recording);
    if (!loaded.error.empty()) return path + ": " + loaded.error;
    OnReplayFailure(ReplayCannotGoOn);
    OnMismatch(ReplayDiffers);
    StartReplay(std::move(loaded.recording));
    return {};
}

}  // namespace record
