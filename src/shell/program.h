// The program's entry, its start-up and its ways out.
#pragma once

// Runs the whole program: banner, start-up, the menu and matches, and a
// farewell. Never returns; every way out ends through the platform's Exit.
[[noreturn]] void ZelkoMain();

// Start-up up to the switch into graphics mode.
void StartUp();
// Start-up after the seeding: defaults, trig tables, the three buffers and
// the start-up read of ZELKO.PIC.
void PrepareGame();
// The settings every start begins with.
void SetDefaults();
// sinTable and cosTable for angles 0..628 hundredths of a radian.
void FillTrigTables();
