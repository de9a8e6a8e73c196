// Where an installed game keeps ZELKO.PIC: a fixed way from the program's
// own folder (games/ to share/games/zelko/ under the same prefix), so that
// an installation under any prefix, or one moved as a whole, finds it.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"

#ifndef ZELKO_DATA_FROM_PROGRAM
#error "ZELKO_DATA_FROM_PROGRAM: the data folder, relative to the program's folder"
#endif

namespace platform {

std::string InstalledDataFolder() {
    static const std::string folder = [] {
        const std::filesystem::path configured = ZELKO_DATA_FROM_PROGRAM;
        if (configured.is_absolute()) return configured.string();
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
        if (n <= 0 || n == sizeof self) return std::string();
        const std::filesystem::path program(std::string(self, static_cast<std::size_t>(n)));
        return (program.parent_path() / configured).lexically_normal().string();
    }();
    return folder;
}

}  // namespace platform
