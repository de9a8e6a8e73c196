// Where ZELKO.PIC is looked for: the current folder first, exactly as ever,
// then the folder the game was installed with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/harness.h"

using namespace zelko_test;
namespace fs = std::filesystem;

namespace {

enum class Copy { None, Good, Short, Folder };

void Place(Copy copy, const fs::path& folder) {
    const auto pic = ReadFileBytes(BuiltPic());
    switch (copy) {
        case Copy::None: break;
        case Copy::Good: WriteFileBytes(folder / "ZELKO.PIC", pic); break;
        case Copy::Short: WriteFileBytes(folder / "ZELKO.PIC", {pic.begin(), pic.begin() + 1000}); break;
        case Copy::Folder: fs::create_directory(folder / "ZELKO.PIC"); break;
    }
}

struct LookupCase {
    const char* name;
    Copy current;
    Copy installed;
    bool installedKnown;    // the host knows an installed data folder
    int exitCode;           // 0: the game loads and quits from the menu
    bool namesBothFolders;  // the reason line names both places looked in
};

TEST(ResourceLookup, CurrentFolderFirstThenTheInstalledOne) {
    const LookupCase cases[] = {
        {"installed copy used when the current folder has none", Copy::None, Copy::Good, true, 0, false},
        {"current folder wins over the installed copy", Copy::Short, Copy::Good, true, 100, false},
        {"a folder in the current directory is not skipped", Copy::Folder, Copy::Good, true, 5, false},
        {"a short installed copy is a read error", Copy::None, Copy::Short, true, 100, false},
        {"neither: error 2 naming both places", Copy::None, Copy::None, true, 2, true},
        {"no installed folder: error 2 as ever", Copy::None, Copy::None, false, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedWorkDir dir;
        const fs::path installed = dir.path() / "prefix" / "share" / "games" / "zelko";
        const fs::path play = dir.path() / "play";
        fs::create_directories(installed);
        fs::create_directories(play);
        Place(c.current, play);
        Place(c.installed, installed);
        fs::current_path(play);

        headless::Reset();
        if (c.installedKnown) headless::SetInstalledDataFolder(installed.string());
        headless::KeyAtMs(8000, 'q');
        const RunResult r = RunZelko();
        fs::current_path(dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
        if (c.exitCode != 0) {
            EXPECT_NE(r.console.find("Runtime error " + std::to_string(c.exitCode) + " at "), std::string::npos);
        }
        if (c.exitCode == 2) {
            EXPECT_NE(r.errors.find("ZELKO.PIC"), std::string::npos) << r.errors;
            EXPECT_NE(r.errors.find("current directory"), std::string::npos) << r.errors;
            EXPECT_EQ(r.errors.find(installed.string()) != std::string::npos, c.namesBothFolders) << r.errors;
            EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
        }
    }
}

}  // namespace
