// A game controller made by SDL itself (a virtual joystick of the game
// controller kind, or a plain joystick SDL has no mapping for): plugged in
// on construction, unplugged on destruction.
// Its buttons and sticks change state as a real pad's do, and reach the game
// as SDL's own controller events at the next look at the events.
#pragma once

#include <SDL.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

namespace zelko_test {

class VirtualPad {
public:
    explicit VirtualPad(const char* name = "Test Pad", bool controller = true) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 2;
        desc.nbuttons = controller ? SDL_CONTROLLER_BUTTON_MAX : 4;
        desc.name = name;
        desc.userdata = this;
        desc.Update = [](void* self) { static_cast<VirtualPad*>(self)->NextStep(); };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) throw std::runtime_error(std::string("cannot attach a virtual pad: ") + SDL_GetError());
        joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) throw std::runtime_error(std::string("cannot open the virtual pad: ") + SDL_GetError());
        id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Virtual controllers number their buttons and axes in SDL's controller order.
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Stick(SDL_GameControllerAxis axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }

    // Steps taken one at each of the next looks at the pad's state, on the
    // thread that looks: what a player does while the game is in a wait.
    void AtNextLooks(std::deque<std::function<void()>> steps) { steps_ = std::move(steps); }

    SDL_JoystickID Id() const { return id_; }

    void Unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

private:
    void NextStep() {
        if (steps_.empty()) return;
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
    }

    std::deque<std::function<void()>> steps_;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

}  // namespace zelko_test
