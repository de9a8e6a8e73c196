// What a hostile file and a hammering player can do: random artwork, a file
// that vanishes while the game runs, thousands of keys at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/machine.h"
#include "support/harness.h"

using namespace zelko_test;
namespace fs = std::filesystem;

namespace {

constexpr double kMenuReadyMs = 8000;  // start-up wait and menu fade-in are over

class ReliabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(BuiltPic(), dir_.path() / "ZELKO.PIC");
        headless::Reset({10, 30, 0, 0});
    }
    ScopedWorkDir dir_;
};

}  // namespace

TEST_F(ReliabilityTest, RandomBytesOfTheRightSizePlayThroughTheSixBitMask) {
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(253056);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    WriteFileBytes("ZELKO.PIC", noise);

    static std::vector<uint8_t> dacAtFirstKey;
    dacAtFirstKey.clear();
    headless::SetObserver({.onKeyRead = [](uint8_t) {
        if (dacAtFirstKey.empty()) dacAtFirstKey.assign(platform::DacTable(), platform::DacTable() + 768);
    }});
    headless::KeyAtMs(kMenuReadyMs, 'p');
    headless::KeyAtMs(20000, 0, kScanLeft);
    headless::KeyAtMs(20500, kKeyEsc);  // in the rally: quits; at a round end: back to the menu
    headless::KeyAtMs(40000, 'q');
    RunResult r = RunZelko();
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(dacAtFirstKey.size(), 768u);
    // The menu palette at full brightness, each byte through the DAC's six bits.
    for (int k = 0; k < 768; ++k) ASSERT_EQ(dacAtFirstKey[k], noise[252288 + k] & 63) << "byte " << k;
}

TEST_F(ReliabilityTest, FileRemovedWhileRunningFailsAtTheNextReadInGraphicsMode) {
    // The credits read picture 2 from the file after the menu's fade-out.
    headless::SetObserver({.onKeyRead = [](uint8_t byte) {
        if (byte == 'c') fs::remove("ZELKO.PIC");
    }});
    headless::KeyAtMs(kMenuReadyMs, 'c');
    RunResult r = RunZelko();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.console.find("\nRuntime error 2 at "), std::string::npos) << r.console;
    EXPECT_NE(r.errors.find("ZELKO.PIC"), std::string::npos);
    EXPECT_TRUE(platform::InGraphicsMode()) << "a later failure leaves the graphics mode in force";
}

TEST_F(ReliabilityTest, KeyFloodsAreCutToFifteenAndTheGameGoesOn) {
    // Floods during the menu's fade-in, in the middle of a rally and at the
    // round-end wait; then the game must still answer to its keys.
    struct Flood {
        double atMs;
        char key;
    };
    const Flood floods[] = {{2000, 'x'}, {12000, '1'}, {12000, 'G'}};
    for (const Flood& f : floods)
        for (int k = 0; k < 3000; ++k) headless::KeyAtMs(f.atMs, static_cast<uint8_t>(f.key));
    headless::KeyAtMs(kMenuReadyMs, 'p');
    static int maxWaiting;
    maxWaiting = 0;
    headless::SetObserver(
        {.onTime = [](uint64_t) { maxWaiting = std::max(maxWaiting, platform::TheMachine().keyCount); }});
    headless::KeyAtMs(60000, kKeyEsc);
    headless::KeyAtMs(90000, 'q');
    RunResult r = RunZelko();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(maxWaiting, 15);
    EXPECT_TRUE(platform::TheMachine().keyCount <= 15);
}
