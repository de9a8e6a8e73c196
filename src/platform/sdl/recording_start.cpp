#include "platform/sdl/recording_start.h"

#include <cstdio>

#include "record/recorder.h"
#include "record/recording_file.h"

namespace platform::sdl {

namespace {

// The game asks for more than the recording holds: nothing more to show.
void ReplayCannotGoOn(const std::string& why) {
    std::fprintf(stderr, "zelko: the replay cannot go on: %s\n", why.c_str());
    SetTextMode();
    Exit(1);
}

// Shown once; the replay goes on, so the viewer sees where it went.
void ReplayDiffers(const record::Mismatch& m) {
    std::fprintf(stderr, "zelko: the replay differs from the recording at frame %llu: %s\n",
                 static_cast<unsigned long long>(m.frame), m.what.c_str());
}

}  // namespace

std::string StartRecorder(const Options& options) {
    if (!options.record.empty()) record::StartRecording(options.record);
    if (options.replay.empty()) return {};
    record::Decoded loaded = record::LoadRecording(options.replay);
    if (loaded.error.empty()) loaded.error = record::CheckCompatibleHere(loaded.recording);
    if (!loaded.error.empty()) return options.replay + ": " + loaded.error;
    record::OnReplayFailure(ReplayCannotGoOn);
    record::OnMismatch(ReplayDiffers);
    record::StartReplay(std::move(loaded.recording));
    return {};
}

}  // namespace platform::sdl
