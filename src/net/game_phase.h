// Where the game is, as far as a network session must know: machines join
// only while the game is in its start-up wait or its menus. Read from the
// game's state record, never written: the main menu leaves its result in
// the cursor's frame, which stays "play" until the next menu begins.
#pragma once

#include "state/game_state.h"

namespace net {

inline bool GameInMenus() { return gs.cursorFrame < kMenuPlay; }

}  // namespace net
