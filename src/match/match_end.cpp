#include "match/match_end.h"

#include <cstdint>

#include "gfx/frame.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace {

constexpr uint8_t kFirstPlayerColour = 224;
constexpr unsigned kPulseStepMs = 100;
constexpr unsigned kPulseHoldMs = 1000;
constexpr unsigned kDimStepMs = 200;
constexpr unsigned kFadeStepMs = 100;
constexpr int kDimmestLevel = 31;

// Palette byte ranges that stay at full brightness over the dimmed screen.
struct ByteRange {
    int first, last;
};
constexpr ByteRange kHighlights[] = {
    {279, 287},  // colours 93..95
    {354, 383},  // 118..127
    {480, 527},  // 160..175
    {624, 671},  // 208..223
    {684, 707},  // 228..235
};

bool IsHighlightByte(int k) {
    for (const ByteRange& range : kHighlights)
        if (k >= range.first && k <= range.last) return true;
    return false;
}

// Red, yellow, green, blue for players 0..3.
void SetPlayerColour(int player, uint8_t level) {
    static constexpr bool kRed[4] = {true, true, false, false};
    static constexpr bool kGreen[4] = {false, true, true, false};
    static constexpr bool kBlue[4] = {false, false, false, true};
    platform::DacSetWriteIndex(static_cast<uint8_t>(kFirstPlayerColour + player));
    platform::DacWrite(kRed[player] ? level : 0);
    platform::DacWrite(kGreen[player] ? level : 0);
    platform::DacWrite(kBlue[player] ? level : 0);
}

// Keys pressed while a winner pulses are taken and thrown away, one a step.
void PulseStep(int player, uint8_t level) {
    SetPlayerColour(player, level);
    platform::Delay(kPulseStepMs);
    if (platform::KeyPressed()) gs.menuKey = platform::ReadKey();
}

void PulseWinner(int player) {
    for (int c = 0; c <= 63; ++c) PulseStep(player, static_cast<uint8_t>(c));
    platform::Delay(kPulseHoldMs);
    for (int c = 63; c >= 0; --c) PulseStep(player, static_cast<uint8_t>(c));
}

// Keys are left in the buffer here, so the key wait after the scoreboard can
// take one typed during the dimming.
void DimField() {
    for (int level = 63; level >= kDimmestLevel; --level) {
        platform::Delay(kDimStepMs);
        platform::DacSetWriteIndex(0);
        for (int k = 0; k < kPaletteBytes; ++k)
            platform::DacWrite(static_cast<uint8_t>(gs.gamePalette[k] * level / 63));
    }
}

void LoadHighlights() {
    for (const ByteRange& range : kHighlights) {
        platform::DacSetWriteIndex(static_cast<uint8_t>(range.first / 3));
        for (int k = range.first; k <= range.last; ++k) platform::DacWrite(gs.gamePalette[k]);
    }
}

// The highlights fade from full brightness, the rest from about the half
// the dimming left them at.
void FinalFade() {
    for (int level = 63; level >= 0; --level) {
        platform::Delay(kFadeStepMs);
        platform::DacSetWriteIndex(0);
        for (int k = 0; k < kPaletteBytes; ++k) {
            const int divisor = IsHighlightByte(k) ? 63 : 127;
            platform::DacWrite(static_cast<uint8_t>(gs.gamePalette[k] * level / divisor));
        }
    }
}

void DrawScoreDigit(int digit, int x, int y) { CopySheetTransparent(gs.backBuffer, 124 + 6 * digit, 0, 6, 9, x, y); }

}  // namespace

void ShowMatchEnd() {
    for (int p = 0; p <= 3; ++p)
        if (gs.score[p] >= 10 * gs.targetScoreTens) PulseWinner(p);
    DimField();
    LoadHighlights();
    DrawFinalScoreboard();
    Present();
    gs.menuKey = platform::ReadKey();
    FinalFade();
}

void DrawFinalScoreboard() {
    // The picture is kept in the sheet as two halves stacked one above the other.
    CopySheetOpaque(gs.backBuffer, 216, 0, 104, 93, 56, 54);
    CopySheetOpaque(gs.backBuffer, 216, 93, 104, 93, 160, 54);

    // Cover patches hide the labels of players 2 and 3 when they are not in play.
    if (gs.lastPaddle == 1) CopySheetTransparent(gs.backBuffer, 54, 0, 25, 7, 159, 99);
    if (gs.lastPaddle < 3) CopySheetTransparent(gs.backBuffer, 54, 0, 25, 7, 168, 120);

    // Only the last three digits show; leading zeros are left out.
    for (int p = 0; p <= gs.lastPaddle; ++p) {
        const uint16_t s = gs.score[p];
        const int x = scoreLabelX[p];
        const int y = scoreLabelY[p];
        DrawScoreDigit(s % 10, x + 16, y);
        if (s / 10 > 0) DrawScoreDigit(s / 10 % 10, x + 8, y);
        if (s / 100 > 0) DrawScoreDigit(s / 100 % 10, x, y);
    }
}
