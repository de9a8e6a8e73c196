// Runs a piece of the host in a child process of its own, so that the
// host's one-time start-up (terminal, clock origin) happens afresh and no
// test leaves its state to the next. Optionally the child gets a fresh
// pseudo-terminal as its controlling terminal and standard input.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace zelko_test {

struct ChildOutcome {
    int status = 0;
    std::string out, err;
    termios before{}, after{};  // the terminal's settings before and after
};

inline std::string ReadAll(int fd) {
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return s;
}

// `scenario` must end the process itself (exit, signal); coming back is
// reported as exit code 77.
inline ChildOutcome RunInChild(void (*scenario)(), bool onTerminal, const std::string& typedBefore = "") {
    ChildOutcome result;
    int master = -1, input = -1;
    if (onTerminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return result;
        }
        input = open(ptsname(master), O_RDWR | O_NOCTTY);
        tcgetattr(input, &result.before);
        if (!typedBefore.empty()) {
            EXPECT_EQ(write(master, typedBefore.data(), typedBefore.size()), ssize_t(typedBefore.size()));
        }
    } else {
        input = open("/dev/null", O_RDONLY);
    }
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (onTerminal) {
            setsid();
            ioctl(input, TIOCSCTTY, 0);
        }
        dup2(input, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {master, input, out[0], out[1], err[0], err[1]})
            if (fd >= 0) close(fd);
        scenario();
        _exit(77);
    }
    close(out[1]);
    close(err[1]);
    result.out = ReadAll(out[0]);
    result.err = ReadAll(err[0]);
    waitpid(pid, &result.status, 0);
    if (onTerminal) tcgetattr(input, &result.after);
    close(input);
    if (master >= 0) close(master);
    return result;
}

}  // namespace zelko_test
