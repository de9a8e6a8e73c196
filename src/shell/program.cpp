#include "shell/program.h"

#include <cmath>
#include <string>

#include "gfx/frame.h"
#include "gfx/resource.h"
#include "match/match.h"
#include "platform/platform.h"
#include "shell/clock_wait.h"
#include "shell/game_state.h"
#include "shell/main_menu.h"

namespace {

constexpr const char* kBanner = "ZELKO 1.00";
constexpr int kStartWaitHundredths = 50;

constexpr const char* kFarewells[7] = {
    "May the Zelk be with you.",
    "Thank you for playing this game.",
    "Only losers quit in the middle of the action.",
    "You will be back!",
    "You just played ZELKO.",
    "We hope you had a lot of fun.",
    "If I was you I would not quit.. but I am not.",
};

// Half a second in which Esc, even typed before the program started, ends
// it at once. Other keys are swallowed.
void StartUpWait() {
    ReadClock(gs.secStart, gs.hundStart);
    do {
        ReadClock(gs.secNow, gs.hundNow);
        if (platform::KeyPressed()) gs.lastKey = platform::ReadKey();
        if (gs.lastKey == kKeyEsc) Farewell();
    } while (ElapsedHundredths() <= kStartWaitHundredths);
}

}  // namespace

void FillTrigTables() {
    for (gs.counter = 0; gs.counter < kTrigEntries; ++gs.counter) {
        const long double angle = static_cast<long double>(gs.counter) / 100.0L;
        gs.sinTable[gs.counter] = static_cast<float>(sinl(angle));
        gs.cosTable[gs.counter] = static_cast<float>(cosl(angle));
    }
}

void SetDefaults() {
    gs.lastPaddle = 1;
    gs.targetScoreTens = 1;
    gs.serveSpeed = 3;
    gs.paddleSpeed = 4;
    gs.bounceBoost = 5;
    gs.bonusState = 1;
    for (uint16_t& len : gs.paddleLen) len = 32;
}

namespace {

// Closing the window leaves the way a quit from the menu does.
void QuitFromWindow() {
    platform::SetTextMode();
    Farewell();
}

}  // namespace

void StartUp() {
    platform::ConsoleWrite(std::string(kBanner) + "\n");
    StartUpWait();
    platform::Randomize();
    PrepareGame();
    platform::SetQuitHandler(QuitFromWindow);
    platform::SetGraphicsMode();
}

void PrepareGame() {
    SetDefaults();
    FillTrigTables();
    AllocateBuffers();
    ReadStartupResources();
}

void ZelkoMain() {
    StartUp();
    for (;;) {
        MainMenu();
        if (gs.cursorFrame == kMenuQuit) {
            platform::SetTextMode();
            Farewell();
        }
        ReadPicture(1, gs.backdrop);
        do {
            StartRound();
            RunRally();
            EndRally();
        } while (gs.menuKey != kKeyEsc && !IsMatchDecided());
    }
}

void Farewell() {
    const uint32_t r = platform::Random(7);
    platform::ConsoleWrite(std::string(kFarewells[r]) + "\n");
    platform::Exit(0);
}

void QuitFromRally() {
    ReleaseBuffers();
    platform::SetTextMode();
    Farewell();
}
