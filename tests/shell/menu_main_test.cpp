// The main menu through the real program: its keys, the drain after the
// fade-in, where the cursor stands after the other screens, and the cursor
// animation at one pass per retrace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/menu_watch.h"

using namespace zelko_test;

namespace {

using MainMenuTest = MenuTest;

constexpr Key kLeft{0, kScanLeft};

// Frames of the cursor pair, as the animation must run them: 0..7, each end
// shown twice, and back.
struct CursorModel {
    int frame = 0;
    int step = 1;
    void Advance() {
        frame += step;
        if (frame == -1 || frame == 8) {
            frame -= step;
            step = -step;
        }
    }
};

}  // namespace

TEST_F(MainMenuTest, KeysChooseAsTheMenuSays) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        bool plays;
        int cursor;  // where the cursor stood at the quit
    };
    const Case cases[] = {
        {"P plays", {{'P'}}, true, 0},
        {"p plays", {{'p'}}, true, 0},
        {"Enter on play", {kEnter}, true, 0},
        {"Space on play", {kSpace}, true, 0},
        {"P plays from the quit item", {kDown, kDown, kDown, {'p'}}, true, 3},
        {"Q quits", {{'Q'}}, false, 0},
        {"q quits", {{'q'}}, false, 0},
        {"Esc quits", {kEsc}, false, 0},
        {"q quits from the options item", {kDown, {'q'}}, false, 1},
        {"Enter on quit", {kDown, kDown, kDown, kEnter}, false, 3},
        {"Space on quit", {kDown, kDown, kDown, kSpace}, false, 3},
        // Down's scan code is 80, the code of "P": it must only move.
        {"Down only moves", {kDown, {'q'}}, false, 1},
        {"Down stops at quit", {kDown, kDown, kDown, kDown, kDown, {'q'}}, false, 3},
        {"Up stops at play", {kUp, kEnter}, true, 0},
        {"Up goes back", {kDown, kDown, kUp, {'q'}}, false, 1},
        {"other keys do nothing", {{'x'}, kLeft, {'1'}, kEnter}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset({12, 0, 0, 0});
        TypeKeys(kMenuReadyMs, c.keys);
        MenuWatch watch;
        const bool played = watch.Run();
        EXPECT_EQ(played, c.plays);
        if (!played) {
            EXPECT_EQ(watch.exitCode(), 0);
            EXPECT_EQ(gs.cursorFrame, kMenuQuit);
            EXPECT_EQ(gs.cursor, c.cursor);
        }
        // The last menu frame shows the cursor where the choice was made,
        // and no other screen came up on the way.
        const auto menu = watch.Frames(Screen::kMenu);
        ASSERT_FALSE(menu.empty());
        EXPECT_EQ(menu.back().item, c.cursor);
        EXPECT_TRUE(watch.Frames(Screen::kOptions).empty());
        EXPECT_TRUE(watch.Frames(Screen::kCredits).empty());
        EXPECT_TRUE(watch.Frames(Screen::kOther).empty());
    }
}

TEST_F(MainMenuTest, KeysTypedDuringTheFadeInAreThrownAway) {
    // Each of these would act if it reached the loop; Esc comes last, so it
    // is the last byte drained.
    TypeKeys(1500, {kDown, {'p'}, {'o'}, {'c'}, kEsc}, 1000);
    headless::KeyAtMs(kMenuReadyMs, 'q');
    MenuWatch watch;
    ASSERT_FALSE(watch.Run());
    EXPECT_EQ(gs.cursor, 0);
    EXPECT_EQ(gs.lastKey, kKeyEsc);
    const auto menu = watch.Frames(Screen::kMenu);
    ASSERT_GT(menu.size(), 2u);
    for (size_t k = 1; k < menu.size(); ++k) EXPECT_EQ(menu[k].item, 0) << "frame " << k;
    EXPECT_TRUE(watch.Frames(Screen::kOptions).empty());
    EXPECT_TRUE(watch.Frames(Screen::kCredits).empty());
}

TEST_F(MainMenuTest, CursorAfterTheOptionsIsOnPlayAfterTheCreditsWhereItWas) {
    struct Case {
        const char* what;
        std::vector<Key> open;
        Key close;
        Screen screen;
        int cursorAfter;
    };
    const Case cases[] = {
        {"o from the credits item", {kDown, kDown, {'o'}}, kEsc, Screen::kOptions, 0},
        {"O from the quit item", {kDown, kDown, kDown, {'O'}}, kEsc, Screen::kOptions, 0},
        {"Enter on options", {kDown, kEnter}, kEsc, Screen::kOptions, 0},
        {"Space on options", {kDown, kSpace}, kEsc, Screen::kOptions, 0},
        {"c from play", {{'c'}}, {'x'}, Screen::kCredits, 0},
        {"C from the quit item", {kDown, kDown, kDown, {'C'}}, {'x'}, Screen::kCredits, 3},
        {"Enter on credits", {kDown, kDown, kEnter}, {'x'}, Screen::kCredits, 2},
        {"Space on credits", {kDown, kDown, kSpace}, {'x'}, Screen::kCredits, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset({12, 0, 0, 0});
        double t = TypeKeys(kMenuReadyMs, c.open);
        // The credits take four fades of 6.4 s; the options none.
        const bool credits = c.screen == Screen::kCredits;
        t += credits ? 14000 : 500;
        headless::KeyAtMs(t, c.close.ascii, c.close.scan);
        headless::KeyAtMs(t + (credits ? 14000 : 500), 'q');
        MenuWatch watch;
        ASSERT_FALSE(watch.Run());
        EXPECT_EQ(gs.cursor, c.cursorAfter);
        EXPECT_FALSE(watch.Frames(c.screen).empty());
        EXPECT_TRUE(watch.Frames(Screen::kOther).empty());
        // Menu frames after the other screen show the cursor on that item.
        const auto& shown = watch.shown();
        size_t k = shown.size();
        while (k > 0 && shown[k - 1].screen == Screen::kMenu && shown[k - 1].item >= 0) --k;
        ASSERT_LT(k, shown.size());
        ASSERT_GT(k, 0u);
        if (credits) {
            // The menu picture presented black on the way back, without cursor.
            EXPECT_EQ(shown[k - 1].screen, Screen::kMenu);
            EXPECT_EQ(shown[k - 1].item, -1);
        } else {
            EXPECT_EQ(shown[k - 1].screen, Screen::kOptions);
        }
        for (size_t n = k; n < shown.size(); ++n) EXPECT_EQ(shown[n].item, c.cursorAfter) << "frame " << n;
    }
}

TEST_F(MainMenuTest, CursorPairRunsItsFramesOnePassPerRetrace) {
    // Through the menu, the options screen and back, with moves on both.
    TypeKeys(kMenuReadyMs, {kDown, {'o'}, kDown, kDown, kUp, kEsc, kDown, kDown, {'q'}}, 400);
    MenuWatch watch;
    ASSERT_FALSE(watch.Run());

    CursorModel model;
    Screen previous = Screen::kMenu;
    int cursorFrames = 0;
    int optionsFrames = 0;
    uint64_t lastMicros = 0;
    for (const Shown& s : watch.shown()) {
        if (s.item < 0) continue;
        ++cursorFrames;
        if (s.screen == Screen::kOptions) ++optionsFrames;
        // The options screen starts its own run at frame 0; the menu carries
        // on from wherever the options screen left it.
        if (s.screen == Screen::kOptions && previous != Screen::kOptions) model = CursorModel{};
        EXPECT_EQ(s.left, model.frame) << "frame at " << s.micros << " us";
        EXPECT_EQ(s.left + s.right, 7) << "frame at " << s.micros << " us";
        if (lastMicros > 0) {
            // 70.086 retraces a second.
            EXPECT_GE(s.micros - lastMicros, 14268u);
            EXPECT_LE(s.micros - lastMicros, 14269u);
        }
        lastMicros = s.micros;
        model.Advance();
        previous = s.screen;
    }
    // Enough passes on both screens to run the frames to both ends.
    EXPECT_GT(optionsFrames, 40);
    EXPECT_GT(cursorFrames - optionsFrames, 40);
}
