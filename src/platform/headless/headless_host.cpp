/*
 * Runs the platform services on a virtual clock that moves when the program reads the time,
 * delays, waits for a retrace or waits for a key, or when the caller moves it. Everything the host
 * remembers lies in `host`, which Reset replaces whole. Scripted keys queue there, and
 * DeliverDueKeys passes them to the machine's keyboard buffer after clock moves and frames and
 * before key calls. Exit and RuntimeError leave the program by throwing ProgramExit, which
 * RunProgram turns into its result.
 */
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

#include "platform/data_files.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/retrace_grid.h"
#include "platform/time_of_day.h"
#include "record/recorder.h"

namespace headless {

namespace {

struct ScriptedKey {
    bool byFrame;
    uint64_t when;  // microseconds or frame number
    uint8_t ascii;
    uint8_t scan;
};

struct HostState {
    uint64_t now = 0;
    uint64_t startOfDay = platform::MicrosSinceMidnight({12, 0, 0, 0});
    uint64_t frames = 0;
    std::deque<ScriptedKey> script;
    std::string console;
    std::string errors;
    int graphicsSwitches = 0;
    // The places a program on this host finds its data in: its own, until
    // a test sets others.
    std::string programFolder = platform::RunningProgramFolder();
    // Members are initialised in the order they are declared, so this has to stay below
    // programFolder, which it reads.
    std::string dataFolder = platform::InstalledDataFolderOf(programFolder);
    // std::less<> lets FindDataFile search with a string_view without building a string.
    std::map<std::string, std::string, std::less<>> dataFiles;  // found without looking
    Observer observer;
    std::function<void()> keyWait;
};

HostState host;

bool Due(const ScriptedKey& k) { return k.byFrame ? host.frames >= k.when : host.now >= k.when; }

// Looks at the front key alone, which keeps the scheduled order: a key set for 500 ms followed by
// one set for 200 ms makes both arrive at 500 ms.
void DeliverDueKeys() {
    while (!host.script.empty() && Due(host.script.front())) {
        platform::PushKeystroke(host.script.front().ascii, host.script.front().scan);
        host.script.pop_front();
    }
}

// A time in the past leaves the clock alone, but keys are still delivered and onTime still runs.
// Delivery comes first, so the hook finds the due keys already handed over. In a long jump, keys
// due on the way see the clock at its final time.
void AdvanceTo(uint64_t t) {
    if (t > host.now) host.now = t;
    DeliverDueKeys();
    if (host.observer.onTime) host.observer.onTime(host.now);
}

}  // namespace

void Reset(platform::TimeOfDay start) {
    platform::ResetMachine();
    // Drops the observer, the key wait, the script and the folders and files set by the caller, so
    // those are set after Reset, not before.
    host = HostState{};
    host.startOfDay = platform::MicrosSinceMidnight(start);
}

uint64_t NowMicros() { return host.now; }
uint64_t FramesPresented() { return host.frames; }

void KeyAtMs(double ms, uint8_t ascii, uint8_t scan) {
    host.script.push_back({false, static_cast<uint64_t>(std::llround(ms * 1000.0)), ascii, scan});
}

void KeyAtFrame(uint64_t frame, uint8_t ascii, uint8_t scan) { host.script.push_back({true, frame, ascii, scan}); }

void TypeAtMs(double ms, std::string_view text) {
    for (char c : text) KeyAtMs(ms, static_cast<uint8_t>(c));
}

size_t KeysPending() { return host.script.size(); }

const std::string& Console() { return host.console; }
const std::string& ErrorOutput() { return host.errors; }
int GraphicsModeSwitches() { return host.graphicsSwitches; }

void SetObserver(Observer observer) { host.observer = std::move(observer); }

void SetKeyWait(std::function<void()> wait) { host.keyWait = std::move(wait); }

void AdvanceClockTo(uint64_t micros) { AdvanceTo(micros); }

void SetProgramFolder(std::string folder) { host.programFolder = std::move(folder); }
void SetInstalledDataFolder(std::string folder) { host.dataFolder = std::move(folder); }
void SetDataFile(std::string name, std::string path) { host.dataFiles[std::move(name)] = std::move(path); }

// The entry point has to end through Exit or RuntimeError; one that simply returns is reported as
// a logic_error, as there is no exit code to give.
int RunProgram(void (*entry)()) {
    try {
        entry();
    } catch (const ProgramExit& e) {
        return e.code;
    }
    throw std::logic_error("the program returned without exiting");
}

}  // namespace headless

// --- the platform services on the virtual machine ---------------------------

namespace platform {

std::string InstalledDataFolder() { return headless::host.dataFolder; }

std::string FindDataFile(std::string_view name, std::string* missing) {
    // A path given by SetDataFile is answered without checking that it exists, and `missing` is
    // left untouched.
    if (auto given = headless::host.dataFiles.find(name); given != headless::host.dataFiles.end()) return given->second;
    return FindDataFileIn(name, headless::host.programFolder, headless::host.dataFolder, missing);
}

using headless::host;
using headless::ScriptedKey;

bool KeyPressed() {
    record::CallScope call(record::Call::KeyPressed);
    // Polling does not move the clock, but a key may have been scheduled for a moment that has
    // already come.
    headless::DeliverDueKeys();
    return KeyWaiting();
}

uint8_t ReadKey() {
    record::CallScope call(record::Call::ReadKey);
    headless::DeliverDueKeys();
    while (!KeyWaiting()) {
        // The hook takes precedence over the script and is called until a key is in the buffer, so
        // it has to bring one in the end or throw.
        if (host.keyWait) {
            host.keyWait();
            continue;
        }
        if (host.script.empty())
            throw headless::ScriptExhausted("a key wait found no key left to come (frame " +
                                            std::to_string(host.frames) + ", " + std::to_string(host.now / 1000) +
                                            " ms)");
        // Jump the clock to the next scripted key; a key due by frame number
        // cannot come from an idle wait, so it arrives now.
        // A copy: moving the clock delivers (and drops from the script) the
        // keys that fall due.
        const ScriptedKey next = host.script.front();
        headless::AdvanceTo(next.byFrame ? host.now : next.when);
        // The clock step may already have filled the buffer, by delivery or through the onTime
        // hook. Typing the key regardless could enter it twice and drop a different key from the
        // script.
        if (next.byFrame && !KeyWaiting()) {
            PushKeystroke(next.ascii, next.scan);
            host.script.pop_front();
        }
    }
    uint8_t byte = TakeKeyByte();
    if (host.observer.onKeyRead) host.observer.onKeyRead(byte);
    return byte;
}

TimeOfDay GetTime() {
    record::CallScope call(record::Call::GetTime);
    // The step comes before the reading, so a loop that polls the time ten times moves the clock
    // on by 10 ms.
    headless::AdvanceTo(host.now + headless::kClockPollMicros);
    return record::ClockReading(TimeOfDayAtMicros(host.startOfDay + host.now));
}

void Delay(unsigned milliseconds) {
    record::CallScope call(record::Call::Delay, milliseconds);
    // The ull suffix makes the product 64 bits wide; 5,000,000 ms is 5,000,000,000 microseconds,
    // too many for 32 bits.
    headless::AdvanceTo(host.now + milliseconds * 1000ull);
}

void WaitRetrace() {
    record::CallScope call(record::Call::WaitRetrace);
    headless::AdvanceTo(retrace_grid::NextPointMicros(host.now));
}

// Clearing the screen raises vramVersion but is not a presented frame: the frame count stays and
// onPresent does not run.
void SetGraphicsMode() {
    Machine& m = TheMachine();
    m.graphicsMode = true;
    m.vram.fill(0);
    ++m.vramVersion;
    LoadDefaultPalette();
    ++host.graphicsSwitches;
}

void SetTextMode() { TheMachine().graphicsMode = false; }

void WriteVideoMemory(const uint8_t* frame) {
    Machine& m = TheMachine();
    std::memcpy(m.vram.data(), frame, kScreenBytes);
    ++m.vramVersion;
    // Counted before the hook, so the first frame is reported as 1. Keys due at that frame are
    // delivered after the hook has run.
    ++host.frames;
    record::FramePresented();
    if (host.observer.onPresent) host.observer.onPresent(host.frames);
    headless::DeliverDueKeys();
}

void ConsoleWrite(std::string_view text) { host.console.append(text); }

void Exit(int code) {
    // Recorded before the throw, since nothing after it would run.
    record::ProgramEnds(code);
    throw headless::ProgramExit{code};
}

// The console gets the formatted line with code and address, while the reason goes to the error
// stream.
void RuntimeError(int code, std::string_view reason, const void* address) {
    char line[64];
    FormatRuntimeError(line, sizeof line, code, address);
    host.console.append(line);
    host.console.append("\n");
    host.errors.append("zelko: ");
    host.errors.append(reason);
    host.errors.append("\n");
    record::ProgramEnds(code);
    throw headless::ProgramExit{code};
}

}  // namespace platform
