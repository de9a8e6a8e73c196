// The window host's places for the game's data: the program's own folder,
// and the data folder installed with it.
#include "platform/data_files.h"
#include "platform/platform.h"

namespace platform {

std::string InstalledDataFolder() {
    static const std::string folder = InstalledDataFolderOf(RunningProgramFolder());
    return folder;
}

std::string FindDataFile(std::string_view name, std::string* missing) {
    return FindDataFileIn(name, RunningProgramFolder(), InstalledDataFolder(), missing);
}

}  // namespace platform
