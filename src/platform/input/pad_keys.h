// What one pad's player presses, as the keystrokes of their bat's keys,
// whichever host reads the pad: the host names its pad's buttons and axes as
// the ones below, and these rules do the rest.
//
// The game reads nothing but the keyboard buffer, and its bats answer to a
// key by starting or stopping (a toggle). A pad holds a direction instead, so
// a push puts the bat's key for that direction in, letting go puts the same
// key in again (the bat stops), and turning straight round puts in the other
// direction's key only (the game turns a moving bat round on it).
//
// The host cannot tell a menu from a rally, so every push also means what the
// menus need wherever that is harmless: up and down are the Up and Down
// arrows as well, which a rally ignores. The one exception is the left bat's
// down key P, which the main menu reads as Play: that push is P alone. What
// the host does see is how the game reads a key: a read that was not
// announced by a key test is a wait for any key (after a round, at the match
// end, on the credits). There, any button is a key and directions put nothing
// in, and the new round's bats start standing, so what a pad held before the
// wait is forgotten.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

// The bats in the order pads take them: P1 top, P2 bottom, P3 left, P4 right
// (the game's own order of the bats).
enum class Bat : uint8_t { Top, Bottom, Left, Right };
inline constexpr int kBats = 4;

// The buttons of a pad that the rules tell apart: the d-pad, the four face
// buttons by their place (A bottom, B right, X left, Y top), Back and Start.
// Any other button is Other.
enum class PadButton : uint8_t { DpadUp, DpadDown, DpadLeft, DpadRight, A, B, X, Y, Back, Start, Other };
// The left stick's axes, from -32768 (left, up) to 32767 (right, down); any
// other axis (the right stick, the triggers) is Other.
enum class PadAxis : uint8_t { LeftX, LeftY, Other };

// "P2, the bottom bat"
const char* BatLabel(Bat bat);

// The keystrokes one pad event puts in the buffer, in order.
struct PadStrokes {
    std::array<Keystroke, 2> keys{};
    int count = 0;
    void Add(Keystroke k) { keys[count++] = k; }
};

// One stick axis read as a direction (-1, 0, +1), with a dead zone and
// hysteresis: a push counts from half-way out, and lasts until the stick is
// back inside a quarter, so a stick resting near the edge of the dead zone
// never flickers between pushed and let go.
class StickDirection {
public:
    static constexpr int kPushAt = 16384;
    static constexpr int kLetGoBelow = 8192;
    void Feed(int16_t value);
    int Direction() const { return direction_; }

private:
    int direction_ = 0;
};

class PadKeys {
public:
    explicit PadKeys(Bat bat) : bat_(bat) {}

    // `anyKeyWait`: the game is waiting for any key.
    PadStrokes Button(PadButton button, bool down, bool anyKeyWait);
    PadStrokes Axis(PadAxis axis, int16_t value, bool anyKeyWait);
    // A wait for any key began: the bat is the game's again (a new round
    // stops it), so nothing held until now is let go with a key.
    void ForgetBatMove() { batMove_ = 0; }
    // The pad went away: whatever it held is let go.
    PadStrokes LetGo();

private:
    // One line of travel, horizontal or vertical: the d-pad's two buttons
    // and the stick's axis; the d-pad wins while it is pressed.
    struct Line {
        bool minus = false, plus = false;
        StickDirection stick;
        int held = 0;
        int Now() const { return minus != plus ? (plus ? 1 : -1) : stick.Direction(); }
    };
    PadStrokes Moved(int line, bool anyKeyWait);
    int BatLine() const;

    Bat bat_;
    std::array<Line, 2> lines_{};  // 0 horizontal, 1 vertical
    int batMove_ = 0;              // the direction this pad set its bat moving in
};

}  // namespace platform
