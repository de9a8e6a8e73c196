// Where ZELKO.PIC is looked for: the current folder first, exactly as ever,
// then the folder the program lies in, then the folder the game was
// installed with; a miss names, in one line, every place looked in. The
// game on the headless host with the places set, and the real tools
// started from folders that do not hold the file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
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

enum class Places { All, ProgramIsCurrent, CurrentOnly };

struct LookupCase {
    const char* name;
    Copy current, beside, installed;
    Places places;
    int exitCode;  // 0: the game loads and quits from the menu
};

TEST(ResourceLookup, CurrentFolderThenBesideTheProgramThenTheInstalledOne) {
    const LookupCase cases[] = {
        {"current folder first", Copy::Good, Copy::Short, Copy::Short, Places::All, 0},
        {"a short copy in the current folder is read, not passed over", Copy::Short, Copy::Good, Copy::Good,
         Places::All, 100},
        {"a folder in the current directory is not passed over", Copy::Folder, Copy::Good, Copy::Good, Places::All, 5},
        {"beside the program when the current folder has none", Copy::None, Copy::Good, Copy::Short, Places::All, 0},
        {"a short copy beside the program is a read error", Copy::None, Copy::Short, Copy::Good, Places::All, 100},
        {"the installed copy when neither has one", Copy::None, Copy::None, Copy::Good, Places::All, 0},
        {"a short installed copy is a read error", Copy::None, Copy::None, Copy::Short, Places::All, 100},
        {"none: error 2 naming the three places", Copy::None, Copy::None, Copy::None, Places::All, 2},
        {"started in the program's folder: named once", Copy::None, Copy::None, Copy::None, Places::ProgramIsCurrent,
         2},
        {"no program folder known: the current folder alone", Copy::None, Copy::None, Copy::None, Places::CurrentOnly,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedWorkDir dir;
        const fs::path play = dir.path() / "play";
        const fs::path program = c.places == Places::ProgramIsCurrent ? play : dir.path() / "prefix" / "games";
        const fs::path installed = dir.path() / "prefix" / "share" / "games" / "zelko";
        for (const fs::path& folder : {play, program, installed}) fs::create_directories(folder);
        Place(c.current, play);
        Place(c.beside, program);
        Place(c.installed, installed);
        fs::current_path(play);
        const std::string here = fs::current_path().string();

        headless::Reset();
        headless::SetProgramFolder(c.places == Places::CurrentOnly ? "" : program.string());
        headless::SetInstalledDataFolder(c.places == Places::CurrentOnly ? "" : installed.string());
        headless::KeyAtMs(8000, 'q');
        const RunResult r = RunZelko();
        fs::current_path(dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
        if (c.exitCode != 0) {
            EXPECT_NE(r.console.find("Runtime error " + std::to_string(c.exitCode) + " at "), std::string::npos);
            EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
        }
        if (c.exitCode != 2) continue;
        EXPECT_EQ(r.errors.rfind("zelko: ZELKO.PIC: not found in " + here + " (the current folder)", 0), 0u)
            << r.errors;
        const bool beside = c.places == Places::All, installedNamed = c.places != Places::CurrentOnly;
        EXPECT_EQ(r.errors.find(program.string() + " (the program's folder)") != std::string::npos, beside) << r.errors;
        EXPECT_EQ(r.errors.find(installed.string() + " (the installed data folder)") != std::string::npos,
                  installedNamed)
            << r.errors;
        EXPECT_EQ(r.errors.find(here), r.errors.rfind(here)) << "a place named twice: " << r.errors;
    }
}

struct ToolRun {
    int exitCode;
    std::string output;  // standard output and error
};

ToolRun RunIn(const fs::path& folder, const std::string& command) {
    const std::string line = "cd '" + folder.string() + "' && " + command + " 2>&1";
    ToolRun run{-1, {}};
    FILE* out = popen(line.c_str(), "r");
    if (!out) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) run.output.append(buffer, n);
    const int status = pclose(out);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The real tools, started wherever a player may be: the checkout's root, a
// folder of their own, and, for a copy of the program far from any
// ZELKO.PIC, the one-line miss that names where it looked.
TEST(ResourceLookup, ToolsFindTheArtworkBesideThemFromAnyFolder) {
    const fs::path build = ZELKO_BUILD_DIR, source = ZELKO_SOURCE_DIR;
    const std::string recording = (source / "tests" / "recordings" / "options-hidden-key.zrec").string();
    const std::string replay = (build / "zelko-replay").string() + " --verify '" + recording + "'";
    ScopedWorkDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(elsewhere);

    struct Case {
        const char* name;
        fs::path folder;
        std::string command;
        std::string wanted;  // a part of the output
    };
    const Case found[] = {
        {"zelko-replay from the checkout's root", source, replay, "verified:"},
        {"zelko-replay from another folder", elsewhere, replay, "verified:"},
        {"zelko-shot from another folder", elsewhere,
         (build / "zelko-shot").string() + " --key 8000:o --shot 9000:options.png", "options.png: frame"},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunIn(c.folder, c.command);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.wanted), std::string::npos) << run.output;
    }
    EXPECT_TRUE(fs::exists(elsewhere / "options.png"));

    // A copy of the tool in a folder of its own, no ZELKO.PIC anywhere near.
    const fs::path bin = dir.path() / "games";
    fs::create_directories(bin);
    fs::copy_file(build / "zelko-replay", bin / "zelko-replay");
    const ToolRun miss = RunIn(elsewhere, (bin / "zelko-replay").string() + " --verify '" + recording + "'");
    EXPECT_EQ(miss.exitCode, 2) << miss.output;
    EXPECT_EQ(miss.output.find('\n'), miss.output.size() - 1) << "one line: " << miss.output;
    for (const fs::path& place :
         {fs::canonical(elsewhere), fs::canonical(bin), fs::canonical(dir.path()) / "share" / "games" / "zelko"})
        EXPECT_NE(miss.output.find(place.string()), std::string::npos) << place << " is not named: " << miss.output;
}

}  // namespace
