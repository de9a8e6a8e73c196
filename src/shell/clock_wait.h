// The clock readings of the timed waits (the start-up wait and the flash of
// the options screen's hidden key).
#pragma once

#include <cstdint>

// Second and hundredths of the time of day into the given fields; the hour
// and minute go to counter and minute.
void ReadClock(uint16_t& second, uint16_t& hundredths);

// Hundredths of a second from secStart/hundStart to secNow/hundNow. The
// clock shows an earlier second once the minute has turned: a wait still
// ends on time across the turn of a minute, an hour or a day.
int ElapsedHundredths();
