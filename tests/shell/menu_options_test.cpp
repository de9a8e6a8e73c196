// The options screen through the real program: the value cycles and their
// digits on the panel, the hidden speed-gain key with its flash, keys typed
// during the flash, and the ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/menu_watch.h"

using namespace zelko_test;

namespace {

using OptionsTest = MenuTest;

constexpr double kOpenMs = kMenuReadyMs;  // 'o' typed on the menu
constexpr double kFirstKeyMs = kOpenMs + 300;

// A value as the options frames showed it, each change once.
std::vector<int> ShownValues(const MenuWatch& watch, int Shown::*value) {
    std::vector<int> values;
    for (const Shown& s : watch.Frames(Screen::kOptions))
        if (values.empty() || values.back() != s.*value) values.push_back(s.*value);
    return values;
}

bool IsFlashLevel(uint8_t c) { return c == 16 || c == 31 || c == 46; }

}  // namespace

TEST_F(OptionsTest, EachPressStepsOneValueThroughItsCycle) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        int Shown::*value;
        std::vector<int> shown;  // from the defaults on, as the panel shows them
        uint8_t GameState::*field;
        uint8_t finalValue;
    };
    const Case cases[] = {
        {"players 2, 3, 4, 2",
         {kEnter, kSpace, kEnter, kEnter},
         &Shown::players,
         {2, 3, 4, 2, 3},
         &GameState::lastPaddle,
         2},
        {"limit 10 .. 90, none, 10",
         {kDown, kEnter, kEnter, kEnter, kEnter, kEnter, kSpace, kSpace, kSpace, kSpace, kSpace},
         &Shown::limitTens,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1},
         &GameState::targetScoreTens,
         1},
        {"serve 2, 3, 4",
         {kDown, kDown, kSpace, kEnter, kSpace},
         &Shown::serve,
         {3, 4, 2, 3},
         &GameState::serveSpeed,
         3},
    };
    int Shown::*const all[] = {&Shown::players, &Shown::limitTens, &Shown::serve};
    const std::vector<int> defaults[] = {{2}, {1}, {3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset({12, 0, 0, 0});
        headless::KeyAtMs(kOpenMs, 'o');
        double t = TypeKeys(kFirstKeyMs, c.keys);
        TypeKeys(t, {kEsc, {'q'}});
        MenuWatch watch;
        ASSERT_FALSE(watch.Run());
        EXPECT_EQ(ShownValues(watch, c.value), c.shown);
        EXPECT_EQ(gs.*c.field, c.finalValue);
        // The other two values stay as they were.
        for (int v = 0; v < 3; ++v) {
            if (all[v] == c.value) continue;
            EXPECT_EQ(ShownValues(watch, all[v]), defaults[v]);
        }
        EXPECT_EQ(gs.bounceBoost, 5);
    }
}

TEST_F(OptionsTest, HiddenKeyStepsTheSpeedGainWithAFlashOfItsMark) {
    headless::KeyAtMs(kOpenMs, 'o');
    // From 5: 6, 7, 8, 9, 0, 1.
    double t = TypeKeys(kFirstKeyMs, {{'n'}, {'N'}, {'n'}, {'N'}, {'n'}, {'N'}}, 400);
    TypeKeys(t, {kEsc, {'q'}});
    MenuWatch watch;
    ASSERT_FALSE(watch.Run());
    EXPECT_EQ(gs.bounceBoost, 1);

    const int colours[] = {250, 251, 252, 253, 244, 245};
    const auto& flashes = watch.flashes();
    ASSERT_EQ(flashes.size(), std::size(colours));
    for (size_t k = 0; k < flashes.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(flashes[k].colour, colours[k]);
        EXPECT_TRUE(flashes[k].endedBlack);
        // More than 20 hundredths by the clock, then the next retrace.
        EXPECT_GE(flashes[k].offMicros - flashes[k].onMicros, 200000u);
        EXPECT_LE(flashes[k].offMicros - flashes[k].onMicros, 235000u);
    }
    // The flashed marks stay black; the others keep the palette's colour.
    const Shown last = watch.Frames(Screen::kOptions).back();
    for (int c = 244; c <= 253; ++c) {
        const uint8_t* rgb = last.marks + 3 * (c - 244);
        const bool flashed = std::find(std::begin(colours), std::end(colours), c) != std::end(colours);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rgb[i], flashed ? 0 : kMarkColour[i]) << "colour " << c;
    }
    // The panel's values do not move.
    EXPECT_EQ(ShownValues(watch, &Shown::players), std::vector<int>{2});
    EXPECT_EQ(ShownValues(watch, &Shown::limitTens), std::vector<int>{1});
    EXPECT_EQ(ShownValues(watch, &Shown::serve), std::vector<int>{3});
}

TEST_F(OptionsTest, FlashLastsAFifthOfASecondWhenTheMinuteTurns) {
    // The key comes 8.3 s after these times of day: the first flash starts
    // mid-minute, the others in the last tenth of a minute or an hour.
    const platform::TimeOfDay starts[] = {{12, 0, 0, 0}, {12, 0, 51, 65}, {12, 59, 51, 67}, {23, 59, 51, 60}};
    for (const auto& start : starts) {
        SCOPED_TRACE(testing::Message() << start.minute << ":" << start.second << "." << start.hundredths);
        headless::Reset(start);
        headless::KeyAtMs(kOpenMs, 'o');
        TypeKeys(kFirstKeyMs, {{'n'}, kEsc, {'q'}}, 500);
        MenuWatch watch;
        ASSERT_FALSE(watch.Run());
        ASSERT_EQ(watch.flashes().size(), 1u);
        const Flash& f = watch.flashes()[0];
        EXPECT_TRUE(IsFlashLevel(f.rgb[0]) && IsFlashLevel(f.rgb[1]) && IsFlashLevel(f.rgb[2]));
        EXPECT_GE(f.offMicros - f.onMicros, 200000u);
        EXPECT_LE(f.offMicros - f.onMicros, 235000u);
    }
}

TEST_F(OptionsTest, KeyTypedDuringTheFlashIsTheKeyOfThatPass) {
    struct Case {
        const char* what;
        std::vector<Key> during;  // typed together, inside the flash
        std::vector<Key> after;
        uint8_t lastPaddle, targetScoreTens, bounceBoost;
        uint8_t lastPaddleAtFlash;  // on the frame of the flash's own pass
        bool closesWithTheFlash;
    };
    const Case cases[] = {
        {"Enter changes the players at once", {kEnter}, {}, 2, 1, 6, 2, false},
        {"Space changes the players at once", {kSpace}, {}, 2, 1, 6, 2, false},
        {"Esc closes at once", {kEsc}, {}, 1, 1, 6, 1, true},
        // Taken without case folding: a second n is no N.
        {"n is not folded", {{'n'}}, {}, 1, 1, 6, 1, false},
        // Both bytes are read during the flash; the scan code left over is
        // no extended key, so the cursor stays on the players.
        {"Down does not move the cursor", {kDown}, {kEnter}, 2, 1, 6, 1, false},
        {"the last key counts", {kEnter, {'x'}}, {}, 1, 1, 6, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset({12, 0, 0, 0});
        headless::KeyAtMs(kOpenMs, 'o');
        headless::KeyAtMs(kFirstKeyMs, 'n');
        TypeKeys(kFirstKeyMs + 100, c.during, 0);
        double t = TypeKeys(kFirstKeyMs + 600, c.after);
        TypeKeys(t, {kEsc, {'q'}});
        MenuWatch watch;
        ASSERT_FALSE(watch.Run());
        EXPECT_EQ(gs.lastPaddle, c.lastPaddle);
        EXPECT_EQ(gs.targetScoreTens, c.targetScoreTens);
        EXPECT_EQ(gs.bounceBoost, c.bounceBoost);
        ASSERT_EQ(watch.flashes().size(), 1u);

        const auto options = watch.Frames(Screen::kOptions);
        const auto flashPass =
            std::find_if(options.begin(), options.end(), [](const Shown& s) { return s.bounceBoost == 6; });
        ASSERT_NE(flashPass, options.end());
        // The key acted in the flash's own pass, not one pass later.
        EXPECT_EQ(flashPass->lastPaddle, c.lastPaddleAtFlash);
        EXPECT_EQ(flashPass + 1 == options.end(), c.closesWithTheFlash);
        for (const Shown& s : options) EXPECT_EQ(s.item, 0);
    }
}

TEST_F(OptionsTest, ClosesOnEscFromAnyItemOrEnterOnTheLastItem) {
    struct Case {
        const char* what;
        std::vector<Key> keys;  // the last one closes the screen
        uint8_t lastPaddle, targetScoreTens, serveSpeed;
    };
    const Case cases[] = {
        {"Enter on the way back", {kDown, kDown, kDown, kEnter}, 1, 1, 3},
        {"Space on the way back", {kDown, kDown, kDown, kSpace}, 1, 1, 3},
        {"Down stops at the way back", {kDown, kDown, kDown, kDown, kEnter}, 1, 1, 3},
        {"Esc on the players", {kEnter, kEsc}, 2, 1, 3},
        {"Esc on the limit", {kDown, kSpace, kEsc}, 1, 2, 3},
        {"Esc on the serve speed", {kDown, kDown, kEnter, kEsc}, 1, 1, 4},
        {"Up stops at the players", {kUp, kEnter, kEsc}, 2, 1, 3},
        {"other keys do nothing", {{'x'}, kEsc}, 1, 1, 3},
        // Esc closed the screen before, yet it opens normally again.
        {"opens again after an Esc", {kEsc, {'o'}, kEnter, kEsc}, 2, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset({12, 0, 0, 0});
        headless::KeyAtMs(kOpenMs, 'o');
        const double closedBy = TypeKeys(kFirstKeyMs, c.keys) - 150;
        // On the menu again, q quits; on the options screen it does nothing.
        headless::KeyAtMs(closedBy + 300, 'q');
        MenuWatch watch;
        ASSERT_FALSE(watch.Run());
        EXPECT_EQ(gs.lastPaddle, c.lastPaddle);
        EXPECT_EQ(gs.targetScoreTens, c.targetScoreTens);
        EXPECT_EQ(gs.serveSpeed, c.serveSpeed);
        EXPECT_EQ(gs.cursor, 0);
        const auto options = watch.Frames(Screen::kOptions);
        ASSERT_FALSE(options.empty());
        // The key is taken on the pass after it came, whose frame is the last.
        EXPECT_LT(options.back().micros, static_cast<uint64_t>((closedBy + 30) * 1000));
        // The menu picture is whole again under the panel.
        EXPECT_TRUE(watch.Frames(Screen::kOther).empty());
        EXPECT_EQ(watch.shown().back().screen, Screen::kMenu);
        EXPECT_EQ(watch.shown().back().item, 0);
    }
}
