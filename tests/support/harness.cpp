/*
 * Gives tests a private folder, puts the game and its headless host into a known state, and reads
 * back what a run left behind. A ScopedWorkDir has to exist before code that opens ZELKO.PIC by
 * its relative name, since it sets the current directory of the whole process. RunZelko covers a
 * complete run, while GameTest prepares the state for calling routines directly.
 */
#include "support/harness.h"

#include <unistd.h>

#include <fstream>
#include <random>

#include "match/farewell.h"
#include "shell/program.h"

namespace fs = std::filesystem;

namespace zelko_test {

fs::path BuiltPic() { return fs::path(ZELKO_BUILD_DIR) / "ZELKO.PIC"; }

std::vector<uint8_t> ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ScopedWorkDir::ScopedWorkDir() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "zelko-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    fs::current_path(dir_);
}

ScopedWorkDir::~ScopedWorkDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    // Owner rights are added back first, because remove_all cannot empty a folder that lacks them.
    // The error_code overloads keep the destructor from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
}

RunResult RunZelko() {
    ResetGameState();
    int code = headless::RunProgram(ZelkoMain);
    return {code, headless::Console(), headless::ErrorOutput(), headless::GraphicsModeSwitches()};
}

DacSnapshot Dac() {
    DacSnapshot t;
    std::copy(platform::DacTable(), platform::DacTable() + t.size(), t.begin());
    return t;
}

bool IsFarewellLine(const std::string& line) {
    for (const char* l : kFarewells)
        if (line == l) return true;
    return false;
}

void GameTest::SetUp() {
    fs::copy_file(BuiltPic(), dir_.path() / "ZELKO.PIC");
    headless::Reset();
    ResetGameState();
    PrepareGame();
    platform::SetGraphicsMode();
}

void GameTest::TearDown() { ResetGameState(); }

}  // namespace zelko_test
