// The headless host: the game on a virtual clock, with scripted keys and
// every presented frame observable. Delays and retrace waits cost no real
// time, and a program exit unwinds back to the caller, so tests and tools can
// run the real entry point many times in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace headless {

// Thrown by Exit and RuntimeError; RunProgram catches it.
struct ProgramExit {
    int code;
};

// A key wait found no key in the buffer and none left in the script.
struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Each call of GetTime moves the virtual clock on by this much, so loops that
// poll the clock always make progress.
inline constexpr uint64_t kClockPollMicros = 1000;

// Power-on: machine model, clock, script, captures and observers all reset;
// the time of day starts at `start`.
void Reset(platform::TimeOfDay start = {12, 0, 0, 0});

// Virtual time since Reset, in microseconds.
uint64_t NowMicros();
// Frames written to video memory since Reset.
uint64_t FramesPresented();

// Keystrokes typed at a virtual time (milliseconds since Reset) or once a
// number of frames has been presented. Entries are delivered in the order
// they were scheduled; each reaches the keyboard buffer when it is due (and
// is dropped there if the buffer is full, as on the real machine).
void KeyAtMs(double ms, uint8_t ascii, uint8_t scan = 0);
void KeyAtFrame(uint64_t frame, uint8_t ascii, uint8_t scan = 0);
// Text typed all at once at a time: one keystroke per character.
void TypeAtMs(double ms, std::string_view text);
size_t KeysPending();

// Console text written so far, the error stream, and mode switches.
const std::string& Console();
const std::string& ErrorOutput();
int GraphicsModeSwitches();

// Where the program lies and its installed data folder, for FindDataFile
// and InstalledDataFolder: after Reset those of the running program, as
// every program of the game finds them. Empty: no such place to look in.
void SetProgramFolder(std::string folder);
void SetInstalledDataFolder(std::string folder);
// FindDataFile answers `path` for `name` instead of looking (until Reset):
// a replay runs with the ZELKO.PIC its recording names, wherever it lies.
void SetDataFile(std::string name, std::string path);

// Hooks, each optional. onPresent runs after a frame reached video memory,
// onTime after every move of the clock, onKeyRead after a key byte was read.
struct Observer {
    std::function<void(uint64_t frame)> onPresent = {};
    std::function<void(uint64_t nowMicros)> onTime = {};
    std::function<void(uint8_t byte)> onKeyRead = {};
};
void SetObserver(Observer observer);

// A key wait that finds the buffer empty calls this, if set, instead of
// jumping to the next scripted key: a game whose keys come from elsewhere
// (other machines) moves its clock on, a tick at a time, until one comes.
void SetKeyWait(std::function<void()> wait);
// Moves the virtual clock on to `micros` (never back), delivering the
// scripted keys that fall due on the way.
void AdvanceClockTo(uint64_t micros);

// Runs the program's entry point until it exits and returns the exit code.
// A ScriptExhausted or any other exception passes through to the caller.
int RunProgram(void (*entry)());

}  // namespace headless
