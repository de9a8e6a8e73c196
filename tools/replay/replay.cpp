// zelko-replay: replays a recording on the headless host as fast as
// it goes and prints what it came to. It reads ZELKO.PIC where the game
// does: the current folder, its own folder (build/), the installed one;
// of those, the first that is the one the recording names.
//
//   zelko-replay game.zrec              frames, final scores, state hash
//   zelko-replay --verify game.zrec     also checks the recording's own
//                                       state checks and its end
//   zelko-replay --compare a.zrec b.zrec
//                                       the first frame at which the two
//                                       games differ, and what differs
//
// Exit codes: replay_tool.h.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/data_files.h"
#include "platform/headless/headless.h"
#include "record/recorder.h"
#include "record/recording_file.h"
#include "replay/replay_tool.h"
#include "shell/program.h"
#include "state/game_state.h"

namespace replay_tool {

// Failure is told through the error field, so callers must look at it before replaying. The
// artwork path is filled in only when one of the candidate files matches the recording.
Replayable LoadReplayable(const std::string& path) {
    record::Decoded loaded = record::LoadRecording(path);
    Replayable r{std::move(loaded.recording), {}, std::move(loaded.error)};
    if (!r.error.empty()) return r;
    for (const std::string& pic :
         platform::FindDataFilesIn("ZELKO.PIC", platform::RunningProgramFolder(), platform::InstalledDataFolder())) {
        // An empty text from CheckCompatible means the file fits; the candidates are tried in the
        // order given, and the first fit wins.
        if (!record::CheckCompatible(r.recording, record::FingerprintOf(pic)).empty()) continue;
        r.artwork = pic;
        return r;
    }
    // None is: why not, told of the one the game would read.
    r.error = record::CheckCompatibleHere(r.recording);
    return r;
}

// Only prepares the replay; the caller then starts the game with headless::RunProgram. Compare
// comes through here up to three times in one process, so the host and the game state are reset
// before the recorder is started.
void StartReplay(const Replayable& replayable) {
    headless::Reset();
    if (!replayable.artwork.empty()) headless::SetDataFile("ZELKO.PIC", replayable.artwork);
    ResetGameState();
    record::StartReplay(replayable.recording);
}

// The text starts with its verb because callers put the subject in front, a file path or "A's
// replay". A lastGood of 0 stands for no agreeing check: frame 900 with lastGood 600 names frame
// 600, with 0 it says that none agreed.
std::string Differs(const record::Mismatch& m) {
    std::string text = "differs from the recording at frame " + std::to_string(m.frame) + ": " + m.what;
    text += m.lastGood > 0 ? " (the last check that agreed was at frame " + std::to_string(m.lastGood) + ")"
                           : " (no check agreed before it)";
    return text;
}

}  // namespace replay_tool

namespace {

using namespace replay_tool;

// Thrown out of the mismatch callback to leave the running game; it carries nothing, since main
// reads the mismatch from the report.
struct StopAtMismatch {};

// Goes to stdout for --help and to stderr after a bad command line. The exit numbers are plain
// text here, so they must be kept in step with the kExit constants.
constexpr const char* kUsage =
    "usage: zelko-replay [--verify] FILE\n"
    "       zelko-replay --compare FILE-A FILE-B\n"
    "Replays a recording of ZELKO as fast as it goes and prints its frames,\n"
    "final scores, exit code and state hash.\n"
    "\n"
    "Options:\n"
    "  --verify            also check the recording's own state checks and its end\n"
    "  --compare A B       replay two recordings of one game (the machines of a\n"
    "                      network game) and name the first frame at which their\n"
    "                      games differ and what differs there: the game state's\n"
    "                      fields, video memory, the colour table, the random\n"
    "                      seed, the keyboard buffer; or how far they agree\n"
    "  -h, --help          this text\n"
    "\n"
    "ZELKO.PIC is read from the current folder, else from the program's\n"
    "folder, else from the folder the game was installed with: the first of\n"
    "them that is the one the recording was made with.\n"
    "\n"
    "Exit status:\n"
    "  0    done: with --verify everything agreed, with --compare the games agree\n"
    "  1    a replay differs from its recording, or cannot go on\n"
    "  2    a file cannot be replayed, or a bad command line\n"
    "  3    --compare: the two games differ\n";

// Does not return, so main can go on after its checks as if they had passed.
[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "zelko-replay: %s\n%s", why, kUsage);
    std::exit(kExitUnusable);
}

}  // namespace

// Reads the whole command line first, then either leaves the work to Compare or replays a single
// recording, and prints results only once the game has stopped.
int main(int argc, char** argv) {
    bool verify = false, compare = false;
    std::vector<std::string> paths;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--help") == 0 || std::strcmp(argv[a], "-h") == 0) {
            std::fputs(kUsage, stdout);
            // Help that could not be written counts as a failure, hence the flush before the
            // status is chosen.
            return std::fflush(stdout) == 0 ? 0 : kExitUnusable;
        }
        if (std::strcmp(argv[a], "--verify") == 0)
            verify = true;
        else if (std::strcmp(argv[a], "--compare") == 0)
            compare = true;
        else if (argv[a][0] == '-' && argv[a][1] != '\0')
            Usage((std::string("unknown option ") + argv[a]).c_str());
        else
            paths.push_back(argv[a]);
    }
    if (compare) {
        if (verify) Usage("--verify and --compare do not go together");
        if (paths.size() != 2) Usage("--compare takes two recordings");
        return Compare(paths[0], paths[1]);
    }
    if (paths.empty()) Usage("no recording given");
    if (paths.size() > 1) Usage("more than one file given");
    const std::string& path = paths[0];

    const Replayable loaded = LoadReplayable(path);
    if (!loaded.error.empty()) {
        std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), loaded.error.c_str());
        return kExitUnusable;
    }
    // The number of checks stored in the recording, for the closing line of --verify.
    const uint64_t checks = loaded.recording.checks.size();

    StartReplay(loaded);
    // Without --verify no callback is set here: the replay runs on past a mismatch, which then
    // ends up as a note with exit status 0.
    if (verify) record::OnMismatch([](const record::Mismatch&) { throw StopAtMismatch{}; });
    // The menu clears the scores, so they are taken from the last frame of a match.
    static int players = 0;
    // Static, so that the observer below can use them without capturing.
    static uint16_t scores[4] = {};
    // Each presented frame of a match overwrites the last one's values, so what remains is from
    // the final such frame. lastPaddle counts from 0: a value of 1 means two players. If no frame
    // qualifies, players stays 0, which the printing below takes as no match played.
    headless::SetObserver({.onPresent = [](uint64_t) {
        if (gs.cursorFrame != kMenuPlay) return;
        players = gs.lastPaddle + 1;
        std::copy(gs.score, gs.score + 4, scores);
    }});

    // Loading is already done, so the time covers the replay alone.
    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    try {
        headless::RunProgram(ZelkoMain);
    } catch (const StopAtMismatch&) {
    } catch (const record::ReplayFailure& e) {
        failure = e.what();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A copy, taken before the recorder is ended, because the printing below still needs it.
    const record::ReplayReport report = record::Report();
    record::EndRecorder();

    // Tested ahead of the failure text, so with --verify a mismatch is what gets reported if there
    // are both.
    if (verify && report.mismatch) {
        std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), Differs(*report.mismatch).c_str());
        return kExitDiffers;
    }
    // A replay that could not go on gives status 1 with or without --verify, and no frames or
    // scores are printed for it.
    if (!failure.empty()) {
        std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), failure.c_str());
        return kExitDiffers;
    }

    std::printf("frames: %" PRIu64 "\n", report.frames);
    if (players == 0)
        std::printf("scores: no match played\n");
    else
        std::printf("scores:");
    // The bound of 4 keeps the index inside scores whatever lastPaddle held. Two players with 7
    // and 3 points give "scores: P1 7 P2 3".
    for (int p = 0; p < players && p < 4; ++p) std::printf(" P%d %u", p + 1, static_cast<unsigned>(scores[p]));
    if (players > 0) std::printf("\n");
    std::printf("exit code: %d\n", report.exitCode);
    std::printf("state hash: %016" PRIX64 "\n", report.finalCheck);
    std::printf("replayed in %.3f s (%.0f frames a second)\n", seconds,
                seconds > 0 ? static_cast<double>(report.frames) / seconds : 0.0);
    // With --verify this point is reached only if the report holds no mismatch and the replay did
    // not fail.
    if (verify)
        std::printf("verified: %" PRIu64 " state checks and the end agree\n", checks);
    else if (report.mismatch)
        std::printf("note: %s\n", Differs(*report.mismatch).c_str());
    return 0;
}
