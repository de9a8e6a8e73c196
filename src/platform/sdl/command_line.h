// The program's command line: what the player may ask of the window host
// before the game starts. Run without arguments, the defaults here are the
// game exactly as it always starts. Each option is one row of the table in
// command_line.cpp, so a new one is a field here and a row there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::sdl {

struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The smallest and largest window a player may ask for: the largest is what
// the biggest displays show (8K), so that neither the window's picture nor
// a screenshot of it takes more memory and time than a real screen needs.
inline constexpr WindowSize kSmallestWindow{320, 240};
inline constexpr WindowSize kLargestWindow{7680, 4320};

// Where --join and --watch go: a machine's name or address, its port, the
// join code.
struct JoinTarget {
    std::string host;
    uint16_t port = 0;
    std::string code;  // as typed (a valid join code)
    bool operator==(const JoinTarget&) const = default;
};

// The port a network session uses when none is given.
inline constexpr uint16_t kDefaultNetworkPort = 7070;

struct Options {
    bool help = false;
    bool version = false;
    bool fullscreen = false;
    std::optional<WindowSize> window;  // the first window's size, or the host's choice
    std::string record;                // write a recording of the game to this file
    bool recordOverwrite = false;      // ... replacing an existing regular file
    std::string replay;                // show this recording instead of taking keys
    std::optional<uint16_t> hostPort;  // --host: open a network session on this port
    std::optional<JoinTarget> join;    // --join: play in another machine's session
    std::optional<JoinTarget> watch;   // --watch: watch another machine's session
};

struct ParsedCommandLine {
    Options options;
    std::string error;  // one line naming what is wrong; empty when all is well
};

// argv[0] is the program's name and is not read.
ParsedCommandLine ParseCommandLine(std::span<const char* const> args);

// Reads "HOST" or "HOST:PORT"; the port is 1 to 65535.
std::optional<JoinTarget> ParseJoinAddress(std::string_view text);

// Reads "WIDTHxHEIGHT": two whole numbers in decimal, nothing else.
std::optional<WindowSize> ParseWindowSize(std::string_view text);

// What --help prints: the usage, every option, the keys and the exit codes.
std::string HelpText();
// What --version prints: "ZELKO 1.00" and the build.
std::string VersionText();
// Printed after an error line.
inline constexpr std::string_view kUsageHint = "Try 'zelko --help' for more information.";

// Exit code of a command line the program cannot use.
inline constexpr int kExitUsage = 2;
// Exit code of a network session that could not be opened or joined, or
// whose machines went out of step.
inline constexpr int kExitNetwork = 3;

}  // namespace platform::sdl
