// Standard input, output and error as the game needs them, set before
// anything else runs. Started with one of them closed (`zelko >&-`), the
// next file opened would take its number, and the farewell or a run-time
// error report would be written into that file or the display connection:
// each closed one is opened on /dev/null instead. A console that goes away
// (`zelko | head -c 11`) makes writes to it fail rather than end the game, so
// that the farewell still restores the terminal and exits as usual.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

__attribute__((constructor(101))) void PrepareStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, since those below are open by now.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace
