// Game controllers through the browser's Gamepad API, as players: up to four
// pads, each playing one bat, taken in the order they are first seen (P1
// top, P2 bottom, P3 left, P4 right; a pad that goes away frees its bat and
// lets go of what it held, and a pad left waiting takes it). The rules are
// the desktop's (platform/input/pad_keys.h), on the buttons and axes of the
// browser's standard mapping. Browsers show a pad to the page only once one
// of its buttons was pressed.
#pragma once

#include <array>
#include <optional>

#include "platform/input/pad_keys.h"

namespace platform::web {

class Pads {
public:
    // Reads the pads now and puts what changed in the keyboard buffer.
    void Poll();
    // The game began (true) or ended a wait for any key.
    void SetAnyKeyWait(bool waiting);
    bool AnyConnected() const;

private:
    static constexpr int kButtons = 17;  // the standard mapping's
    struct Pad {
        long index;  // the browser's number for it
        PadKeys keys;
        std::array<bool, kButtons> buttons{};
        std::array<int16_t, 2> axes{};
    };
    int BatOf(long index) const;
    // Seats a new pad on the lowest free bat; -1 when every bat has one.
    int Arrived(long index, const char* name);
    void Left(int bat);

    std::array<std::optional<Pad>, kBats> bats_;
    // Pads left unused (no standard mapping, or no free bat), already reported.
    std::array<bool, 64> told_{};
    bool anyKeyWait_ = false;
};

}  // namespace platform::web
