/*
 * Reads the clock into the shared state and measures waits shorter than a minute.
 */
#include "shell/clock_wait.h"

#include "platform/platform.h"
#include "state/game_state.h"

void ReadClock(uint16_t& second, uint16_t& hundredths) {
    const platform::TimeOfDay t = platform::GetTime();
    gs.counter = t.hour;
    gs.minute = t.minute;
    second = t.second;
    hundredths = t.hundredths;
}

int ElapsedHundredths() {
    constexpr int kHundredthsPerMinute = 6000;
    const int start = gs.secStart * 100 + gs.hundStart;
    const int now = gs.secNow * 100 + gs.hundNow;
    // From 59.90 to 0.10 seconds: 10 + 6000 - 5990 = 20.
    return now >= start ? now - start : now + kHundredthsPerMinute - start;
}
