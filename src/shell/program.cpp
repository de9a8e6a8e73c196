/*
 * Takes the program from the banner through start-up into an endless cycle of menu and match; a
 * quit goes through Farewell. Settings get their defaults once, in PrepareGame, so choices from
 * the options screen last from match to match. MainMenu reports through cursorFrame, and rounds
 * repeat until menuKey is Esc or the match is decided.
 */
#include "shell/program.h"

#include <string>

#include "gfx/frame.h"
#include "gfx/resource.h"
#include "match/farewell.h"
#include "match/match.h"
#include "platform/platform.h"
#include "shell/clock_wait.h"
#include "shell/main_menu.h"
#include "shell/trig_tables.h"
#include "state/game_state.h"

namespace {

constexpr const char* kBanner = "ZELKO 1.00";
constexpr int kStartWaitHundredths = 50;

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
    // The index is a shared field that ReadClock also writes; the loop leaves it at kTrigEntries.
    for (gs.counter = 0; gs.counter < kTrigEntries; ++gs.counter) {
        gs.sinTable[gs.counter] = kSines[gs.counter];
        gs.cosTable[gs.counter] = kCosines[gs.counter];
    }
}

void SetDefaults() {
    // The highest bat number, so 1 means two players.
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
    // The buffers must exist before MainMenu reads a picture into the backdrop.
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
        // Read anew for each match, since the menu leaves its own picture in the backdrop.
        ReadPicture(1, gs.backdrop);
        do {
            StartRound();
            RunRally();
            EndRally();
        } while (gs.menuKey != kKeyEsc && !IsMatchDecided());
    }
}
