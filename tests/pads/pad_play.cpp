// The real game, with SDL's virtual pads that a window test works through a
// pipe; for tests only. Two pads are plugged in before the game starts. One
// command a line, pads numbered in the order they were plugged in; a button
// or stick command returns once the game has seen the new state, so that a
// busy machine cannot swallow a short press:
//   plug NAME                 plug in one more pad
//   unplug N
//   await N                   until the game has taken pad N as a controller
//   press N BUTTON | release N BUTTON | hold N BUTTON MS
//   stick N x|y VALUE
// BUTTON is one of a b x y back start up down left right.
// Usage: zelko-padplay PIPE   (from the folder that holds ZELKO.PIC)
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/program.h"
#include "virtual_pad.h"

namespace {

using zelko_test::VirtualPad;

// Waits until the game's own look at the pad shows `seen` (a few seconds at
// most, so that a game that never looks does not hang the test forever).
template <typename Seen>
void AwaitGame(const VirtualPad& pad, Seen seen) {
    for (int ms = 0; ms < 10000; ++ms) {
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(pad.Id());
        if (controller && seen(controller)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "zelko-padplay: the game did not see the pad's new state\n");
}

void SetButton(VirtualPad& pad, SDL_GameControllerButton button, bool down) {
    pad.Button(button, down);
    AwaitGame(pad, [&](SDL_GameController* c) { return (SDL_GameControllerGetButton(c, button) != 0) == down; });
}

SDL_GameControllerButton ButtonNamed(const std::string& name) {
    if (name == "up") return SDL_CONTROLLER_BUTTON_DPAD_UP;
    if (name == "down") return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    if (name == "left") return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    if (name == "right") return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    return SDL_GameControllerGetButtonFromString(name.c_str());
}

void Obey(const char* pipe, std::vector<std::unique_ptr<VirtualPad>>& pads) {
    std::ifstream in(pipe);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string verb, what;
        std::size_t n = 0;
        words >> verb;
        if (verb == "plug") {
            std::getline(words >> std::ws, what);
            pads.push_back(std::make_unique<VirtualPad>(what.c_str()));
            continue;
        }
        words >> n >> what;
        if (n < 1 || n > pads.size()) {
            std::fprintf(stderr, "zelko-padplay: no pad %zu: %s\n", n, line.c_str());
            continue;
        }
        VirtualPad& pad = *pads[n - 1];
        int value = 0;
        words >> value;
        if (verb == "unplug") {
            pad.Unplug();
        } else if (verb == "await") {
            while (!SDL_GameControllerFromInstanceID(pad.Id()))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (verb == "press" || verb == "release") {
            SetButton(pad, ButtonNamed(what), verb == "press");
        } else if (verb == "hold") {
            SetButton(pad, ButtonNamed(what), true);
            std::this_thread::sleep_for(std::chrono::milliseconds(value));
            SetButton(pad, ButtonNamed(what), false);
        } else if (verb == "stick") {
            const auto axis = what == "x" ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY;
            pad.Stick(axis, static_cast<int16_t>(value));
            AwaitGame(pad, [&](SDL_GameController* c) { return SDL_GameControllerGetAxis(c, axis) == value; });
        } else {
            std::fprintf(stderr, "zelko-padplay: unknown command: %s\n", line.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelko-padplay PIPE\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "zelko-padplay: %s\n", SDL_GetError());
        return 1;
    }
    // Never destroyed: the game leaves through exit(), after SDL has closed
    // every joystick itself.
    auto& pads = *new std::vector<std::unique_ptr<VirtualPad>>;
    pads.push_back(std::make_unique<VirtualPad>("Pad One"));
    pads.push_back(std::make_unique<VirtualPad>("Pad Two"));
    std::thread(Obey, argv[1], std::ref(pads)).detach();
    ZelkoMain();
}
