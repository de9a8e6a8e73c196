/*
 * Keeps the state of one watched X window in file-level variables and reads window manager
 * properties from the root window. Xlib reports errors through process-wide callbacks with no user
 * pointer, so handlers and queries meet in those variables. InstallErrorHandlers puts the
 * callbacks in place, Watch picks the window, and WindowGone then reads what OnError noted. The
 * full screen query swaps in a handler of its own for a moment and puts the former one back.
 */
#include "platform/sdl/picture/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/sdl/input/terminal.h"

namespace platform::sdl::x11 {

namespace {

XErrorHandler gPreviousHandler = nullptr;
::Window gWatched = 0;
bool gWatchedGone = false;
bool gTrapped = false;
void (*gLastWords)() = nullptr;

// Takes only BadWindow and BadDrawable errors that name the watched window; the rest go to the
// handler that was there before. With nothing watched, gWatched is 0 and every error is passed on.
int OnError(Display* display, XErrorEvent* error) {
    if (gWatched != 0 && error->resourceid == gWatched &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        gWatchedGone = true;
        return 0;
    }
    return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

// Xlib's own handler calls exit(), whose clean-up then waits on the dead
// connection for ever; this one never returns and tears nothing down.
int OnConnectionLost(Display* display) {
    terminal::Restore();
    char line[256];
    const char* name = display ? DisplayString(display) : nullptr;
    int n =
        std::snprintf(line, sizeof line, "zelko: lost the connection to the display %s\n", name && *name ? name : "");
    if (n > 0) {
        // snprintf returns the length the full line would have had, so a long display name can
        // push n past the buffer: 300 becomes 255, the characters that are really there.
        const size_t length = std::min(static_cast<size_t>(n), sizeof line - 1);
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, length);
    }
    if (gLastWords) gLastWords();
    _exit(kDisplayLostExitCode);
}

int Trap(Display*, XErrorEvent*) {
    gTrapped = true;
    return 0;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL reads the version to know which layout of the struct the caller was built with, so it
    // must be filled in before the call.
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// The one window a property of type WINDOW names, or 0.
::Window WindowProperty(Display* display, ::Window of, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window result = 0;
    // Format 32 items arrive as C longs, even where a long has 64 bits, which is why the data can
    // be read as a ::Window.
    if (XGetWindowProperty(display, of, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        result = *reinterpret_cast<::Window*>(data);
    if (data) XFree(data);
    return result;
}

bool ListHasAtom(Display* display, ::Window of, Atom property, Atom wanted) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, of, property, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
    }
    if (data) XFree(data);
    return found;
}

}  // namespace

void SetLastWords(void (*lastWords)()) { gLastWords = lastWords; }

void InstallErrorHandlers() {
    XErrorHandler previous = XSetErrorHandler(OnError);
    // On a second call the previous handler may be OnError itself; storing that would make it call
    // itself without end.
    if (previous != OnError) gPreviousHandler = previous;
    XSetIOErrorHandler(OnConnectionLost);
}

void Watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    gWatched = X11Info(window, info) ? info.info.x11.window : 0;
    gWatchedGone = false;
}

bool WindowGone(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info) || info.info.x11.window != gWatched) return false;
    if (!gWatchedGone) {
        XWindowAttributes attributes;
        // The call waits for the server's reply, so OnError has already run when the flag is read
        // below.
        XGetWindowAttributes(info.info.x11.display, gWatched, &attributes);  // an error says it is gone
    }
    return gWatchedGone;
}

bool WindowManagerDoesFullscreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return true;
    Display* display = info.info.x11.display;
    const ::Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);

    // A window manager that ended may leave its properties behind; the
    // window it named is then gone, which only an error tells.
    XSync(display, False);
    // Errors of earlier requests were delivered by the sync above, so the flag now speaks only for
    // the queries below.
    gTrapped = false;
    XErrorHandler ours = XSetErrorHandler(Trap);
    const ::Window manager = WindowProperty(display, root, check);
    // A living manager's window names itself in the same property.
    const bool alive = manager != 0 && WindowProperty(display, manager, check) == manager;
    XSync(display, False);
    XSetErrorHandler(ours);
    return alive && !gTrapped && ListHasAtom(display, root, supported, fullscreen);
}

}  // namespace platform::sdl::x11
