/*
 * Looks a file name up in up to three folders and answers with the first hit or with all hits.
 * Both searches take their list from PlacesOf and test it with HasEntry, so they agree on the
 * order and on what counts as present. RunningProgramFolder gives the folder from which
 * InstalledDataFolderOf works out the installed one; the searches receive both as arguments and
 * keep nothing between calls.
 */
#include "platform/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef ZELKO_DATA_FROM_PROGRAM
#error "ZELKO_DATA_FROM_PROGRAM: the data folder, relative to the program's folder"
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

// Two names of one folder: the same folder when both exist, else the same
// absolute path.
bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent answers false when a folder is missing, and with `ec` it does not throw; the
    // comparison by spelling below then decides.
    if (fs::equivalent(a, b, ec)) return true;
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

struct Place {
    fs::path folder;  // empty: the current folder
    const char* what;
};

// The places of the rule, each folder once.
std::vector<Place> PlacesOf(const std::string& programFolder, const std::string& installed, const fs::path& here) {
    std::vector<Place> places{{{}, "the current folder"}};
    for (const Place& p :
         {Place{programFolder, "the program's folder"}, Place{installed, "the installed data folder"}}) {
        if (p.folder.empty()) continue;
        bool seen = false;
        // The current folder is stored as an empty path, so `here` has to stand in for it. A
        // program started from its own folder thus has that folder searched and named once.
        for (const Place& q : places) seen = seen || SameFolder(q.folder.empty() ? here : q.folder, p.folder);
        if (!seen) places.push_back(p);
    }
    return places;
}

fs::path PathIn(const Place& place, std::string_view name) {
    return place.folder.empty() ? fs::path(name) : place.folder / name;
}

// Whether the place has an entry of that name, whatever its kind.
bool HasEntry(const fs::path& path) {
    struct stat st {};
    // A failure such as a denied permission counts as an entry: the search stops there and opening
    // the file shows the real error. A dangling link gives ENOENT and is passed over.
    return stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

std::string RunningProgramFolder() {
    static const std::string folder = [] {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
        // readlink cuts a long path off silently and adds no terminator, so a full buffer is
        // treated as failure and the length is passed on explicitly.
        if (n <= 0 || n == sizeof self) return std::string();
        return fs::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
    }();
    return folder;
}

std::string InstalledDataFolderOf(const std::string& programFolder) {
    const fs::path configured = ZELKO_DATA_FROM_PROGRAM;
    // An absolute setting needs no program folder, so it is answered even when that folder is
    // unknown.
    if (configured.is_absolute()) return configured.string();
    if (programFolder.empty()) return {};
    // With a setting of ../share/games/zelko, a program in /usr/games gets /usr/share/games/zelko.
    // The dots are resolved by spelling, without looking at the disk.
    return (fs::path(programFolder) / configured).lexically_normal().string();
}

std::string FindDataFileIn(std::string_view name, const std::string& programFolder, const std::string& installed,
                           std::string* missing) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    const std::vector<Place> places = PlacesOf(programFolder, installed, here);
    std::string named;
    for (std::size_t k = 0; k < places.size(); ++k) {
        const fs::path path = PathIn(places[k], name);
        if (HasEntry(path)) return path.string();
        const std::string folder =
            places[k].folder.empty() ? (ec ? std::string(".") : here.string()) : places[k].folder.string();
        // Three places read as "a (...), b (...) nor c (...)", two as "a (...) nor b (...)".
        named += (k == 0 ? "" : k + 1 == places.size() ? " nor " : ", ") + folder + " (" + places[k].what + ")";
    }
    if (missing) *missing = "not found in " + named;
    return {};
}

std::vector<std::string> FindDataFilesIn(std::string_view name, const std::string& programFolder,
                                         const std::string& installed) {
    std::error_code ec;
    std::vector<std::string> found;
    for (const Place& place : PlacesOf(programFolder, installed, fs::current_path(ec)))
        if (const fs::path path = PathIn(place, name); HasEntry(path)) found.push_back(path.string());
    return found;
}

}  // namespace platform
