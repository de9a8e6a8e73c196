#include "platform/sdl/input/pads.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/sdl/input/pad_mappings.h"

namespace platform::sdl {

namespace {

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void Complain(const std::string& line) { std::fprintf(stderr, "zelko: %s\n", line.c_str()); }

void Put(const PadStrokes& strokes) {
    for (int i = 0; i < strokes.count; ++i) PushKeystroke(strokes.keys[i].ascii, strokes.keys[i].scan);
}

std::string NameOf(const char* name) { return name ? name : "a pad without a name"; }

PadButton ButtonOf(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        default: return PadButton::Other;
    }
}

PadAxis AxisOf(SDL_GameControllerAxis axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
        default: return PadAxis::Other;
    }
}

}  // namespace

Pads::Pads() {
    // Ctrl+C in the terminal ends the program, as it does without pads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Players on pads never click the window: their pads play whichever
    // window has the keyboard (the terminal, say, to read who plays which bat).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        throw std::runtime_error(std::string("game controllers unavailable: ") + SDL_GetError());
    // An installed game keeps its mapping file in its data folder, with ZELKO.PIC.
    std::optional<std::filesystem::path> dataFolder;
    if (const std::string folder = platform::InstalledDataFolder(); !folder.empty()) dataFolder = folder;
    for (const auto& file : MappingFiles(dataFolder, ProgramFolder()))
        if (auto error = LoadMappingFile(file)) Complain(*error);
    // SDL read the variable at start-up; read again, it wins over the files
    // and its bad lines are reported like theirs.
    if (const char* config = SDL_getenv("SDL_GAMECONTROLLERCONFIG"))
        if (auto error = MappingError("SDL_GAMECONTROLLERCONFIG", AddMappings(config))) Complain(*error);
}

Pads::~Pads() {
    // Should SDL have been shut down as a whole already, it closed the
    // controllers itself.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        for (auto& pad : bats_)
            if (pad) (void)pad->controller.release();
        return;
    }
    for (auto& pad : bats_) pad.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

Pads::Pad* Pads::Find(SDL_JoystickID id) {
    for (auto& pad : bats_)
        if (pad && pad->id == id) return &*pad;
    return nullptr;
}

bool Pads::Told(SDL_JoystickID id) {
    if (std::find(told_.begin(), told_.end(), id) != told_.end()) return true;
    told_.push_back(id);
    return false;
}

// Looks at every joystick rather than the one an event names: the event's
// number goes stale when another joystick leaves before it is read.
void Pads::Arrived() {
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (id < 0 || Find(id)) continue;
        if (!SDL_IsGameController(index)) {
            if (!Told(id))
                Complain(NameOf(SDL_JoystickNameForIndex(index)) +
                         " is not a game controller SDL knows; its mapping can go in " + kMappingFileName);
            continue;
        }
        int free = 0;
        while (free < kBats && bats_[free]) ++free;
        const std::string name = NameOf(SDL_GameControllerNameForIndex(index));
        if (free == kBats) {
            if (!Told(id)) Say("Pad not used: " + name + " (every bat has a pad)");
            continue;
        }
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (!controller) {
            if (!Told(id)) Complain("cannot open " + name + ": " + SDL_GetError());
            continue;
        }
        const Bat bat = static_cast<Bat>(free);
        bats_[free].emplace(Pad{id, std::unique_ptr<SDL_GameController, CloseController>(controller), PadKeys(bat)});
        Say("Pad connected: " + name + " plays " + BatLabel(bat));
    }
}

void Pads::Disconnected(SDL_JoystickID id) {
    told_.erase(std::remove(told_.begin(), told_.end(), id), told_.end());
    for (int b = 0; b < kBats; ++b) {
        if (!bats_[b] || bats_[b]->id != id) continue;
        Put(bats_[b]->keys.LetGo());
        bats_[b].reset();
        Say("Pad disconnected: P" + std::to_string(b + 1));
        // A pad left waiting for a bat takes this one.
        Arrived();
    }
}

void Pads::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
        case SDL_CONTROLLERDEVICEADDED:
            // A joystick that a mapping loaded later makes a controller is
            // news as a controller too.
            Arrived();
            break;
        case SDL_JOYDEVICEREMOVED: Disconnected(event.jdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad* pad = Find(event.cbutton.which))
                Put(pad->keys.Button(ButtonOf(static_cast<SDL_GameControllerButton>(event.cbutton.button)),
                                     event.cbutton.state == SDL_PRESSED, anyKeyWait_));
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* pad = Find(event.caxis.which))
                Put(pad->keys.Axis(AxisOf(static_cast<SDL_GameControllerAxis>(event.caxis.axis)), event.caxis.value,
                                   anyKeyWait_));
            break;
        default: break;
    }
}

void Pads::SetAnyKeyWait(bool waiting) {
    anyKeyWait_ = waiting;
    if (waiting)
        for (auto& pad : bats_)
            if (pad) pad->keys.ForgetBatMove();
}

}  // namespace platform::sdl
