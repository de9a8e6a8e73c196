// Watching the menu screens of a real run: what each presented frame shows
// (which screen, where the cursor pair stands and with which frames, the
// option values on the panel) and every flash of the hidden speed-gain
// marks. The run stops at the first frame of a match.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/harness.h"

namespace zelko_test {

// Menu timing: start-up (0.5 s) and the menu's fade-in (6.4 s) are over by
// this time, so keys typed from here on reach the menu's loop.
inline constexpr double kMenuReadyMs = 8000;

struct Key {
    uint8_t ascii;
    uint8_t scan = 0;
};
inline constexpr Key kDown{0, kScanDown};
inline constexpr Key kUp{0, kScanUp};
inline constexpr Key kEnter{kKeyEnter};
inline constexpr Key kSpace{kKeySpace};
inline constexpr Key kEsc{kKeyEsc};

// Types the keys one after another, `stepMs` apart, starting at `fromMs`;
// returns the time after the last one.
double TypeKeys(double fromMs, const std::vector<Key>& keys, double stepMs = 150);

enum class Screen { kMenu, kOptions, kCredits, kOther };

struct Shown {
    uint64_t micros;
    Screen screen;
    int item = -1;   // row of the cursor pair, -1 if none is drawn
    int left = -1;   // cursor frame of the left sprite, -1 if none matches
    int right = -1;  // cursor frame of the right sprite
    // Values on the options panel: players 2..4, the limit's tens digit or
    // 0 for the no-limit picture, serve speed; -1 if not recognised.
    int players = -1, limitTens = -1, serve = -1;
    // The settings when the frame was presented.
    uint8_t lastPaddle, targetScoreTens, serveSpeed, bounceBoost;
    // The colour table: all black, and colours 244..253.
    bool dacBlack;
    uint8_t marks[30];
};

struct KeyRead {
    uint8_t byte;
    uint64_t micros;
    bool menuPaletteLit;  // the colour table held the full menu palette
};

// One flash of a hidden mark, colours 244..253.
struct Flash {
    int colour;
    uint8_t rgb[3];
    uint64_t onMicros;
    uint64_t offMicros = 0;  // 0 while still lit
    bool endedBlack = false;
};

// The menu palette of the test's artwork shows the hidden marks in this
// colour, so that a flash that ends in the palette's colour instead of
// black shows.
inline constexpr uint8_t kMarkColour[3] = {63, 0, 63};

// ZELKO.PIC as the test's copy holds it.
struct Art {
    std::vector<uint8_t> file;
    const uint8_t* Picture(int n) const { return file.data() + 64000 * n; }
    const uint8_t* Sheet() const { return file.data() + 192000; }
    const uint8_t* MenuPalette() const { return file.data() + 252288; }
    uint8_t SheetAt(int x, int y) const { return Sheet()[y * 320 + x]; }
};

class MenuWatch {
public:
    MenuWatch();
    ~MenuWatch();
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    // Runs the program (headless::Reset and the keys come first). True if
    // it got as far as the first frame of a match, false if it exited.
    bool Run();

    const Art& art() const { return art_; }
    int exitCode() const { return exitCode_; }
    const std::vector<Shown>& shown() const { return shown_; }
    const std::vector<Flash>& flashes() const { return flashes_; }
    const std::vector<KeyRead>& keyReads() const { return keyReads_; }
    // The frames of one screen, in order.
    std::vector<Shown> Frames(Screen screen) const;

private:
    void OnPresent();
    void OnTime(uint64_t now);
    bool IsMenuPicture(const uint8_t* screen, int item) const;
    Art art_;
    int exitCode_ = -1;
    std::vector<Shown> shown_;
    std::vector<Flash> flashes_;
    std::vector<KeyRead> keyReads_;
    int lit_[10];
};

// A test's folder with the built ZELKO.PIC, its hidden marks recoloured to
// kMarkColour, and the clock reset to a fixed time of day.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override;
    zelko_test::ScopedWorkDir dir_;
};

}  // namespace zelko_test
