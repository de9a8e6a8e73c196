// The ball, a shaded disc, and the fading trail of its last eight positions.
#pragma once

void DrawBall();
