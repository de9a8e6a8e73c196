/*
 * Feeds controller mappings to SDL from text, one per line, and reports what it could not use.
 * LoadMappingFile reads a whole file into memory and passes it to AddMappings, whose tally
 * MappingError turns into a single message, or into nothing when no line was bad. A bad line does
 * not stop the lines after it. MappingFiles gives the paths to look at, the data folder's before
 * the program folder's.
 */
#include "platform/sdl/input/pad_mappings.h"

#include <SDL.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace platform::sdl {

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The value of a "key:value," field, if the line has it.
std::optional<std::string_view> Field(std::string_view line, std::string_view key) {
    // A match counts only at the start of the line or right after a comma; the same letters at the
    // end of a longer field name are passed over and the search goes on.
    for (std::size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
        if (at > 0 && line[at - 1] != ',') continue;
        std::string_view value = line.substr(at + key.size());
        return value.substr(0, value.find(','));
    }
    return std::nullopt;
}

// SDL takes almost any text for a mapping's controller id; these checks keep
// a stray line from becoming a mapping that matches nothing.
const char* Malformed(std::string_view line) {
    // The line reaches SDL as a C string, which would end at the NUL and lose the rest unnoticed.
    if (line.find('\0') != std::string_view::npos) return "it holds a NUL byte";
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return "it has no fields";
    std::string_view id = line.substr(0, comma);
    bool hex = id.size() == 32;
    for (char c : id) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex && id != "xinput") return "it does not start with a 32-digit controller id";
    if (line.find(':') == std::string_view::npos) return "it maps no buttons";
    return nullptr;
}

}  // namespace

MappingLoad AddMappings(std::string_view text) {
    MappingLoad load;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = Trimmed(text.substr(0, end));
        // A last line without a newline takes all that is left, which ends the loop. The carriage
        // return of a Windows line end has gone with the trimming.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before any line is skipped, so that blank lines, comments and other platforms'
        // lines keep the reported number in step with the file.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        if (auto platform = Field(line, "platform:")) {
            const std::string wanted = SDL_GetPlatform();
            // The view has no terminating NUL, so the lengths are compared first and bound the
            // comparison. A line for another platform counts neither as added nor as bad.
            if (platform->size() != wanted.size() || strncasecmp(platform->data(), wanted.data(), wanted.size()) != 0)
                continue;
        }
        const char* why = Malformed(line);
        // SDL returns 1 for a new mapping, 0 for one that replaces an earlier one and -1 for a
        // failure, so replacements count as added too.
        if (!why && SDL_GameControllerAddMapping(std::string(line).c_str()) >= 0) {
            ++load.added;
            continue;
        }
        // Only the first bad line keeps its number and reason; later ones just raise the count.
        if (load.bad++ == 0) {
            load.firstBad = number;
            load.why = why ? why : SDL_GetError();
        }
    }
    return load;
}

std::optional<std::string> MappingError(std::string_view source, const MappingLoad& load) {
    if (load.bad == 0) return std::nullopt;
    std::ostringstream line;
    line << source << ": line " << load.firstBad << " is not a controller mapping (" << load.why << ")";
    // The first bad line is already described: with three bad lines this says 2 more.
    if (load.bad > 1) line << "; " << load.bad - 1 << " more such lines skipped";
    return line.str();
}

std::optional<std::string> LoadMappingFile(const std::filesystem::path& file) {
    auto failed = [&](const char* why) { return file.string() + ": cannot read it (" + why + ")"; };
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that does not exist is no error, as mappings are optional; any other failure to open
    // it is reported.
    if (fd < 0) return errno == ENOENT ? std::nullopt : std::optional(failed(std::strerror(errno)));
    std::string text;
    struct stat st {};
    const char* why = nullptr;
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        // A folder can be opened for reading and fails only at the read, so it is caught here with
        // a plainer reason.
        why = "it is a folder";
    } else {
        char block[4096];
        ssize_t n;
        while ((n = read(fd, block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(n));
        // The reason is taken before close, which may change errno.
        if (n < 0) why = std::strerror(errno);
    }
    close(fd);
    if (why) return failed(why);
    return MappingError(file.string(), AddMappings(text));
}

std::vector<std::filesystem::path> MappingFiles(const std::optional<std::filesystem::path>& dataFolder,
                                                const std::optional<std::filesystem::path>& programFolder) {
    std::vector<std::filesystem::path> files;
    if (dataFolder) files.push_back(*dataFolder / kMappingFileName);
    // When both folders are the same, the file is listed once.
    if (programFolder && (!dataFolder || *programFolder != *dataFolder))
        files.push_back(*programFolder / kMappingFileName);
    return files;
}

std::optional<std::filesystem::path> ProgramFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return std::nullopt;
    // SDL's string belongs to the caller: the path copies it before it is freed.
    std::filesystem::path folder(base);
    SDL_free(base);
    return folder;
}

}  // namespace platform::sdl
