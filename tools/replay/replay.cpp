// zelko-replay: replays a recording on the headless host as fast as
// it goes and prints what it came to. It reads ZELKO.PIC where the game
// does: the current folder, its own folder (build/), the installed one.
//
//   zelko-replay game.zrec            frames, final scores, state hash
//   zelko-replay --verify game.zrec   also checks the recording's own
//                                     state checks and its end
//
// Exit codes: 0 done (and, with --verify, everything agreed); 1 the replay
// differs from the recording (the first frame where it was seen is named);
// 2 the file cannot be replayed (unreadable, damaged, another format version,
// game version or ZELKO.PIC) or the command line is wrong.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "record/recorder.h"
#include "record/recording_file.h"
#include "shell/program.h"
#include "state/game_state.h"

namespace {

constexpr int kExitDiffers = 1;
constexpr int kExitUnusable = 2;

struct StopAtMismatch {};

constexpr const char* kUsage =
    "usage: zelko-replay [--verify] FILE\n"
    "Replays a recording of ZELKO as fast as it goes and prints its frames,\n"
    "final scores, exit code and state hash; --verify also checks the\n"
    "recording's own state checks and its end.\n"
    "ZELKO.PIC is read from the current folder, else from the program's\n"
    "folder, else from the folder the game was installed with.\n"
    "Exit status: 0 done, 1 the replay differs from the recording,\n"
    "2 the file cannot be replayed or the command line is wrong.\n";

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "zelko-replay: %s\n%s", why, kUsage);
    std::exit(kExitUnusable);
}

std::string Differs(const record::Mismatch& m) {
    std::string text = "differs from the recording at frame " + std::to_string(m.frame) + ": " + m.what;
    text += m.lastGood > 0 ? " (the last check that agreed was at frame " + std::to_string(m.lastGood) + ")"
                           : " (no check agreed before it)";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    bool verify = false;
    std::string path;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--help") == 0 || std::strcmp(argv[a], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : kExitUnusable;
        }
        if (std::strcmp(argv[a], "--verify") == 0)
            verify = true;
        else if (argv[a][0] == '-' && argv[a][1] != '\0')
            Usage((std::string("unknown option ") + argv[a]).c_str());
        else if (path.empty())
            path = argv[a];
        else
            Usage("more than one file given");
    }
    if (path.empty()) Usage("no recording given");

    record::Decoded loaded = record::LoadRecording(path);
    if (loaded.error.empty()) loaded.error = record::CheckCompatibleHere(loaded.recording);
    if (!loaded.error.empty()) {
        std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), loaded.error.c_str());
        return kExitUnusable;
    }
    const uint64_t checks = loaded.recording.checks.size();

    headless::Reset();
    ResetGameState();
    record::StartReplay(std::move(loaded.recording));
    if (verify) record::OnMismatch([](const record::Mismatch&) { throw StopAtMismatch{}; });
    // The menu clears the scores, so they are taken from the last frame of a match.
    static int players = 0;
    static uint16_t scores[4] = {};
    headless::SetObserver({.onPresent = [](uint64_t) {
        if (gs.cursorFrame != kMenuPlay) return;
        players = gs.lastPaddle + 1;
        std::copy(gs.score, gs.score + 4, scores);
    }});

    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    try {
        headless::RunProgram(ZelkoMain);
    } catch (const StopAtMismatch&) {
    } catch (const record::ReplayFailure& e) {
        failure = e.what();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const record::ReplayReport report = record::Report();
    record::EndRecorder();

    if (verify && report.mismatch) {
        std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), Differs(*report.mismatch).c_str());
        return kExitDiffers;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "zelko-replay: %s: %s\n", path.c_str(), failure.c_str());
        return kExitDiffers;
    }

    std::printf("frames: %" PRIu64 "\n", report.frames);
    if (players == 0)
        std::printf("scores: no match played\n");
    else
        std::printf("scores:");
    for (int p = 0; p < players && p < 4; ++p) std::printf(" P%d %u", p + 1, static_cast<unsigned>(scores[p]));
    if (players > 0) std::printf("\n");
    std::printf("exit code: %d\n", report.exitCode);
    std::printf("state hash: %016" PRIX64 "\n", report.finalCheck);
    std::printf("replayed in %.3f s (%.0f frames a second)\n", seconds,
                seconds > 0 ? static_cast<double>(report.frames) / seconds : 0.0);
    if (verify)
        std::printf("verified: %" PRIu64 " state checks and the end agree\n", checks);
    else if (report.mismatch)
        std::printf("note: %s\n", Differs(*report.mismatch).c_str());
    return 0;
}
