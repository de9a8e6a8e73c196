// --compare: two recordings of one game (the machines of a network game, say)
// replayed one after the other, each with the ZELKO.PIC it names, since the
// game and the headless host are one per process. The first pass keeps the
// state hash of every frame of A (8 bytes a frame: 2.4 MB for an hour's
// game); the second replays B against them and stops at the first frame
// that differs; the third replays A to that frame, and the two states are
// told apart field by field.
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "platform/headless/headless.h"
#include "record/state_hash.h"
#include "replay/replay_tool.h"
#include "replay/state_diff.h"
#include "shell/program.h"
#include "state/game_state.h"

namespace replay_tool {

namespace {

struct StopReplay {};

struct Run {
    uint64_t frames = 0;  // presented
    bool ended = false;   // the program ended, rather than being stopped or failing
    int exitCode = 0;     // when it ended
    std::string failure;  // why the replay could not go on
    std::optional<record::Mismatch> ownMismatch;
};

// Replays from the start; `afterFrame` runs after every presented frame and
// stops the replay by returning false. The state stays as the replay left
// it, until the next replay.
Run Replay(const Replayable& replayable, const std::function<bool(uint64_t frame)>& afterFrame) {
    StartReplay(replayable);
    headless::SetObserver({.onPresent = [&](uint64_t frame) {
        if (!afterFrame(frame)) throw StopReplay{};
    }});
    Run run;
    try {
        headless::RunProgram(ZelkoMain);
        run.ended = true;
    } catch (const StopReplay&) {
    } catch (const record::ReplayFailure& e) {
        run.failure = e.what();
    }
    headless::SetObserver({});
    run.frames = record::Report().frames;
    run.exitCode = record::Report().exitCode;
    run.ownMismatch = record::Report().mismatch;
    return run;
}

// Where a state was taken, and the state.
struct Moment {
    uint64_t call = 0;  // boundary calls made so far
    record::StateSnapshot state;
};
Moment Now() { return {record::Report().calls, record::SnapshotNow()}; }

// A replay that does not show what its machine showed: the comparison is
// of the replays, which the maintainer needs to know.
void Notes(const char* side, const Run& run) {
    if (run.ownMismatch) std::printf("note: %s's replay %s\n", side, Differs(*run.ownMismatch).c_str());
    if (!run.failure.empty()) std::printf("note: %s's replay cannot go on: %s\n", side, run.failure.c_str());
}

}  // namespace

int Compare(const std::string& pathA, const std::string& pathB) {
    const Replayable a = LoadReplayable(pathA), b = LoadReplayable(pathB);
    for (const auto& [path, loaded] : {std::pair{pathA, &a}, std::pair{pathB, &b}}) {
        if (loaded->error.empty()) continue;
        std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), loaded->error.c_str());
        return kExitUnusable;
    }
    const auto start = std::chrono::steady_clock::now();

    std::vector<uint64_t> framesA;
    const Run runA = Replay(a, [&](uint64_t) {
        framesA.push_back(record::StateHash());
        return true;
    });
    const uint64_t endA = record::StateHash();

    uint64_t differsAt = 0;  // the first frame that differs
    std::optional<Moment> atB;
    const Run runB = Replay(b, [&](uint64_t frame) {
        if (frame > framesA.size()) return false;
        if (record::StateHash() == framesA[frame - 1]) return true;
        differsAt = frame;
        atB = Now();
        return false;
    });
    // Games that end after as many frames are compared at their ends too.
    const bool sameEnd = runA.ended && runB.ended && runA.frames == runB.frames;
    const bool differsAtEnd = !atB && sameEnd && record::StateHash() != endA;
    if (differsAtEnd) atB = Now();
    const uint64_t compared = std::min<uint64_t>(framesA.size(), runB.frames);

    std::optional<Moment> atA;
    if (atB) {
        Replay(a, [&](uint64_t frame) {
            if (differsAtEnd || frame < differsAt) return true;
            atA = Now();
            return false;
        });
        if (differsAtEnd) atA = Now();
    }
    record::EndRecorder();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("A: %s\nB: %s\n", pathA.c_str(), pathB.c_str());
    // Games on different artwork differ as soon as it is drawn.
    if (a.recording.pic != b.recording.pic) {
        auto artwork = [](const Replayable& r) {
            return record::Describe(r.recording.pic) + (r.artwork.empty() ? "" : " (" + r.artwork + ")");
        };
        std::printf("note: recorded with different ZELKO.PIC files: A %s, B %s\n", artwork(a).c_str(),
                    artwork(b).c_str());
    }
    if (atB && !atA) {
        std::fprintf(stderr, "zelko-replay: %s: a second replay did not reach frame %ju\n", pathA.c_str(),
                     static_cast<uintmax_t>(differsAt));
        return kExitDiffers;
    }
    if (atB) {
        if (differsAtEnd)
            std::printf("first difference: at the end, after frame %ju (exit codes A %d, B %d); every frame agrees\n",
                        static_cast<uintmax_t>(runA.frames), runA.exitCode, runB.exitCode);
        else
            std::printf("first difference: frame %ju (boundary call %ju in A, %ju in B); %s\n",
                        static_cast<uintmax_t>(differsAt), static_cast<uintmax_t>(atA->call),
                        static_cast<uintmax_t>(atB->call),
                        differsAt == 1 ? "the very first frame"
                                       : ("frames 1 to " + std::to_string(differsAt - 1) + " agree").c_str());
        std::vector<std::string> lines = DescribeDifferences(atA->state, atB->state);
        if (lines.empty()) lines.push_back("the state hashes differ, but none of the state's values does");
        for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
        Notes("A", runA);
        Notes("B", runB);
        std::printf("compared in %.3f s\n", seconds);
        return kExitGamesDiffer;
    }

    if (sameEnd)
        std::printf("no difference: the games agree at all %ju frames and at the end\n",
                    static_cast<uintmax_t>(compared));
    else
        std::printf("no difference up to frame %ju, the end of the shorter replay (recorded: A %ju frames, B %ju)\n",
                    static_cast<uintmax_t>(compared), static_cast<uintmax_t>(a.recording.frames),
                    static_cast<uintmax_t>(b.recording.frames));
    std::printf("compared in %.3f s\n", seconds);
    int code = 0;
    for (const auto& [path, run] : {std::pair{pathA, &runA}, std::pair{pathB, &runB}}) {
        if (run->ownMismatch)
            std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), Differs(*run->ownMismatch).c_str());
        else if (!run->failure.empty())
            std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), run->failure.c_str());
        else
            continue;
        code = kExitDiffers;
    }
    return code;
}

}  // namespace replay_tool
