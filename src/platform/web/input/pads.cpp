/*
 * Turns sampled gamepad state into keystrokes. Each Poll finds or seats the bat of a connected pad
 * and hands its PadKeys only the buttons and axes that differ from the last poll; Put pushes the
 * resulting strokes into the keyboard buffer. Bats whose pad was not seen are vacated at the end
 * of the pass, so a pad waiting for a place can take it at the next Poll.
 */
#include "platform/web/input/pads.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/machine.h"

namespace platform::web {

namespace {

void Put(const PadStrokes& strokes) {
    for (int i = 0; i < strokes.count; ++i) PushKeystroke(strokes.keys[i].ascii, strokes.keys[i].scan);
}

// The standard mapping: 0-3 the face buttons (bottom, right, left, top),
// 8 back, 9 start, 12-15 the d-pad (up, down, left, right).
PadButton ButtonOf(int index) {
    switch (index) {
        case 0: return PadButton::A;
        case 1: return PadButton::B;
        case 2: return PadButton::X;
        case 3: return PadButton::Y;
        case 8: return PadButton::Back;
        case 9: return PadButton::Start;
        case 12: return PadButton::DpadUp;
        case 13: return PadButton::DpadDown;
        case 14: return PadButton::DpadLeft;
        case 15: return PadButton::DpadRight;
        default: return PadButton::Other;
    }
}

// The browser's -1..1 as the desktop's -32768..32767.
int16_t AxisValue(double v) {
    // 0.5 becomes 16383.5 and rounds to 16384; -1 gives -32767. The clamp comes before the cast
    // because converting an out-of-range double to int16_t is undefined.
    const double scaled = std::round(v * 32767.0);
    return static_cast<int16_t>(scaled < -32768 ? -32768 : scaled > 32767 ? 32767 : scaled);
}

}  // namespace

bool Pads::AnyConnected() const {
    for (const auto& pad : bats_)
        if (pad) return true;
    return false;
}

int Pads::BatOf(long index) const {
    for (int bat = 0; bat < kBats; ++bat)
        if (bats_[bat] && bats_[bat]->index == index) return bat;
    return -1;
}

int Pads::Arrived(long index, const char* name) {
    // Stops at the first gap: with bats 0 and 2 taken, the new pad gets bat 1.
    int free = 0;
    while (free < kBats && bats_[free]) ++free;
    if (free == kBats) {
        if (!told_[index]) std::printf("Pad not used: %s (every bat has a pad)\n", name);
        told_[index] = true;
        return -1;
    }
    bats_[free].emplace(Pad{index, PadKeys(static_cast<Bat>(free))});
    std::printf("Pad connected: %s plays %s\n", name, BatLabel(static_cast<Bat>(free)));
    return free;
}

void Pads::Left(int bat) {
    // The strokes must be taken before the reset, which destroys the PadKeys that knows what is
    // held.
    Put(bats_[bat]->keys.LetGo());
    bats_[bat].reset();
    std::printf("Pad disconnected: P%d\n", bat + 1);
}

void Pads::Poll() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    // The index is also used into told_, so pads beyond its size are not looked at.
    const int count = std::min(emscripten_get_num_gamepads(), static_cast<int>(told_.size()));
    std::array<bool, kBats> present{};
    for (int index = 0; index < count; ++index) {
        EmscriptenGamepadEvent state;
        if (emscripten_get_gamepad_status(index, &state) != EMSCRIPTEN_RESULT_SUCCESS || !state.connected) {
            // Forgotten once the pad is gone, so a pad that later turns up at this index is
            // reported again.
            told_[index] = false;
            continue;
        }
        int bat = BatOf(index);
        if (bat < 0) {
            if (std::strcmp(state.mapping, "standard") != 0) {
                if (!told_[index])
                    std::fprintf(stderr, "zelko: %s has no standard mapping in this browser; it cannot play\n",
                                 state.id);
                told_[index] = true;
                continue;
            }
            if ((bat = Arrived(index, state.id)) < 0) continue;
        }
        present[bat] = true;
        Pad& pad = *bats_[bat];
        for (int b = 0; b < kButtons && b < state.numButtons; ++b) {
            const bool down = state.digitalButton[b] != 0;
            if (down == pad.buttons[b]) continue;
            // Stored state starts as all released, so a button already down when the pad is seated
            // counts as a press in that same poll.
            pad.buttons[b] = down;
            Put(pad.keys.Button(ButtonOf(b), down, anyKeyWait_));
        }
        for (int a = 0; a < 2 && a < state.numAxes; ++a) {
            const int16_t value = AxisValue(state.axis[a]);
            if (value == pad.axes[a]) continue;
            pad.axes[a] = value;
            Put(pad.keys.Axis(a == 0 ? PadAxis::LeftX : PadAxis::LeftY, value, anyKeyWait_));
        }
    }
    for (int bat = 0; bat < kBats; ++bat)
        if (bats_[bat] && !present[bat]) Left(bat);
    std::fflush(stdout);
}

void Pads::SetAnyKeyWait(bool waiting) {
    anyKeyWait_ = waiting;
    if (waiting)
        for (auto& pad : bats_)
            if (pad) pad->keys.ForgetBatMove();
}

}  // namespace platform::web
