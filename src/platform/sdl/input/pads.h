// Game controllers as players: up to four pads, each playing one bat, taken
// in the order they connect (P1 top, P2 bottom, P3 left, P4 right; a pad
// that goes away frees its bat, and the next one takes the lowest free bat).
// Pads reach the game only as keystrokes in the keyboard buffer, next to
// the keyboard's own; the rules for them are the hosts' shared ones
// (platform/input/pad_keys.h), on SDL's buttons and axes named their way.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/input/pad_keys.h"

namespace platform::sdl {

class Pads {
public:
    // Starts SDL's game controller support and reads the mapping files
    // (pad_mappings.h); throws std::runtime_error if SDL cannot start it.
    // Pads already connected are announced by the events that follow.
    Pads();
    ~Pads();
    Pads(const Pads&) = delete;
    Pads& operator=(const Pads&) = delete;

    // Takes a pad event (connect, disconnect, button, stick); other events
    // are left alone.
    void Handle(const SDL_Event& event);
    // The game began (true) or ended a wait for any key.
    void SetAnyKeyWait(bool waiting);

private:
    struct CloseController {
        void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
    };
    struct Pad {
        SDL_JoystickID id;
        std::unique_ptr<SDL_GameController, CloseController> controller;
        PadKeys keys;
    };

    // Opens every new controller there is, each on the lowest free bat.
    void Arrived();
    // Whether the user heard about this joystick already; from now on they have.
    bool Told(SDL_JoystickID id);
    void Disconnected(SDL_JoystickID id);
    Pad* Find(SDL_JoystickID id);

    std::array<std::optional<Pad>, kBats> bats_;
    std::vector<SDL_JoystickID> told_;  // joysticks left unused, already reported
    bool anyKeyWait_ = false;
};

}  // namespace platform::sdl
