// Recording and replaying a game at the platform boundary. Both hosts
// call the hooks below from their boundary functions; with neither
// started they do nothing. What a recording is made of:
//  - boundary calls are counted (key tests, key reads, clock reads, delays,
//    retrace waits), and a keystroke is stamped with the call from whose
//    start on it sat in the keyboard buffer: the game can only have seen it
//    from that call on, so a replay that puts it there at that call's start
//    shows the game exactly what it saw;
//  - clock readings are kept as values (the generator's seed is one);
//  - a closed window is an event like a key.
// The replay runs the game on a virtual clock (delays and retrace waits
// move it, clock readings and recorded key waits pace it), which the window
// host follows in real time and the headless host ignores.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "record/recording.h"
#include "record/recording_file.h"

namespace record {

enum class Call : uint8_t { KeyPressed, ReadKey, GetTime, Delay, WaitRetrace };

// --- starting and ending (the program's entry point, the tools, tests) ------

// Records from now on into `path` (written when the program ends); the
// ZELKO.PIC in the current folder is the one the game runs with. Refused
// (see RecordingTarget::Open) with one line naming `path` and why, returned
// here; then nothing is recording.
std::string StartRecordingTo(const std::string& path, RecordingTarget::Existing existing);
// The same for the tools and tests, replacing an existing regular file.
// False, with the line on the error stream, when refused.
bool StartRecording(const std::string& path);
// Records from now on with no file to write to: the recording stays in
// memory, and is written only if the program ends with ProgramEndsKeeping.
void StartRecordingInMemory();
// Replays from now on. Check CheckCompatible first.
void StartReplay(Recording recording);
// Stops recording or replaying without writing anything.
void EndRecorder();
bool IsRecording();
bool IsReplaying();

// A replay that cannot go on: the game asks for a key, a clock reading or a
// call that the recording does not have.
struct ReplayFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The first place where a replay differs from its recording.
struct Mismatch {
    uint64_t frame;     // the check that differed was taken after this frame
    uint64_t lastGood;  // the last frame whose check agreed (0: none)
    std::string what;
};

struct ReplayReport {
    uint64_t calls = 0;
    uint64_t frames = 0;
    uint64_t checksPassed = 0;
    std::optional<Mismatch> mismatch;
    bool ended = false;        // the program ended
    bool interrupted = false;  // ended by the viewer (Esc, the window closed)
    int exitCode = 0;
    uint64_t finalCheck = 0;
};
const ReplayReport& Report();

// How a replay reports. A failure goes to the handler, which may end the
// program; if it returns, ReplayFailure is thrown. A mismatch is reported
// once, and the replay goes on when the handler returns. Both handlers
// default to doing nothing.
void OnReplayFailure(void (*handler)(const std::string& why));
void OnMismatch(void (*handler)(const Mismatch&));

// --- hooks at the boundary ------------------------------------------------

// At the top of each counted boundary function, living for the whole call.
class CallScope {
public:
    explicit CallScope(Call call, unsigned milliseconds = 0);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

// What GetTime returns: the host's reading, kept while recording; the
// recorded reading while replaying.
platform::TimeOfDay ClockReading(platform::TimeOfDay hostReading);
// After a frame reached video memory.
void FramePresented();
// The window was closed (or the viewer stopped a replay).
void WindowClosed();
// The program is about to end with this exit code: a recording is written
// to its file; one in memory is let go.
void ProgramEnds(int code);
// The same, for a recording wanted whatever it was started with (for a bug
// report): one in memory is kept under a new name made from `name` in the
// user's recordings folder (KeepElsewhere). Where the recording is now; empty
// when nothing was recording or it could not be written anywhere.
std::string ProgramEndsKeeping(int code, const std::string& name);

// Replay only: Esc was pressed; the host closes the window the usual way.
bool StopRequested();
// Replay only: where the virtual clock stands, in nanoseconds since the
// first boundary call; the window host waits until then in real time.
std::optional<int64_t> ReplayClockNanos();

}  // namespace record
