// The start of every rally: round state reset and the serve.
#pragma once

// The serve step of StartRound: one draw for the side the ball starts from,
// then one for the sign of its small sideways drift.
void ServeBall();
