// Time in the browser. The game's waits hand the browser its turn:
// emscripten_sleep unwinds the game's stack (Asyncify) and winds it back
// when the timer fires, so keys, pads and the page's animation frames are
// taken in while the game waits, and its code stays one plain loop. The
// retrace grid runs in real time whatever the display's refresh, and its
// pace figures are kept for the page (Module.stats()).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform::web {

// performance.now(): milliseconds, steady.
double NowMs();

// One turn to the browser, back by `until` (NowMs) or a little later.
void SleepUntil(double until);
// Whether the page is out of sight (a tab in the background, a minimised
// window): the game then waits, as it does when the desktop game is stopped.
bool PageHidden();

// The 70.086 Hz grid in real time. A wake-up much later than asked (the page
// was hidden, the browser held us up) moves the grid to now: the game goes
// on at its pace, with no burst of frames to catch up.
class RetraceGrid {
public:
    // A wake-up this late moves the grid.
    static constexpr double kStallMs = 250;

    // The grid's origin is now; replays count their virtual clock from it.
    void Start(double now) { origin_ = now; }
    double Origin() const { return origin_; }
    // The next grid point after `now`, and its number.
    double NextPoint(double now, int64_t& index) const;
    // A wait for grid point `index`, due at `due`, ended at `woke`. `chained`:
    // the game waited for nothing else since the last retrace.
    void Reached(int64_t index, double due, double woke, bool chained);
    // A wait for a moment counted from the origin (a replay) ended late by this much.
    void Woke(double late);

    // The pace figures, as JSON; `reset` starts them afresh.
    std::string Figures(bool reset);

private:
    void Stalled(double late);

    double origin_ = 0;
    struct Counts {
        uint64_t retraces = 0;  // retrace waits
        uint64_t missed = 0;    // grid points passed between two retrace waits in a row
        uint64_t stalls = 0;    // times the grid moved
        int64_t firstIndex = -1, lastIndex = -1;
        double firstWake = 0, lastWake = 0;
        double lateSum = 0, lateMax = 0;
        // Sums for the least-squares line of wake-up time against retrace
        // number (counted from the first): its slope is the mean period,
        // which one late wake-up at either end hardly moves.
        double fitted = 0, sk = 0, st = 0, skk = 0, skt = 0;
    } counts_;
};

RetraceGrid& Grid();

}  // namespace platform::web
