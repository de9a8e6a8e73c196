// The program's entry in the page. The page's script hands over what the
// player asked for as arguments: `--replay FILE` (a recording put in the
// game's file system, with `--full-speed` to show it as fast as it goes);
// without them the game is played and recorded, and the page offers the
// recording when the game ends.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/web/host.h"
#include "platform/web/input/keyboard.h"
#include "platform/web/screen.h"
#include "record/recorder.h"
#include "record/replay_start.h"
#include "shell/program.h"

namespace {

// Where the recording of the game goes in the game's file system; the page
// reads it from there.
constexpr const char* kRecording = "/zelko.zrec";
// Exit code of a recording that cannot be replayed, as on the desktop.
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    // A program starts with the usual mask, which files it makes follow
    // (the recording is an ordinary file the page reads); Emscripten's own
    // starting mask would leave it unreadable.
    umask(022);
    std::string replay;
    bool fullSpeed = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--replay") == 0 && a + 1 < argc)
            replay = argv[++a];
        else if (std::strcmp(argv[a], "--full-speed") == 0)
            fullSpeed = true;
    }
    platform::web::keyboard::Begin();
    platform::web::screen::Begin();
    if (replay.empty()) {
        record::StartRecording(kRecording);
    } else if (const std::string error = record::StartReplayFrom(replay); !error.empty()) {
        std::fprintf(stderr, "zelko: %s\n", error.c_str());
        platform::Exit(kExitUsage);
    } else if (fullSpeed) {
        platform::web::ReplayAtFullSpeed();
    }
    ZelkoMain();
}
