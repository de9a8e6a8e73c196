// What the window host asks of the X server itself, below SDL: the errors of
// a window that something else destroyed, a connection that died under the
// game, and whether a window manager is there to make the window full screen.
#pragma once

#include <SDL.h>

namespace platform::sdl::x11 {

// The exit code when the connection to the X server is lost while the game
// runs (the server ended, the user logged out).
inline constexpr int kDisplayLostExitCode = 74;

// Installed before SDL's video starts. A lost connection ends the program at
// once: the terminal restored, one reason line, kDisplayLostExitCode, and no
// SDL or X teardown, which would wait for ever on the dead connection. Errors
// about a watched window that no longer exists are noted, not fatal; any
// other X error is handled as before.
void InstallErrorHandlers();
// Runs `lastWords` when the connection is lost, after the terminal is
// restored and the reason line written, before the program ends: the host
// writes a recording there.
void SetLastWords(void (*lastWords)());

// The game's window: its errors once it is gone are expected.
void Watch(SDL_Window* window);
// True when the watched window no longer exists on the X server (destroyed
// from outside); asks the server (one round trip) unless an error said so.
// False when the window is not an X window.
bool WindowGone(SDL_Window* window);

// True when a window manager runs that makes a window full screen on
// request (and when the window is not an X window: SDL knows best there).
bool WindowManagerDoesFullscreen(SDL_Window* window);

}  // namespace platform::sdl::x11
