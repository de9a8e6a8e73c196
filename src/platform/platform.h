// The services of the PC that the game talks to: keyboard buffer, clock,
// delay, random generator, video modes, video memory, colour table, retrace,
// console and program exit. Game code reaches the outside world only through
// these calls. The host (SDL2 window or headless test host) is chosen at link
// time; both share the machine model in machine.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;
inline constexpr int kDacBytes = 768;

// Refresh rate of the 320 x 200 x 256 mode; the rally is paced by it.
inline constexpr double kRetraceHz = 70.086;

// --- keyboard (BIOS buffer) -------------------------------------------------
// True while a keystroke or the pending scan code of an extended key waits.
// Never blocks; the host handles its window events first.
bool KeyPressed();
// One key byte: the ASCII code, or 0 followed on the next call by the scan
// code of an extended key. Waits for a key.
uint8_t ReadKey();

// --- clock -------------------------------------------------------------------
struct TimeOfDay {
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t hundredths;
};
TimeOfDay GetTime();
void Delay(unsigned milliseconds);

// --- random generator (shared by both hosts, machine.cpp) --------------------
// Seeds the generator from the time of day.
void Randomize();
// A whole number drawn uniformly from 0..n-1; 0 when n is 0.
uint32_t Random(uint32_t n);
uint32_t RandSeed();
void SetRandSeed(uint32_t seed);

// --- video -------------------------------------------------------------------
// Mode 13h with the clear-screen option: video memory cleared, default
// colours loaded. The SDL host opens its window here.
void SetGraphicsMode();
// Mode 3, 80 x 25 text: the SDL host closes its window here.
void SetTextMode();
bool InGraphicsMode();
// Copies one whole 320 x 200 frame into video memory as one block.
void WriteVideoMemory(const uint8_t* frame);
const uint8_t* VideoMemory();
// Waits for the beginning of the next vertical retrace (70.086 Hz grid); a
// call made during a retrace waits for the following one.
void WaitRetrace();

// --- colour table (DAC, ports 3C8h and 3C9h) ---------------------------------
void DacSetWriteIndex(uint8_t colour);
// Sets the next component (red, green, blue, then the next colour); only the
// low six bits are kept.
void DacWrite(uint8_t value);
// 256 x (red, green, blue), each 0..63.
const uint8_t* DacTable();

// --- the game's files ---------------------------------------------------------
// The folder the game's data was installed in, found from where the program
// itself lies; empty when there is none to look in.
std::string InstalledDataFolder();
// Where the game's data file `name` is: in the current folder, else beside
// the program, else in the installed data folder (the rule of
// platform/data_files.h, the same for every program). The bare name when it
// is in the current folder; empty when it is in none of them, with
// `missing`, when given, set to one line naming the places looked in.
std::string FindDataFile(std::string_view name, std::string* missing);

// --- console and program end -------------------------------------------------
// Text to the console the game was started from, flushed at once.
void ConsoleWrite(std::string_view text);
// Ends the program with this exit code (the headless host unwinds to its
// caller instead).
[[noreturn]] void Exit(int code);
// The run-time error report: "Runtime error N at XXXX:XXXX." on the console,
// a plain line naming the cause on the error stream, exit code N.
[[noreturn]] void RuntimeError(int code, std::string_view reason, const void* address);
// What closing the window does: the game's own way out (text mode, farewell).
// Until one is set, closing the window ends the program with exit code 0.
void SetQuitHandler(void (*handler)());

}  // namespace platform
