/*
 * Turns a game pad's buttons and left stick into keystrokes. The D-pad and the stick both feed a
 * horizontal and a vertical line, and Moved types keys when the combined direction of a line
 * changes. The line the bat runs along types the bat's own keys, and vertical pushes also type
 * arrows. While the game waits for any key, directions type nothing and otherwise unused buttons
 * type a space.
 */
#include "platform/input/pad_keys.h"

#include "match/field/bats.h"
#include "platform/input/key_rules.h"

namespace platform {

namespace {

constexpr int kHorizontal = 0, kVertical = 1;

Keystroke Plain(uint8_t ascii) { return {ascii, ScanCodeOfAscii(ascii)}; }
Keystroke Extended(uint8_t scan) { return {0, scan}; }

const Keystroke kEnter = Plain('\r');
const Keystroke kEsc = Plain('\x1b');
const Keystroke kSpace = Plain(' ');

// The keystroke of a bat's key for a direction, as the keyboard sends it
// without Shift.
Keystroke KeyOfBat(Bat bat, int direction) {
    // Callers pass a direction other than 0; a 0 would pick the key for minus.
    const BatKey key = kBatKeys[static_cast<int>(bat)][direction > 0 ? 1 : 0];
    return key.ascii != 0 ? Plain(key.ascii) : Extended(key.scan);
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

// A push begins at kPushAt but ends below kLetGoBelow, so a stick trembling around one threshold
// does not type a stream of keys.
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

PadStrokes PadKeys::Button(PadButton button, bool down, bool anyKeyWait) {
    switch (button) {
        case PadButton::DpadLeft: lines_[kHorizontal].minus = down; return Moved(kHorizontal, anyKeyWait);
        case PadButton::DpadRight: lines_[kHorizontal].plus = down; return Moved(kHorizontal, anyKeyWait);
        case PadButton::DpadUp: lines_[kVertical].minus = down; return Moved(kVertical, anyKeyWait);
        case PadButton::DpadDown: lines_[kVertical].plus = down; return Moved(kVertical, anyKeyWait);
        default: break;
    }
    PadStrokes out;
    // Releases matter for the D-pad alone, which has returned above; other buttons type on the
    // press.
    if (!down) return out;
    switch (button) {
        case PadButton::A:
        case PadButton::Start: out.Add(kEnter); break;
        case PadButton::B:
        case PadButton::Back: out.Add(kEsc); break;
        default:
            if (anyKeyWait) out.Add(kSpace);
            break;
    }
    return out;
}

PadStrokes PadKeys::Axis(PadAxis axis, int16_t value, bool anyKeyWait) {
    int line;
    if (axis == PadAxis::LeftX)
        line = kHorizontal;
    else if (axis == PadAxis::LeftY)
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
    if (now == line.held) return out;
    // Noted even when nothing is typed, so a push that began during an any-key wait is not typed
    // late once the wait is over.
    line.held = now;
    if (anyKeyWait) return out;

    if (index == BatLine()) {
        if (now != 0) {
            out.Add(KeyOfBat(bat_, now));
            batMove_ = now;
        } else if (batMove_ != 0) {
            // Letting go types the last bat key once more. On a direct change from -1 to 1 the new
            // key alone is typed, and the later release repeats that one.
            out.Add(KeyOfBat(bat_, batMove_));
            batMove_ = 0;
        }
    }
    // P is Play in the main menu: the push that types it is P alone.
    const bool typesPlay = index == BatLine() && now != 0 && KeyOfBat(bat_, now).ascii == 'p';
    // A bat on a vertical line gets its own key first and then the arrow; a return to the middle
    // types no arrow.
    if (index == kVertical && now != 0 && !typesPlay) out.Add(Extended(now < 0 ? kScanUp : kScanDown));
    return out;
}

PadStrokes PadKeys::LetGo() {
    PadStrokes out;
    // Ends a move still under way as a release would. With the lines cleared as well, a direction
    // reported afterwards counts as a new push.
    if (batMove_ != 0) out.Add(KeyOfBat(bat_, batMove_));
    batMove_ = 0;
    lines_ = {};
    return out;
}

}  // namespace platform
