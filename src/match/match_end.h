// The match-end screen: winners' pulse, dimming, final scoreboard, fade.
#pragma once

void ShowMatchEnd();
void DrawFinalScoreboard();
