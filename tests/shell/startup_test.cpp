// Start-up, the early Esc, the top-level loop and the two quits, run through
// the real entry point on the headless host.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "support/harness.h"

using namespace zelko_test;
namespace fs = std::filesystem;

namespace {

// Copies the picture into a work directory for each test. copy_file reports an error when the
// target already exists, so the fixture depends on that directory starting without a ZELKO.PIC.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { fs::copy_file(BuiltPic(), dir_.path() / "ZELKO.PIC"); }
    ScopedWorkDir dir_;
};

// A closing newline adds no empty last line: "a\nb\n" gives two entries, and empty text gives
// none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(StartupTest, EscBeforeStartEndsInTextModeWithTheSameFarewellEveryRun) {
    // The early farewell comes before the generator is seeded, so the time
    // of day must not change it.
    const platform::TimeOfDay starts[] = {{9, 15, 3, 40}, {17, 42, 59, 99}, {0, 0, 0, 0}};
    for (const auto& start : starts) {
        headless::Reset(start);
        headless::KeyAtMs(0, 27);
        RunResult r = RunZelko();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.console, "ZELKO 1.00\nMay the Zelk be with you.\n");
        EXPECT_EQ(r.graphicsSwitches, 0);
    }
}

TEST_F(StartupTest, EscDuringTheWaitEndsAtOnce) {
    headless::Reset();
    headless::KeyAtMs(300, 27);
    RunResult r = RunZelko();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.graphicsSwitches, 0);
    // The uninterrupted wait would reach 500 ms, so a clock still under 310 ms shows that the key
    // at 300 ms cut it short.
    EXPECT_LT(headless::NowMicros(), 310000u);
}

TEST_F(StartupTest, WaitLastsHalfASecondWhateverTheClockShows) {
    struct Case {
        platform::TimeOfDay start;
        const char* what;
    };
    // Each later case makes a clock field wrap within the half second. From 12:00:59.80 the wait
    // ends at 12:01:00.30, so the hundredths fall from 80 to 30, and subtracting single fields
    // would go wrong.
    const Case cases[] = {
        {{12, 0, 0, 0}, "start of a minute"},
        {{12, 0, 59, 80}, "minute turns during the wait"},
        {{12, 59, 59, 99}, "hour turns during the wait"},
        {{23, 59, 59, 90}, "day turns during the wait"},
    };
    for (const Case& c : cases) {
        headless::Reset(c.start);
        // The menu's first frame follows the switch to graphics at once.
        static uint64_t switchedAt;
        // The observer captures nothing, so it can only write to a static. That outlives each case
        // and must be cleared here; if no frame is presented, the 0 fails the lower bound below.
        switchedAt = 0;
        headless::SetObserver({.onPresent = [](uint64_t frame) {
            if (frame == 1) switchedAt = headless::NowMicros();
        }});
        // Keys other than Esc, an extended one among them, are swallowed.
        headless::KeyAtMs(100, 'x');
        headless::KeyAtMs(200, 0, 72);
        headless::KeyAtMs(8000, 'q');  // quits from the menu, after its fade-in
        RunResult r = RunZelko();
        EXPECT_EQ(r.exitCode, 0) << c.what;
        EXPECT_EQ(r.graphicsSwitches, 1) << c.what;
        EXPECT_GE(switchedAt, 500000u) << c.what;
        EXPECT_LE(switchedAt, 520000u) << c.what;
    }
}

TEST_F(StartupTest, QuitFromTheMenuEndsWithAFarewellInTextMode) {
    headless::Reset();
    headless::KeyAtMs(8000, 'q');
    RunResult r = RunZelko();
    EXPECT_EQ(r.exitCode, 0);
    auto lines = Lines(r.console);
    // ASSERT rather than EXPECT, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ZELKO 1.00");
    EXPECT_TRUE(IsFarewellLine(lines[1])) << lines[1];
    EXPECT_FALSE(platform::InGraphicsMode());
}

// Runs that differ only in their starting second must not all print the same text. Two seeds may
// pick the same farewell, so two distinct outputs among twelve are enough.
TEST_F(StartupTest, LaterFarewellsComeFromTheSeededGenerator) {
    std::set<std::string> seen;
    for (int second = 0; second < 12; ++second) {
        headless::Reset({12, 0, static_cast<uint16_t>(second), 0});
        headless::KeyAtMs(8000, 27);
        seen.insert(RunZelko().console);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(StartupTest, MenuPictureIsPresentedBlackAndFadedIn) {
    const auto pic = ReadFileBytes("ZELKO.PIC");
    headless::Reset();
    static std::vector<uint8_t> firstFrame, dacAtFirstPresent, dacAtKeyRead;
    // Statics survive a repeated run in one process. The key observer fills its copy only when it
    // is empty, so an old palette would otherwise be kept.
    firstFrame.clear();
    dacAtKeyRead.clear();
    headless::SetObserver({
        .onPresent =
            [](uint64_t frame) {
                if (frame != 1) return;
                firstFrame.assign(platform::VideoMemory(), platform::VideoMemory() + 64000);
                dacAtFirstPresent.assign(platform::DacTable(), platform::DacTable() + 768);
            },
        .onKeyRead =
            [](uint8_t) {
                // Only the first key read is sampled, at 8000 ms when the fade-in is over, so
                // palette changes after the quit key cannot affect the result.
                if (dacAtKeyRead.empty()) dacAtKeyRead.assign(platform::DacTable(), platform::DacTable() + 768);
            },
    });
    headless::KeyAtMs(8000, 'q');
    RunResult r = RunZelko();
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(std::equal(firstFrame.begin(), firstFrame.end(), pic.begin()));
    // With all 768 palette bytes at zero the picture is already in video memory but shows as
    // black.
    EXPECT_EQ(dacAtFirstPresent, std::vector<uint8_t>(768, 0));
    EXPECT_TRUE(std::equal(dacAtKeyRead.begin(), dacAtKeyRead.end(), pic.begin() + 252288));
}
