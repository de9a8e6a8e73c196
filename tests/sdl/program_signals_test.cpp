// The real program in a pseudo-terminal, during the start-up wait (the one
// time the game keeps the terminal in its own mode): a console that went
// away is not fatal, and a signal from another program ends the game with
// the terminal's settings as they were before it started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "child.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    termios before{}, after{};
};

bool WaitFor(pid_t pid, int& status, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Runs the game with a fresh terminal as its controlling terminal and
// standard input, Esc typed there if asked before it starts. With
// `consoleClosed` its standard output is a pipe nobody reads any more;
// otherwise, once the banner is there, `signal` (if any) is sent to it.
Outcome RunGame(bool typeEsc, bool consoleClosed, int signal) {
    Outcome result;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    tcgetattr(terminal, &result.before);
    if (typeEsc) {
        EXPECT_EQ(write(master, "\x1b", 1), 1);
    }
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    if (consoleClosed) close(out[0]);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        // No display: should the start-up wait be over first, the game ends.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(ZELKO_PROGRAM, ZELKO_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (!consoleClosed) {
        // The banner comes once the terminal is in the game's mode.
        pollfd ready{out[0], POLLIN, 0};
        char banner[11];
        if (poll(&ready, 1, 10000) == 1 && read(out[0], banner, sizeof banner) > 0) {
            result.out.assign(banner, sizeof banner);
            if (signal) kill(pid, signal);
        }
    }
    if (!WaitFor(pid, result.status, std::chrono::seconds(20))) {
        ADD_FAILURE() << "the game did not end";
        kill(pid, SIGKILL);
        waitpid(pid, &result.status, 0);
    }
    if (!consoleClosed) result.out += zelko_test::ReadAll(out[0]);
    tcgetattr(terminal, &result.after);
    close(terminal);
    close(master);
    return result;
}

struct SignalCase {
    const char* name;
    bool typeEsc, consoleClosed;
    int signal;    // sent after the banner, or 0
    int exitCode;  // when it exits
    int endedBy;   // the signal that ends it, or 0
};

TEST(ProgramInATerminal, ConsoleGoneOrSignalLeavesTheTerminalAsItWas) {
    const SignalCase cases[] = {
        {"Esc with the console closed", true, true, 0, 0, 0},
        {"SIGUSR1", false, false, SIGUSR1, 0, SIGUSR1},
        {"SIGALRM", false, false, SIGALRM, 0, SIGALRM},
        {"SIGTERM", false, false, SIGTERM, 0, SIGTERM},
    };
    for (const auto& c : cases) {
        Outcome o = RunGame(c.typeEsc, c.consoleClosed, c.signal);
        if (c.endedBy) {
            EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == c.endedBy) << c.name << ": status " << o.status;
            EXPECT_EQ(o.out, "ZELKO 1.00\n") << c.name;
        } else {
            EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == c.exitCode)
                << c.name << ": status " << o.status;
        }
        EXPECT_EQ(o.after.c_lflag, o.before.c_lflag) << c.name;
        EXPECT_EQ(o.after.c_iflag, o.before.c_iflag) << c.name;
        EXPECT_EQ(o.after.c_cc[VMIN], o.before.c_cc[VMIN]) << c.name;
        EXPECT_EQ(o.after.c_cc[VTIME], o.before.c_cc[VTIME]) << c.name;
    }
}

}  // namespace
