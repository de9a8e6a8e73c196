// The credits screen through the real program: four fades through black,
// the key that closes it, and nothing of that key reaching the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/menu_watch.h"

using namespace zelko_test;

namespace {

using CreditsTest = MenuTest;

constexpr uint64_t kFadeMicros = 6400000;  // 64 levels, 100 ms each

}  // namespace

TEST_F(CreditsTest, ShownAndLeftThroughBlack) {
    headless::KeyAtMs(kMenuReadyMs, 'c');
    // Typed while the credits fade in: waiting already when the fade ends.
    headless::KeyAtMs(kMenuReadyMs + 8000, 'x');
    headless::KeyAtMs(kMenuReadyMs + 30000, 'q');
    MenuWatch watch;
    ASSERT_FALSE(watch.Run());

    const auto& shown = watch.shown();
    const auto credits =
        std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.screen == Screen::kCredits; });
    ASSERT_NE(credits, shown.end());
    ASSERT_GE(credits - shown.begin(), 2);
    ASSERT_GE(shown.end() - credits, 3);
    const Shown& before = *(credits - 1);
    const Shown& back = *(credits + 1);
    const Shown& next = *(credits + 2);
    EXPECT_EQ(watch.Frames(Screen::kCredits).size(), 1u);

    // Menu faded out, credits presented black.
    EXPECT_TRUE(credits->dacBlack);
    EXPECT_GE(credits->micros - before.micros, kFadeMicros);
    // The closing key is read once the credits are fully faded in.
    const auto& reads = watch.keyReads();
    const auto closing = std::find_if(reads.begin(), reads.end(), [](const KeyRead& k) { return k.byte == 'x'; });
    ASSERT_NE(closing, reads.end());
    EXPECT_TRUE(closing->menuPaletteLit);
    EXPECT_GE(closing->micros - credits->micros, kFadeMicros);
    EXPECT_LT(closing->micros - credits->micros, kFadeMicros + 50000);
    // Credits faded out, the menu picture presented black without cursor,
    // then faded in before the menu's next pass.
    EXPECT_EQ(back.screen, Screen::kMenu);
    EXPECT_EQ(back.item, -1);
    EXPECT_TRUE(back.dacBlack);
    EXPECT_GE(back.micros - closing->micros, kFadeMicros);
    EXPECT_EQ(next.screen, Screen::kMenu);
    EXPECT_EQ(next.item, 0);
    EXPECT_FALSE(next.dacBlack);
    EXPECT_GE(next.micros - back.micros, kFadeMicros);
}

TEST_F(CreditsTest, TheClosingKeyHasNoOtherEffect) {
    struct Case {
        const char* what;
        std::vector<Key> open;
        std::vector<Key> close;  // typed together
        int cursor;
    };
    const Case cases[] = {
        // The Down arrow's scan code is 80, "P" to the menu.
        {"Down", {{'c'}}, {kDown}, 0},
        {"Up, opened on its item", {kDown, kDown, kEnter}, {kUp}, 2},
        {"Esc", {{'C'}}, {kEsc}, 0},
        {"P", {kDown, {'c'}}, {{'P'}}, 1},
        // A second key typed with the closing one is lost with it.
        {"x with p", {kDown, kDown, kDown, {'c'}}, {{'x'}, {'p'}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset({12, 0, 0, 0});
        const double t = TypeKeys(kMenuReadyMs, c.open);
        TypeKeys(t + 14000, c.close, 0);
        headless::KeyAtMs(t + 30000, 'q');
        MenuWatch watch;
        ASSERT_FALSE(watch.Run());
        EXPECT_EQ(gs.cursor, c.cursor);
        EXPECT_EQ(watch.Frames(Screen::kCredits).size(), 1u);
        // The menu ran on after the credits until the q.
        const auto& shown = watch.shown();
        const auto credits =
            std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.screen == Screen::kCredits; });
        ASSERT_GT(shown.end() - credits, 10);
        for (auto s = credits + 2; s != shown.end(); ++s) {
            EXPECT_EQ(s->screen, Screen::kMenu);
            EXPECT_EQ(s->item, c.cursor);
        }
        EXPECT_GE(shown.back().micros, static_cast<uint64_t>((t + 30000) * 1000));
    }
}

TEST_F(CreditsTest, EnterDuringTheReturnOpensThemAgain) {
    // Keys typed while the menu comes back stay for the menu's loop.
    const double t = TypeKeys(kMenuReadyMs, {kDown, kDown, kEnter});
    headless::KeyAtMs(t + 14000, 'x');
    headless::KeyAtMs(t + 18000, kKeyEnter);
    headless::KeyAtMs(t + 45000, 'x');
    headless::KeyAtMs(t + 70000, 'q');
    MenuWatch watch;
    ASSERT_FALSE(watch.Run());
    EXPECT_EQ(watch.Frames(Screen::kCredits).size(), 2u);
    EXPECT_EQ(gs.cursor, 2);
}
