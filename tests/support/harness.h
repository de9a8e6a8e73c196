// Running the real program on the headless host from a test, and the bits
// of set-up that many tests share.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace zelko_test {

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

// The machine's random generator replayed on the side, to predict the
// game's draws: seed it with platform::RandSeed() before the draws.
struct GeneratorMirror {
    uint32_t seed;
    uint32_t Random(uint32_t n) {
        seed = seed * 134775813u + 1u;
        return static_cast<uint32_t>((static_cast<uint64_t>(seed) * n) >> 32);
    }
};

// The colour table as it stands.
using DacSnapshot = std::array<uint8_t, 768>;
DacSnapshot Dac();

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

}  // namespace zelko_test
