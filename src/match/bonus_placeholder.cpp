// Empty steps until the bonus target, the palette pulse and the match-end
// screen are built; each keeps its place in the rally and at the match end.
#include "match/bonus.h"
#include "match/match_end.h"
#include "render/bonus_sprites.h"
#include "render/pulse.h"

void CheckBonusHits() {}
void MoveBonus() {}
void AdvanceBonus() {}
void TrySpawnBonus() {}
void DrawBonus() {}
void DrawBonusBurst() {}
void PulsePalette() {}
void ShowMatchEnd() {}
void DrawFinalScoreboard() {}
