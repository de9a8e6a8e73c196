/*
 * Records a game at its boundary with the host and plays such a recording back through the same
 * hooks. The free functions at the end pass each hook to the Recorder or Player alive, and each
 * Start function ends the one before it. Both classes count outermost calls and feed an
 * OutputDigest at the same points, which is what makes their checks comparable. Recorder gathers
 * keys, waits and clock readings into a Recording and encodes it in Ends; Player hands them back
 * at the calls they are stamped with, moves a virtual clock and notes the first difference.
 */
#include "record/recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/machine.h"
#include "platform/retrace_grid.h"
#include "platform/time_of_day.h"
#include "record/output_digest.h"
#include "record/recording_file.h"

namespace record {

namespace {

using SteadyClock = std::chrono::steady_clock;

// --- recording ---------------------------------------------------------------

// With no target, the recording stays in memory until the end.
class Recorder {
public:
    explicit Recorder(std::unique_ptr<RecordingTarget> target) : target_(std::move(target)) {
        rec_.pic = FingerprintOfGamePic();
    }

    void Begin(Call call) {
        // When one boundary call runs inside another, only the outermost counts; depth_ still goes
        // up, because End takes it down each time.
        if (depth_++ > 0) return;
        // From here calls_ is one more than this call's index: in the third call it is 3, and
        // Stamp gives 2 for a key arriving inside the call and 3 for one arriving after it.
        ++calls_;
        digest_.Colours();
        waitStart_.reset();
        // Timed only when the buffer is empty, as a read that finds a key there does not wait for
        // the player.
        if (call == Call::ReadKey && !platform::KeyWaiting()) waitStart_ = SteadyClock::now();
    }
    void End() {
        --depth_;
        waitStart_.reset();
    }

    bool Key(platform::Keystroke k) {
        // The wait goes in before the key, with the same stamp, so a replay moves its clock first
        // and then pushes the key.
        NoteWait();
        rec_.events.push_back({.call = Stamp(), .type = EventType::Key, .ascii = k.ascii, .scan = k.scan});
        return true;
    }
    void Closed() {
        NoteWait();
        rec_.events.push_back({.call = Stamp(), .type = EventType::Close});
    }
    void Reading(platform::TimeOfDay t) {
        // Equal neighbours share one run: readings of 500, 500 and 501 become {500, 2} and {501,
        // 1}. Decode refuses two runs in a row with the same value.
        const uint32_t h = platform::HundredthsSinceMidnight(t) % kHundredthsPerDay;
        if (!rec_.clock.empty() && rec_.clock.back().hundredths == h)
            ++rec_.clock.back().count;
        else
            rec_.clock.push_back({h, 1});
    }
    void Frame() {
        digest_.Frame();
        // Frames count from 1, so with an interval of 10 the first check follows frame 10. Only
        // the low half of the 64-bit digest is kept; Player::Frame must cut it the same way.
        if (++frames_ % rec_.checkInterval == 0) rec_.checks.push_back(static_cast<uint32_t>(digest_.Check()));
    }
    // Where the recording is now (see ProgramEndsKeeping).
    std::string Ends(int code, const std::string* keepAs) {
        if (!target_ && !keepAs) return {};
        rec_.calls = calls_;
        rec_.frames = frames_;
        rec_.exitCode = static_cast<uint32_t>(code) & 0xFF;
        rec_.finalCheck = digest_.Check();
        if (!target_) return KeepElsewhere(*keepAs, Encode(rec_));
        const std::string line = target_->Write(Encode(rec_));
        if (!line.empty()) std::fprintf(stderr, "zelko: %s\n", line.c_str());
        return target_->WrittenTo();
    }

private:
    // A keystroke that arrives inside a call was there before the call
    // looked at the buffer (hosts take in keys first); one that arrives
    // between calls is first seen by the next call.
    uint64_t Stamp() const { return depth_ > 0 ? calls_ - 1 : calls_; }

    // How long a key read waited for the player: only the pace of a replay
    // depends on it.
    void NoteWait() {
        if (!waitStart_) return;
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - *waitStart_).count();
        waitStart_.reset();
        // A wait longer than a recording may hold is kept as the longest.
        const double exact = seconds * platform::kRetraceHz + 0.5;
        // Compared as a double first, since converting one too large for the integer is undefined.
        // The 0.5 above rounds: a wait of 10.4 retraces gives 10.9 and is kept as 10, one of 10.6
        // as 11.
        uint64_t retraces = exact >= kMaxKeyWaitRetraces ? kMaxKeyWaitRetraces : static_cast<uint64_t>(exact);
        // waited_ never passes kMaxKeyWaitsRetraces, so the subtraction cannot wrap; once the
        // total is used up, further waits come out as 0 and are left out.
        retraces = std::min(retraces, kMaxKeyWaitsRetraces - waited_);
        waited_ += retraces;
        if (retraces > 0)
            rec_.events.push_back(
                {.call = Stamp(), .type = EventType::Wait, .retraces = static_cast<uint32_t>(retraces)});
    }

    std::unique_ptr<RecordingTarget> target_;
    Recording rec_;
    OutputDigest digest_;
    uint64_t calls_ = 0, frames_ = 0;
    uint64_t waited_ = 0;  // retraces of key waits so far
    int depth_ = 0;
    std::optional<SteadyClock::time_point> waitStart_;
    // Declared last: it comes after the other members and goes before them.
    platform::KeystrokeGate gate_{
        [](void* self, platform::Keystroke k) { return static_cast<Recorder*>(self)->Key(k); }, this};
};

// --- replay --------------------------------------------------------------------

void IgnoreFailure(const std::string&) {}
void IgnoreMismatch(const Mismatch&) {}

void (*gFailureHandler)(const std::string&) = IgnoreFailure;
void (*gMismatch)(const Mismatch&) = IgnoreMismatch;

// The handler may end the program; if it returns, the replay unwinds.
[[noreturn]] void Fail(const std::string& why) {
    gFailureHandler(why);
    throw ReplayFailure(why);
}

class Player {
public:
    explicit Player(Recording recording) : rec_(std::move(recording)) {}

    const ReplayReport& Report() const { return report_; }

    void Begin(Call call, unsigned milliseconds) {
        if (depth_++ > 0) return;
        const uint64_t index = report_.calls++;
        if (index >= rec_.calls)
            Fail("the game goes on past the end of the recording (boundary call " + std::to_string(index) + ", frame " +
                 std::to_string(report_.frames) + ")");
        digest_.Colours();
        switch (call) {
            case Call::Delay:
                clock_ += int64_t{milliseconds} * 1'000'000;
                // The delay has moved the clock by itself, so the next reading only sets a new
                // anchor; what the recorded readings show passing across the delay does not move
                // the clock again.
                anchored_ = false;
                break;
            case Call::WaitRetrace: {
                clock_ = platform::retrace_grid::PointNanos(platform::retrace_grid::IndexAfterNanos(clock_));
                anchored_ = false;
                break;
            }
            default: break;
        }
        // What is stamped up to this call goes in, in recorded order, before the game looks at the
        // buffer. A key that arrived between calls 4 and 5 carries 5 and is pushed at the start of
        // call 5.
        while (next_ < rec_.events.size() && rec_.events[next_].call <= index) {
            const Event& e = rec_.events[next_++];
            switch (e.type) {
                case EventType::Key:
                    feeding_ = true;
                    platform::PushKeystroke(e.ascii, e.scan);
                    feeding_ = false;
                    break;
                case EventType::Wait:
                    clock_ += platform::retrace_grid::PointNanos(e.retraces);
                    anchored_ = false;
                    break;
                case EventType::Close:
                    // The way the window host closes: the game's own way out.
                    if (auto quit = platform::TheMachine().quitHandler) quit();
                    platform::SetTextMode();
                    platform::Exit(0);
            }
        }
        // Tested after the events are fed. Nothing would fill the buffer later in this call, since
        // Gate answers false to the host's keys, so the read could not end.
        if (call == Call::ReadKey && !platform::KeyWaiting())
            Fail("the game waits for a key that the recording does not have (boundary call " + std::to_string(index) +
                 ", frame " + std::to_string(report_.frames) + ")");
    }
    void End() { --depth_; }

    // Answers true only while Begin is pushing a recorded keystroke. The viewer's own keys must
    // not reach the game; of these only Esc (27) has an effect, a request that StopRequested
    // passes on.
    bool Gate(platform::Keystroke k) {
        if (feeding_) return true;
        if (k.ascii == 27) stop_ = true;
        return false;
    }
    bool StopRequested() const { return stop_; }
    void Interrupted() { report_.interrupted = true; }

    platform::TimeOfDay Reading() {
        if (run_ >= rec_.clock.size())
            Fail("the game reads the clock more often than the recording did (boundary call " +
                 std::to_string(report_.calls - 1) + ")");
        const uint32_t h = rec_.clock[run_].hundredths;
        // A run {500, 2} answers two readings; the second brings usedInRun_ up to the count and
        // moves on to the next run.
        if (++usedInRun_ == rec_.clock[run_].count) {
            ++run_;
            usedInRun_ = 0;
        }
        // Readings in a row (a timed wait polling the clock) pace the
        // replay by the time they show passing.
        if (!anchored_) {
            anchored_ = true;
            anchorClock_ = clock_;
            anchorReading_ = h;
        } else {
            // Adding a day keeps the difference right across midnight: with the anchor 10
            // hundredths before it and a reading 5 after it, 15 are shown to have passed.
            const int64_t shown = (h + kHundredthsPerDay - anchorReading_) % kHundredthsPerDay;
            clock_ = std::max(clock_, anchorClock_ + shown * platform::kNanosPerHundredth);
        }
        return platform::TimeOfDayAt(h);
    }

    void Frame() {
        digest_.Frame();
        const uint64_t frame = ++report_.frames;
        if (frame % rec_.checkInterval != 0) return;
        // Checks are stored from index 0: with an interval of 10, frame 20 gives k = 1, the second
        // check.
        const uint64_t k = frame / rec_.checkInterval - 1;
        if (k >= rec_.checks.size()) {
            Differs(frame, "more frames than the recording has");
        } else if (static_cast<uint32_t>(digest_.Check()) != rec_.checks[k]) {
            Differs(frame, "the state differs from the recording");
        } else if (!report_.mismatch) {
            // Counting stops at the first mismatch, so checksPassed and lastGood_ describe the
            // stretch before it.
            ++report_.checksPassed;
            lastGood_ = frame;
        }
    }

    void Ends(int code) {
        report_.ended = true;
        report_.exitCode = code;
        report_.finalCheck = digest_.Check();
        // A replay stopped by the viewer ends early by nature, so comparing its totals with the
        // recording would report a difference that means nothing.
        if (report_.interrupted) return;
        std::string what;
        if (report_.frames != rec_.frames)
            what = "the game ends after " + std::to_string(report_.frames) + " frames, recorded " +
                   std::to_string(rec_.frames);
        else if (report_.calls != rec_.calls)
            what = "the game ends after " + std::to_string(report_.calls) + " boundary calls, recorded " +
                   std::to_string(rec_.calls);
        else if (static_cast<uint32_t>(code & 0xFF) != rec_.exitCode)
            what = "exit code " + std::to_string(code) + ", recorded " + std::to_string(rec_.exitCode);
        else if (report_.finalCheck != rec_.finalCheck)
            what = "the final state differs from the recording";
        if (!what.empty()) Differs(report_.frames, what);
    }

    int64_t Clock() const { return clock_; }

private:
    void Differs(uint64_t frame, const std::string& what) {
        if (report_.mismatch) return;
        // Stored before the handler is called, so a handler that ends the program or asks for
        // Report finds it there.
        report_.mismatch = Mismatch{frame, lastGood_, what};
        gMismatch(*report_.mismatch);
    }

    Recording rec_;
    ReplayReport report_;
    OutputDigest digest_;
    std::size_t next_ = 0;  // next event
    std::size_t run_ = 0;   // clock run being read
    uint32_t usedInRun_ = 0;
    int depth_ = 0;
    bool feeding_ = false;
    bool stop_ = false;
    uint64_t lastGood_ = 0;
    int64_t clock_ = 0;  // virtual nanoseconds
    bool anchored_ = false;
    int64_t anchorClock_ = 0;
    uint32_t anchorReading_ = 0;
    // Declared last: it comes after the other members and goes before them.
    platform::KeystrokeGate gate_{[](void* self, platform::Keystroke k) { return static_cast<Player*>(self)->Gate(k); },
                                  this};
};

std::unique_ptr<Recorder> gRecorder;
std::unique_ptr<Player> gPlayer;
ReplayReport gNoReport;

}  // namespace

std::string StartRecordingTo(const std::string& path, RecordingTarget::Existing existing) {
    EndRecorder();
    // Find out now, not at the end of the game, whether the file may and
    // can be written there.
    std::string error;
    std::unique_ptr<RecordingTarget> target = RecordingTarget::Open(path, existing, error);
    if (!target) return path + ": " + error;
    gRecorder = std::make_unique<Recorder>(std::move(target));
    return {};
}

bool StartRecording(const std::string& path) {
    const std::string error = StartRecordingTo(path, RecordingTarget::Existing::Replace);
    if (!error.empty()) std::fprintf(stderr, "zelko: %s\n", error.c_str());
    return error.empty();
}

void StartRecordingInMemory() {
    EndRecorder();
    gRecorder = std::make_unique<Recorder>(nullptr);
}

void StartReplay(Recording recording) {
    // The old object's gate has to go before the new one is made; the assignment alone would build
    // the new Player first and only then destroy the old.
    EndRecorder();
    gPlayer = std::make_unique<Player>(std::move(recording));
}

void EndRecorder() {
    gRecorder.reset();
    gPlayer.reset();
}

bool IsRecording() { return gRecorder != nullptr; }
bool IsReplaying() { return gPlayer != nullptr; }

// The reference points into gPlayer and dies with it, so copy what is needed before EndRecorder or
// another start.
const ReplayReport& Report() { return gPlayer ? gPlayer->Report() : gNoReport; }

void OnReplayFailure(void (*handler)(const std::string&)) { gFailureHandler = handler ? handler : IgnoreFailure; }
void OnMismatch(void (*handler)(const Mismatch&)) { gMismatch = handler ? handler : IgnoreMismatch; }

CallScope::CallScope(Call call, unsigned milliseconds) {
    if (gRecorder) gRecorder->Begin(call);
    if (gPlayer) gPlayer->Begin(call, milliseconds);
}

CallScope::~CallScope() {
    if (gRecorder) gRecorder->End();
    if (gPlayer) gPlayer->End();
}

platform::TimeOfDay ClockReading(platform::TimeOfDay hostReading) {
    if (gPlayer) return gPlayer->Reading();
    if (gRecorder) gRecorder->Reading(hostReading);
    return hostReading;
}

void FramePresented() {
    if (gRecorder) gRecorder->Frame();
    if (gPlayer) gPlayer->Frame();
}

void WindowClosed() {
    if (gRecorder) gRecorder->Closed();
    if (gPlayer) gPlayer->Interrupted();
}

namespace {

std::string Ends(int code, const std::string* keepAs) {
    std::string writtenTo;
    if (gRecorder) {
        writtenTo = gRecorder->Ends(code, keepAs);
        // Gone once it has ended, so a second call writes nothing. gPlayer stays, so that Report
        // still has the outcome.
        gRecorder.reset();
    }
    if (gPlayer) gPlayer->Ends(code);
    return writtenTo;
}

}  // namespace

void ProgramEnds(int code) { Ends(code, nullptr); }

std::string ProgramEndsKeeping(int code, const std::string& name) { return Ends(code, &name); }

bool StopRequested() { return gPlayer && gPlayer->StopRequested(); }

std::optional<int64_t> ReplayClockNanos() {
    if (!gPlayer) return std::nullopt;
    return gPlayer->Clock();
}

}  // namespace record
