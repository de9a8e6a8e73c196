// The program's farewell, the last line of every way out. It lives with the
// match because Esc in a rally leaves from here, below the menus.
#pragma once

inline constexpr int kFarewellCount = 7;
extern const char* const kFarewells[kFarewellCount];

// Writes one of the farewell lines and ends the program, exit code 0.
[[noreturn]] void Farewell();
// Esc during a rally: no fade, buffers released, text mode, farewell.
[[noreturn]] void QuitFromRally();
