// The end of a rally: points, the score panel, and the round or match end.
#pragma once

#include <cstdint>

// Own goals become a charge against the bat; then +10 to the last hitter,
// or +3 to every other bat in play.
void AwardPoints();
// The score panel restored from the backdrop, new scores drawn and shown at
// once; the field keeps the rally's last frame.
void RefreshScorePanel();
// A score at or above the limit of 10 x targetScoreTens; never without a
// limit. Unsigned, as the scores are.
bool ReachesLimit(uint16_t score);
