/*
 * Turns a controller's buttons and stick into the keystrokes a keyboard player would send. The
 * D-pad and the left stick both feed the two lines, and Moved compares a line's direction with the
 * one it last held, so only a change produces keys. A bat's key goes out at the push and once more
 * at the release, for which batMove_ remembers the direction sent. During an any-key wait
 * directions are tracked but send nothing, while the other buttons stand in for Space.
 */
#include "platform/sdl/input/pad_keys.h"

#include "platform/sdl/input/keymap.h"

namespace platform::sdl {

namespace {

constexpr int kHorizontal = 0, kVertical = 1;

Keystroke Plain(char c) { return {static_cast<uint8_t>(c), ScanCodeOfAscii(static_cast<uint8_t>(c))}; }
// The character byte is zero, so the scan code alone tells such a key.
Keystroke Extended(uint8_t scan) { return {0, scan}; }

const Keystroke kEnter = Plain('\r');
const Keystroke kEsc = Plain('\x1b');
const Keystroke kSpace = Plain(' ');

// Each bat's keys for its two directions (left/up, right/down), as the
// keyboard sends them without Shift.
Keystroke BatKey(Bat bat, int direction) {
    switch (bat) {
        case Bat::Top: return Plain(direction < 0 ? '1' : '2');
        case Bat::Bottom: return Extended(direction < 0 ? kScanLeft : kScanRight);
        case Bat::Left: return Plain(direction < 0 ? '0' : 'p');
        case Bat::Right: return Plain(direction < 0 ? 'g' : 'v');
    }
    return {};
}

}  // namespace

const char* BatLabel(Bat bat) {
    switch (bat) {
        case Bat::Top: return "P1, the top bat";
        case Bat::Bottom: return "P2, the bottom bat";
        case Bat::Left: return "P3, the left bat";
        case Bat::Right: return "P4, the right bat";
    }
    return "";
}

// A push past kPushAt counts from any state: a stick flicked straight across goes from 1 to -1
// with no 0 between.
void StickDirection::Feed(int16_t value) {
    const int v = value;
    if (v >= kPushAt)
        direction_ = 1;
    else if (v <= -kPushAt)
        direction_ = -1;
    else if (v > -kLetGoBelow && v < kLetGoBelow)
        direction_ = 0;
    // In between, a push lasts and a stick at rest stays at rest.
}

int PadKeys::BatLine() const { return bat_ == Bat::Top || bat_ == Bat::Bottom ? kHorizontal : kVertical; }

PadStrokes PadKeys::Button(SDL_GameControllerButton button, bool down, bool anyKeyWait) {
    switch (button) {
        // Left and up are minus, right and down plus. Releases matter here too, since letting go
        // has to send the bat's key again; the buttons further down act on the press alone.
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: lines_[kHorizontal].minus = down; return Moved(kHorizontal, anyKeyWait);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: lines_[kHorizontal].plus = down; return Moved(kHorizontal, anyKeyWait);
        case SDL_CONTROLLER_BUTTON_DPAD_UP: lines_[kVertical].minus = down; return Moved(kVertical, anyKeyWait);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: lines_[kVertical].plus = down; return Moved(kVertical, anyKeyWait);
        default: break;
    }
    PadStrokes out;
    if (!down) return out;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START: out.Add(kEnter); break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK: out.Add(kEsc); break;
        default:
            if (anyKeyWait) out.Add(kSpace);
            break;
    }
    return out;
}

PadStrokes PadKeys::Axis(SDL_GameControllerAxis axis, int16_t value, bool anyKeyWait) {
    int line;
    if (axis == SDL_CONTROLLER_AXIS_LEFTX)
        line = kHorizontal;
    else if (axis == SDL_CONTROLLER_AXIS_LEFTY)
        line = kVertical;
    else
        return {};
    lines_[line].stick.Feed(value);
    return Moved(line, anyKeyWait);
}

PadStrokes PadKeys::Moved(int index, bool anyKeyWait) {
    PadStrokes out;
    Line& line = lines_[index];
    const int now = line.Now();
    // Stick events arrive for tiny movements as well; those that leave the direction as it was end
    // here.
    if (now == line.held) return out;
    line.held = now;
    // The new direction is already stored in held, so a push made during the wait does not turn
    // into a bat key when the wait ends.
    if (anyKeyWait) return out;

    // For the top bat, a push right sends 2 and the release sends 2 again. Swinging from left to
    // right without a rest sends 1, then 2, and only the 2 is repeated. A push that began in an
    // any-key wait left batMove_ at zero, so its release sends nothing.
    if (index == BatLine()) {
        if (now != 0) {
            out.Add(BatKey(bat_, now));
            batMove_ = now;
        } else if (batMove_ != 0) {
            out.Add(BatKey(bat_, batMove_));
            batMove_ = 0;
        }
    }
    const bool playsDown = bat_ == Bat::Left && now > 0;  // P is Play in the main menu
    // Up and down also send the arrow keys, after the bat's own key if there is one: the right bat
    // pushed down sends v, then Down, but the left bat sends p alone.
    if (index == kVertical && now != 0 && !playsDown) out.Add(Extended(now < 0 ? kScanUp : kScanDown));
    return out;
}

// Ends a push still under way as a release would, by repeating the bat's key, then puts both lines
// at rest. A second call in a row sends nothing.
PadStrokes PadKeys::LetGo() {
    PadStrokes out;
    if (batMove_ != 0) out.Add(BatKey(bat_, batMove_));
    batMove_ = 0;
    lines_ = {};
    return out;
}

}  // namespace platform::sdl
