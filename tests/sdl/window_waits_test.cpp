// The window host's waits in a real X server: a wait sleeps until its end,
// yet what the game does before it (a colour-table write) shows at once,
// and what the window is asked (a close request) is handled at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "own_x_server.h"
#include "platform/platform.h"

// Under LeakSanitizer, the system's D-Bus library keeps one buffer to the
// end; that is not the host's leak and must not change a child's exit code.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// A line to the test, at once.
void Tell(const char* what, int64_t ns = 0) {
    std::printf("%s %" PRId64 "\n", what, ns);
    std::fflush(stdout);
}

// A host scenario in a process of its own, whose lines the test reads as
// they come.
class HostChild {
public:
    explicit HostChild(void (*scenario)()) {
        int out[2];
        if (pipe(out) != 0) return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            scenario();
            _exit(77);
        }
        close(out[1]);
        fd_ = out[0];
    }
    ~HostChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    HostChild(const HostChild&) = delete;
    HostChild& operator=(const HostChild&) = delete;

    // The number that follows `word` on the next line that starts with it,
    // or -1 if none comes within the time.
    int64_t Await(const std::string& word, std::chrono::milliseconds within) {
        const int64_t end = NowNs() + within.count() * 1'000'000;
        for (;;) {
            for (auto nl = buffer_.find('\n'); nl != std::string::npos; nl = buffer_.find('\n')) {
                std::istringstream line(buffer_.substr(0, nl));
                buffer_.erase(0, nl + 1);
                std::string name;
                int64_t value = -1;
                line >> name >> value;
                if (name == word) return value;
            }
            const int64_t left = end - NowNs();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) return -1;
            char chunk[256];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return -1;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The exit code, or -1 if the child did not end by itself in time.
    int ExitCode(std::chrono::milliseconds within) {
        for (auto end = SteadyClock::now() + within; SteadyClock::now() < end; std::this_thread::sleep_for(5ms)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

// The picture all in colour 1, which is black until the test's step lights it.
void ShowColourOneInBlack() {
    platform::SetGraphicsMode();
    platform::DacSetWriteIndex(1);
    for (int k = 0; k < 3; ++k) platform::DacWrite(0);
    std::vector<uint8_t> frame(platform::kScreenBytes, 1);
    platform::WriteVideoMemory(frame.data());
}

constexpr int kCentreX = 640, kCentreY = 480;  // of the first 1280 x 960 window

TEST(WindowWaits, AColourTableChangeShowsDuringTheWaitThatFollowsIt) {
    zelko_test::OwnXServer x;
    ASSERT_NE(x.display(), nullptr) << "no Xvfb";
    HostChild child([] {
        ShowColourOneInBlack();
        platform::Delay(300);
        Tell("ready");
        platform::Delay(500);
        // One step of a fade: the whole colour table written, and no new
        // frame, then the step's wait, long this time.
        platform::DacSetWriteIndex(0);
        for (int colour = 0; colour < 256; ++colour)
            for (int k = 0; k < 3; ++k) platform::DacWrite(colour == 1 ? 63 : 0);
        Tell("lit", NowNs());
        platform::Delay(3000);
        platform::Exit(0);
    });
    ASSERT_GE(child.Await("ready", 20s), 0) << "the window did not come up";
    auto window = x.FindWindow("ZELKO");
    ASSERT_TRUE(window);
    EXPECT_EQ(x.Pixel(*window, kCentreX, kCentreY), 0x000000ul) << "colour 1 is not black to begin with";

    const int64_t lit = child.Await("lit", 5s);
    ASSERT_GE(lit, 0);
    int64_t seen = -1;
    for (int64_t giveUp = lit + 2'000'000'000; seen < 0 && NowNs() < giveUp; std::this_thread::sleep_for(1ms))
        if (x.Pixel(*window, kCentreX, kCentreY) == 0xFFFFFFul) seen = NowNs();
    ASSERT_GE(seen, 0) << "the new colour did not show during the 3 s wait";
    // Well before the wait ends: it showed as the wait began.
    EXPECT_LT((seen - lit) / 1e6, 200.0) << "the new colour showed only " << (seen - lit) / 1e6 << " ms later";
    EXPECT_EQ(child.ExitCode(10s), 0);
}

TEST(WindowWaits, ACloseRequestDuringALongDelayIsHandledAtOnce) {
    zelko_test::OwnXServer x;
    ASSERT_NE(x.display(), nullptr) << "no Xvfb";
    // A machine busy with other work may now and then answer late; a wait
    // that does not wake for the request is seconds late every time.
    double fastest = 1e9;
    for (int attempt = 0; attempt < 3 && fastest >= 20; ++attempt) {
        HostChild child([] {
            platform::SetQuitHandler([] { Tell("quit", NowNs()); });
            ShowColourOneInBlack();
            platform::Delay(300);
            Tell("waiting");
            platform::Delay(5000);
            Tell("delay-over");
            std::exit(3);
        });
        ASSERT_GE(child.Await("waiting", 20s), 0) << "the window did not come up";
        auto window = x.FindWindow("ZELKO");
        ASSERT_TRUE(window);
        // Deep into the delay.
        std::this_thread::sleep_for(300ms);
        const int64_t asked = NowNs();
        x.RequestClose(*window);
        const int64_t quit = child.Await("quit", 10s);
        ASSERT_GE(quit, 0) << "the close request was not handled";
        EXPECT_EQ(child.ExitCode(5s), 0) << "closing the window ends the program with exit code 0";
        fastest = std::min(fastest, (quit - asked) / 1e6);
        // The next attempt's window must not be taken for this one.
        for (int k = 0; k < 100 && x.FindWindow("ZELKO"); ++k) std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(fastest, 20.0) << "the close request was handled " << fastest << " ms after it was sent";
}

}  // namespace
