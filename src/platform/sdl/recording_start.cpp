#include "platform/sdl/recording_start.h"

#include "record/recorder.h"
#include "record/replay_start.h"

namespace platform::sdl {

std::string StartRecorder(const Options& options) {
    if (!options.record.empty()) record::StartRecording(options.record);
    if (options.replay.empty()) return {};
    return record::StartReplayFrom(options.replay);
}

}  // namespace platform::sdl
