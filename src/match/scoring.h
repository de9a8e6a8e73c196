// The end of a rally: points, the score panel, and the round or match end.
#pragma once

// Own goals become a charge against the bat; then +10 to the last hitter,
// or +3 to every other bat in play.
void AwardPoints();
// The score panel restored from the backdrop, new scores drawn and shown at
// once; the field keeps the rally's last frame.
void RefreshScorePanel();
