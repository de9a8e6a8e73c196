// --host and --join: the window host playing in a network session. The game
// then runs on a virtual clock of retrace ticks, as in a replay, and every
// machine moves it in lockstep: keys typed here go to the other machines and
// reach the keyboard buffer at the same tick everywhere (see
// net/lockstep.h). The session is opened or joined before the game
// starts; the lockstep begins with the host's first call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/command_line.h"

namespace platform::sdl::netplay {

// Opens or joins the session the options ask for, printing the join line or
// where this machine joined. `joinable`: whether the game is where others
// may join. Returns one line on what went wrong, or an empty string (also
// when no session was asked for).
std::string Start(const Options& options, std::function<bool()> joinable);

bool Active();

// Starts the lockstep and catches the signals that end a program (see
// CatchInterrupts). `sleep` waits until a real time at the latest, keeping
// the window responsive.
using Sleeper = std::function<void(std::chrono::steady_clock::time_point)>;
void Begin(Sleeper sleep);

// The virtual clock, in microseconds since the game began.
uint64_t Now();
// Moves the clock on to `micros`, waiting for the other machines and for
// the moment in real time. False: the session is over (see Ended).
bool AdvanceTo(uint64_t micros);
// Where the next retrace wait ends: the next tick's start after Now.
uint64_t NextRetrace();
// A key wait with an empty buffer: one tick on.
bool NextTick();
// The time of day at the virtual clock: the host's start time, plus Now.
TimeOfDay TimeOfDayNow();

// Why the session ended, one line; and whether it ended because the host
// left (which ends the game here the way closing the window does), or
// because the machines' games went out of step (this one's, or as the host
// told it).
std::string Ended();
bool HostLeft();
bool OutOfStep();

// This machine in the session: "host", "machine 2" ...
std::string ThisMachine();

// The window's title for the session as it stands: what a long wait waits
// for, or who is in the session and how far away. Changes at most once a
// second, or when a wait begins or ends.
std::string Title();

// From now on Ctrl+C, SIGTERM and SIGHUP end the game the way closing the
// window does, from whatever wait the game is in, so the other machines are
// told; Interrupted says that one came.
void CatchInterrupts();
bool Interrupted();

// The program's exit code for the game's own: kExitNetwork when the session
// failed under it (a lost link, machines out of step, also when the host
// told of it as it left), the game having ended as a closed window ends it,
// so that a recording replays to there.
int ExitCode(int gameCode);

// Tells the other machines this one leaves (bounded wait). Idempotent.
void End();

}  // namespace platform::sdl::netplay
