// A match: rounds of serve, rally and scoring.
#pragma once

// Resets the round, serves, shows the first frame and fades it in.
void StartRound();
// Runs rally frames until the ball leaves the field or the match is decided.
void RunRally();
// Scores the rally, shows the scores, waits for a key and fades out (or
// shows the match end).
void EndRally();
// A score reached the limit, or the bonus target decided the match.
bool IsMatchDecided();
