// An X server of the test's own (support/xvfb.h), set as DISPLAY for as
// long as it lives, and a connection to it for looking at windows and
// sending them what a window manager would.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/xvfb.h"

namespace zelko_test {

class OwnXServer {
public:
    OwnXServer() {
        if (server_.DisplayName().empty()) return;
        setenv("DISPLAY", server_.DisplayName().c_str(), 1);
        display_ = XOpenDisplay(nullptr);
    }
    ~OwnXServer() {
        if (display_) XCloseDisplay(display_);
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    Display* display() const { return display_; }
    pid_t pid() const { return server_.Pid(); }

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
    Xvfb server_;  // stopped after the connection is closed
    Display* display_ = nullptr;
};

}  // namespace zelko_test
