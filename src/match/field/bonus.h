// The bonus target: spawn, orbit, hit tests and the burst's timing.
#pragma once

// Rally step 5: the moved ball against the standing target's pieces.
void CheckBonusHits();
// Rally step 10: a standing target turns and moves along its orbit.
void MoveBonus();
// Rally step 13: draws the target, advances the burst, or tries a spawn.
void AdvanceBonus();
// The chance that a new target is put up (from AdvanceBonus).
void TrySpawnBonus();
