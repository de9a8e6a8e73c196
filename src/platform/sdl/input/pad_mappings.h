// Controller mappings beyond SDL's own list: a gamecontrollerdb.txt in the
// installed data folder and one beside the program (the nearer one wins),
// then SDL_GAMECONTROLLERCONFIG, which SDL reads by itself and which wins
// over both. A line that is not a mapping is skipped with one error line per
// source naming the first such line; the good lines still count.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sdl {

inline constexpr const char* kMappingFileName = "gamecontrollerdb.txt";

struct MappingLoad {
    int added = 0;     // mappings SDL took (new or replacing one)
    int bad = 0;       // lines that are not mappings
    int firstBad = 0;  // line number of the first of them
    std::string why;   // what is wrong with it
};

// Adds the mappings in `text`, one a line; empty lines and '#' comments are
// skipped, and so are lines for another platform ("platform:Windows,").
MappingLoad AddMappings(std::string_view text);

// The error line for a source whose load found bad lines, or nothing.
std::optional<std::string> MappingError(std::string_view source, const MappingLoad& load);

// Reads and adds one mapping file. No file there is no error; any other
// failure, and bad lines, give one error line.
std::optional<std::string> LoadMappingFile(const std::filesystem::path& file);

// The mapping files to read, the ones read later winning: the installed data
// folder's, then the one beside the program.
std::vector<std::filesystem::path> MappingFiles(const std::optional<std::filesystem::path>& dataFolder,
                                                const std::optional<std::filesystem::path>& programFolder);

// The folder the program was started from, if the system tells.
std::optional<std::filesystem::path> ProgramFolder();

}  // namespace platform::sdl
