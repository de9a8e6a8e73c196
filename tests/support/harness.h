// Running the real program on the headless host from a test, and the bits
// of set-up that many tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shell/game_state.h"

namespace testing_support {

// The ZELKO.PIC that the build made.
std::filesystem::path BuiltPic();
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A fresh temporary folder made the current directory for the test's
// lifetime; the previous current directory comes back afterwards.
class ScopedWorkDir {
   public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

   private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

struct RunResult {
    int exitCode;
    std::string console;
    std::string errors;
    int graphicsSwitches;
};

// Runs the program's entry point to its exit. Call headless::Reset and
// schedule keys first.
RunResult RunZelko();

// The seven farewell lines.
bool IsFarewellLine(const std::string& line);

// Game state and machine at power-on, the built ZELKO.PIC in the current
// folder, buffers allocated and the sheet and palettes loaded, as after
// start-up; for tests of single routines.
class GameTest : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;
    ScopedWorkDir dir_;
};

}  // namespace testing_support
