// The program's command line: what the player may ask of the window host
// before the game starts. Run without arguments, the defaults here are the
// game exactly as it always starts. Each option is one row of the table in
// command_line.cpp, so a new one is a field here and a row there.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::sdl {

struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The smallest and largest window a player may ask for.
inline constexpr WindowSize kSmallestWindow{320, 240};
inline constexpr int kLargestWindowSide = 16384;

struct Options {
    bool help = false;
    bool version = false;
    bool fullscreen = false;
    std::optional<WindowSize> window;  // the first window's size, or the host's choice
    std::string record;  // write a recording of the session to this file
    std::string replay;  // show this recording instead of taking keys
};

struct ParsedCommandLine {
    Options options;
    std::string error;  // one line naming what is wrong; empty when all is well
};

// argv[0] is the program's name and is not read.
ParsedCommandLine ParseCommandLine(std::span<const char* const> args);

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

}  // namespace platform::sdl
