// The picture shared with the X server is a ring of pieces, used again and
// again. Whatever the server copies must be the piece as it was drawn: after
// many laps of the ring, and when the server falls behind and the ring comes
// round to pieces it has not copied yet.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// After the test framework: the X headers define names it uses.
#include <SDL.h>
#include <SDL_syswm.h>

#include "own_x_server.h"
#include "platform/sdl/picture/shared_picture.h"

namespace {

using platform::sdl::SharedPicture;
using namespace std::chrono_literals;

constexpr int kWidth = 200, kHeight = 150;

class SharedPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server_.display(), nullptr) << "no Xvfb";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("shared", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
        xid_ = info.info.x11.window;
        picture_ = SharedPicture::Create(window_, kWidth, kHeight);
        ASSERT_NE(picture_, nullptr) << "the server does not share memory";
        expected_.assign(kWidth * kHeight, 0);
    }
    void TearDown() override {
        picture_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Draws one rectangle in one colour (0xRRGGBB), as the window would.
    bool Fill(const SDL_Rect& rect, uint32_t rgb) {
        uint8_t* piece = picture_->Place(rect);
        if (!piece) return false;
        const auto& layout = picture_->Layout();
        const uint32_t pixel = (rgb >> 16 & 0xFF) << layout.redShift | (rgb >> 8 & 0xFF) << layout.greenShift |
                               (rgb & 0xFF) << layout.blueShift | layout.alphaMask;
        std::fill_n(reinterpret_cast<uint32_t*>(piece), rect.w * rect.h, pixel);
        for (int y = rect.y; y < rect.y + rect.h; ++y)
            std::fill_n(expected_.begin() + y * kWidth + rect.x, rect.w, rgb);
        return true;
    }

    // Waits up to two seconds for the window to show what was drawn, looked
    // at every 10 pixels; the first pixel that differs otherwise.
    ::testing::AssertionResult ShowsWhatWasDrawn() {
        std::string wrong;
        for (auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;) {
            wrong.clear();
            for (int y = 5; y < kHeight && wrong.empty(); y += 10)
                for (int x = 5; x < kWidth && wrong.empty(); x += 10) {
                    const auto seen = server_.Pixel(xid_, x, y);
                    const uint32_t want = expected_[y * kWidth + x];
                    if (!seen || *seen != want) {
                        char text[96];
                        std::snprintf(text, sizeof text, "at %d,%d: %06lx, drawn %06x", x, y, seen ? *seen : 0ul, want);
                        wrong = text;
                    }
                }
            if (wrong.empty()) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(20ms);
        }
        return ::testing::AssertionFailure() << wrong;
    }

    zelko_test::OwnXServer server_;
    SDL_Window* window_ = nullptr;
    unsigned long xid_ = 0;
    std::unique_ptr<SharedPicture> picture_;
    std::vector<uint32_t> expected_;
};

constexpr SDL_Rect kWhole{0, 0, kWidth, kHeight};
constexpr SDL_Rect kLeft{0, 0, kWidth / 2, kHeight}, kRight{kWidth / 2, 0, kWidth / 2, kHeight};

TEST_F(SharedPictureTest, EveryPieceArrivesAsDrawnOverManyLapsOfTheRing) {
    ASSERT_TRUE(Fill(kWhole, 0x102030));
    ASSERT_TRUE(picture_->Send());
    // Pieces of changing sizes and places, several a frame (together no
    // larger than the window), so that they land all over the ring and it
    // goes round many times.
    for (int frame = 0; frame < 120; ++frame) {
        for (int k = 0; k < 3; ++k) {
            const int w = 7 + (frame * 13 + k * 29) % 90, h = 5 + (frame * 7 + k * 31) % 95;
            const SDL_Rect rect{(frame * 17 + k * 41) % (kWidth - w + 1), (frame * 11 + k * 23) % (kHeight - h + 1), w,
                                h};
            ASSERT_TRUE(Fill(rect, 0x010203u * static_cast<uint32_t>(frame + 1) + 0x400000u * k));
        }
        ASSERT_TRUE(picture_->Send());
    }
    EXPECT_TRUE(ShowsWhatWasDrawn());
}

TEST_F(SharedPictureTest, AStalledServerIsWaitedForBeforeItsPiecesAreDrawnOver) {
    ASSERT_TRUE(Fill(kWhole, 0x000000));
    ASSERT_TRUE(picture_->Send());
    ASSERT_TRUE(ShowsWhatWasDrawn());
    // The server stops before it copies the left half; the right half is
    // then drawn again and again, round the ring and over the left half's
    // piece, until the server goes on.
    ASSERT_EQ(kill(server_.pid(), SIGSTOP), 0);
    std::thread resume([pid = server_.pid()] {
        std::this_thread::sleep_for(500ms);
        kill(pid, SIGCONT);
    });
    const auto start = std::chrono::steady_clock::now();
    bool drawn = Fill(kLeft, 0xFF0000) && picture_->Send();
    for (int frame = 0; drawn && frame < 12; ++frame)
        drawn = Fill(kRight, 0x000100u * static_cast<uint32_t>(frame + 1)) && picture_->Send();
    const auto waited = std::chrono::steady_clock::now() - start;
    resume.join();
    ASSERT_TRUE(drawn);
    EXPECT_GE(waited, 400ms) << "the ring came round without waiting for the server";
    EXPECT_TRUE(ShowsWhatWasDrawn());
}

}  // namespace
