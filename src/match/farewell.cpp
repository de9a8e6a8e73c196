/*
 * Picks one of the farewell lines at random, writes it to the console and ends the program;
 * leaving a rally joins the same path after its clean-up.
 */
#include "match/farewell.h"

#include <string>

#include "gfx/frame.h"
#include "platform/platform.h"

const char* const kFarewells[kFarewellCount] = {
    "May the Zelk be with you.",
    "Thank you for playing this game.",
    "Only losers quit in the middle of the action.",
    "You will be back!",
    "You just played ZELKO.",
    "We hope you had a lot of fun.",
    "If I was you I would not quit.. but I am not.",
};

void Farewell() {
    const uint32_t r = platform::Random(kFarewellCount);
    platform::ConsoleWrite(std::string(kFarewells[r]) + "\n");
    platform::Exit(0);
}

void QuitFromRally() {
    ReleaseBuffers();
    // The switch comes before Farewell, which writes its line and never returns.
    platform::SetTextMode();
    Farewell();
}
