// An X server of the test's own (Xvfb on a free display, found through
// -displayfd), set as DISPLAY for as long as it lives, and a connection to
// it for looking at windows and sending them what a window manager would.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zelko_test {

class OwnXServer {
public:
    OwnXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        pollfd wait{fds[0], POLLIN, 0};
        while (poll(&wait, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        display_ = XOpenDisplay(nullptr);
    }
    ~OwnXServer() {
        if (display_) XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    Display* display() const { return display_; }
    pid_t pid() const { return pid_; }

    // The window with this title, searched from the root down.
    std::optional<Window> FindWindow(const char* title, Window from = 0) const {
        if (!from) from = DefaultRootWindow(display_);
        char* name = nullptr;
        if (XFetchName(display_, from, &name) && name) {
            const bool found = std::string(name) == title;
            XFree(name);
            if (found) return from;
        }
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        std::optional<Window> result;
        if (XQueryTree(display_, from, &root, &parent, &children, &count)) {
            for (unsigned k = 0; k < count && !result; ++k) result = FindWindow(title, children[k]);
            if (children) XFree(children);
        }
        return result;
    }

    // The colour of one pixel of the window's picture, as 0xRRGGBB.
    std::optional<unsigned long> Pixel(Window window, int x, int y) const {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // Asks the window to close, as a window manager does.
    void RequestClose(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    pid_t pid_ = -1;
    Display* display_ = nullptr;
};

}  // namespace zelko_test
