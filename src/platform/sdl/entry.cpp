// The program's entry: the window host reads the command line, then runs
// the game. Without arguments the game starts exactly as it always did.
#include <cstdio>
#include <span>

#include "net/game_phase.h"
#include "platform/sdl/command_line.h"
#include "platform/sdl/netplay.h"
#include "platform/sdl/picture/window.h"
#include "platform/sdl/recording_start.h"
#include "shell/program.h"

// Settles whatever can stop the start before the game gets control. A bad command line or a
// recorder that will not start ends with kExitUsage, a failed network start with kExitNetwork,
// each with its reason on stderr. Help and version print and return before the window placement,
// the recorder or the network is touched; asked for together, help wins.
int main(int argc, char** argv) {
    using namespace platform::sdl;
    const ParsedCommandLine parsed =
        ParseCommandLine(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "zelko: %s\n%.*s\n", parsed.error.c_str(), static_cast<int>(kUsageHint.size()),
                     kUsageHint.data());
        return kExitUsage;
    }
    const Options& options = parsed.options;
    if (options.help || options.version) {
        const std::string text = options.help ? HelpText() : VersionText();
        std::fputs(text.c_str(), stdout);
        // Buffered text may fail only at the flush, on a full disk for example; the exit code then
        // tells a calling script.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Window::SetFirstPlacement({options.window, options.fullscreen});
    if (const std::string error = StartRecorder(options); !error.empty()) {
        std::fprintf(stderr, "zelko: %s\n", error.c_str());
        return kExitUsage;
    }
    if (const std::string error = netplay::Start(options, net::GameInMenus); !error.empty()) {
        std::fprintf(stderr, "zelko: %s\n", error.c_str());
        return kExitNetwork;
    }
    ZelkoMain();
}
