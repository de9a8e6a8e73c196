#include "pictures/sprites.h"

#include <string_view>

#include "draw/font.h"
#include "draw/palette.h"
#include "draw/widgets.h"
#include "pictures/menu_picture.h"

namespace mkpic {
namespace {

// ---------------------------------------------------------------- bats ----

// Bats are lit from the top left: shade level across the bar's six pixels,
// listed top to bottom (horizontal bats) or left to right (vertical bats).
constexpr int kAcrossShade[6] = {4, 7, 6, 5, 3, 1};
constexpr int kBatArtLength = 27;  // cap 13, middle 1, cap 13

// Pixels the game copies of each bat, by position along the bat (0..26) and
// across it (0..5); the rest round off the ends.
struct BatShape {
    int startTrim[6];  // horizontal bats: pixels left out at the left end, per row
    int endTrim[6];    // ... and at the right end
};
constexpr BatShape kTopBatShape = {{1, 0, 0, 0, 1, 2}, {1, 0, 0, 0, 1, 2}};
constexpr BatShape kBottomBatShape = {{2, 1, 0, 0, 0, 1}, {2, 1, 0, 0, 0, 1}};

bool HorizontalCopied(const BatShape& s, int along, int across) {
    if (along < 0 || along >= kBatArtLength) return false;
    return along >= s.startTrim[across] && along <= kBatArtLength - 1 - s.endTrim[across];
}

bool VerticalCopied(int along, int across) {
    if (along < 0 || along >= kBatArtLength) return false;
    if (along == 0 || along == kBatArtLength - 1) return across >= 1 && across <= 3;
    if (along == 1 || along == kBatArtLength - 2) return across <= 4;
    return true;
}

// Steel tips, a dark seam, the player's colour with two lamps in the player
// colour itself (they pulse with the winner's colour at the end of a match).
uint8_t BatPixel(int player, int along, int across, bool edge) {
    int level = kAcrossShade[across] - (edge ? 2 : 0);
    if (along <= 3 || along >= kBatArtLength - 4) return RampAt(pal::kGrey, 15, 2 + level * 12 / 7);
    if (along == 4 || along == kBatArtLength - 5) return RampAt(pal::kGrey, 15, 1 + level / 3);
    const bool lamp = (along == 6 || along == 7 || along == 19 || along == 20) && (across == 2 || across == 3);
    if (lamp) return static_cast<uint8_t>(pal::kPlayer + player);
    return PlayerShade(player, level);
}

void DrawHorizontalBat(Canvas& s, int x0, int player, const BatShape& shape) {
    for (int across = 0; across < 6; ++across)
        for (int along = 0; along < kBatArtLength; ++along) {
            const bool edge = HorizontalCopied(shape, along, across) && (!HorizontalCopied(shape, along - 1, across) ||
                                                                         !HorizontalCopied(shape, along + 1, across));
            s.Set(x0 + along, across, BatPixel(player, along, across, edge));
        }
}

void DrawVerticalBat(Canvas& s, int x0, int player) {
    constexpr int kTop = 6;
    for (int along = 0; along < kBatArtLength; ++along)
        for (int across = 0; across < 6; ++across) {
            const bool edge = VerticalCopied(along, across) &&
                              (!VerticalCopied(along - 1, across) || !VerticalCopied(along + 1, across));
            s.Set(x0 + across, kTop + along, BatPixel(player, along, across, edge));
        }
}

// -------------------------------------------------------------- digits ----

constexpr const char* kDigits7[10][7] = {
    {".#####.", "##...##", "##..###", "##.#.##", "###..##", "##...##", ".#####."},
    {"...##..", "..###..", ".####..", "...##..", "...##..", "...##..", ".######"},
    {".#####.", "##...##", ".....##", "..####.", ".##....", "##.....", "#######"},
    {"######.", ".....##", ".....##", "..####.", ".....##", ".....##", "######."},
    {"...###.", "..####.", ".##.##.", "##..##.", "#######", "....##.", "....##."},
    {"#######", "##.....", "######.", ".....##", ".....##", "##...##", ".#####."},
    {".#####.", "##.....", "##.....", "######.", "##...##", "##...##", ".#####."},
    {"#######", ".....##", "....##.", "...##..", "..##...", "..##...", "..##..."},
    {".#####.", "##...##", "##...##", ".#####.", "##...##", "##...##", ".#####."},
    {".#####.", "##...##", "##...##", ".######", ".....##", ".....##", ".#####."},
};

constexpr const char* kDigits6x9[10][9] = {
    {".####.", "##..##", "##..##", "##.###", "###.##", "##..##", "##..##", "##..##", ".####."},
    {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "######"},
    {".####.", "##..##", "....##", "....##", "...##.", "..##..", ".##...", "##....", "######"},
    {".####.", "##..##", "....##", "....##", "..###.", "....##", "....##", "##..##", ".####."},
    {"...##.", "..###.", ".####.", "##.##.", "##.##.", "######", "...##.", "...##.", "...##."},
    {"######", "##....", "##....", "#####.", "....##", "....##", "....##", "##..##", ".####."},
    {".####.", "##..##", "##....", "##....", "#####.", "##..##", "##..##", "##..##", ".####."},
    {"######", "....##", "....##", "...##.", "...##.", "..##..", "..##..", "..##..", "..##.."},
    {".####.", "##..##", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", ".####."},
    {".####.", "##..##", "##..##", "##..##", ".#####", "....##", "....##", "##..##", ".####."},
};

// Digits are drawn by the game with colour 0 left out; each row gets its own
// colour, and the right and bottom edge of each stroke a darker one for depth.
template <int W, int H>
void DrawDigitStrip(Canvas& s, int x0, int y0, const char* const (&glyphs)[10][H], const std::vector<uint8_t>& rows,
                    const std::vector<uint8_t>& edges) {
    for (int d = 0; d < 10; ++d)
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                if (glyphs[d][j][i] != '#') continue;
                const bool rightOpen = i + 1 >= W || glyphs[d][j][i + 1] != '#';
                const bool belowOpen = j + 1 >= H || glyphs[d][j + 1][i] != '#';
                s.Set(x0 + W * d + i, y0 + j, (rightOpen && belowOpen) ? edges[j] : rows[j]);
            }
}

void DrawDigit7(Canvas& c, int x, int y, int d, const std::vector<uint8_t>& rows) {
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i)
            if (kDigits7[d][j][i] == '#') c.Set(x + i, y + j, rows[j]);
}

// ------------------------------------------------------------- options ----

// Options panel, in panel coordinates (the game lays it at (77, 94)). The
// items sit on the cursor rows; the three values stand in a column of equal
// boxes, each digit where the game writes it, with a word that says what it
// counts.
constexpr int kItemTop[4] = {8, 27, 46, 65};
constexpr const char* kOptionLabels[4] = {"PLAYERS", "SCORE LIMIT", "SERVE SPEED", "DONE"};
constexpr int kPlayerDigitX = 165 - kOptionsPanelX, kPlayerDigitY = 102 - kOptionsPanelY;
constexpr int kServeDigitX = 193 - kOptionsPanelX, kServeDigitY = 140 - kOptionsPanelY;
constexpr int kLimitAreaX = 157 - kOptionsPanelX, kLimitAreaY = 119 - kOptionsPanelY;
constexpr int kLimitAreaW = 82, kLimitAreaH = 10;
constexpr int kLimitDigitX = 160 - kOptionsPanelX, kLimitDigitY = 121 - kOptionsPanelY;
constexpr int kOptionDigit = 7;
// Value boxes: one width for all three; inside each, two rows free above and
// below the digit, four columns before the limit's tens digit.
constexpr int kValueBoxRoom = 2;
constexpr int kValueBoxX = kLimitDigitX - 5, kValueBoxW = 82, kValueBoxH = kOptionDigit + 2 * kValueBoxRoom + 2;
constexpr int ValueBoxTop(int digitY) { return digitY - kValueBoxRoom - 1; }
constexpr int kWordGap = 5;  // between a value and its word, as between two words
// The hidden marks run along the DONE row, as wide as the value boxes.
constexpr int kLedCount = 10, kLedPitch = 8, kLedSize = 6;
constexpr int kLedX = kValueBoxX + (kValueBoxW - kLedCount * kLedPitch) / 2;
constexpr int kLedY = kItemTop[3] - 1;
static_assert(kValueBoxX + kValueBoxW <= kLimitAreaX + kLimitAreaW, "the limit area holds the box's right edge");
static_assert(ValueBoxTop(kLimitDigitY) < kLimitAreaY &&
                  ValueBoxTop(kLimitDigitY) + kValueBoxH - 1 > kLimitAreaY + kLimitAreaH - 1,
              "the limit area lies inside its box's rows");

uint8_t OptionsPanelFace() { return RampAt(pal::kSteel, 16, 3); }
uint8_t ValueWellFill() { return RampAt(pal::kNavy, 16, 0); }

std::vector<uint8_t> OptionDigitRows() { return RampRows(pal::kFire, 16, 15, 9, 7); }

void ValueBox(Canvas& c, int digitY) {
    Well(c, kValueBoxX, ValueBoxTop(digitY), kValueBoxW, kValueBoxH, ValueWellFill());
}

// Ten hidden marks, one per speed gain 0..9: black in the menu palette, so
// only the hidden key's flash shows which of them is meant. Unlit, they are
// the slots of a vent grille, a fitting of the panel that asks for no label.
void DrawHiddenMarks(Canvas& p) {
    constexpr int kPlateY = kLedY - 2, kPlateH = kLedSize + 4;
    Well(p, kValueBoxX, kPlateY, kValueBoxW, kPlateH, RampAt(pal::kSteel, 16, 2), RampAt(pal::kSteel, 16, 0),
         RampAt(pal::kSteel, 16, 6));
    for (int k = 0; k < kLedCount; ++k) {
        const uint8_t slot = static_cast<uint8_t>(pal::kHidden + k);
        // A slanted slot three pixels wide, its lower lip catching the light.
        for (int j = 0; j < kLedSize; ++j) {
            const int x = kLedX + kLedPitch * k + 1 + (kLedSize - 1 - j) / 2;
            for (int i = 0; i < 3; ++i) p.Set(x + i, kLedY + j, slot);
            p.Set(x + 3, kLedY + j, RampAt(pal::kSteel, 16, 5));
        }
    }
}

// The panel with either "0 POINTS" after the place of the limit's tens digit
// (so that digit 3 reads "30 POINTS") or "NO LIMIT" there.
Canvas OptionsPanel(bool noLimit) {
    Canvas p(kOptionsPanelW, kOptionsPanelH);
    RaisedPanel(p, 0, 0, kOptionsPanelW, kOptionsPanelH, OptionsPanelFace());
    TextStyle label;
    label.rows = RampRows(pal::kGrey, 15, 14, 9, 7);
    label.shadow = RampAt(pal::kSteel, 16, 0);
    for (int k = 0; k < 4; ++k) DrawText(p, 8, kItemTop[k], kOptionLabels[k], label);
    // Boxes flat around each digit and around the pixels one off it that the
    // game reads as the digit's background.
    TextStyle word;
    word.rows = RampRows(pal::kTeal, 16, 15, 10, 7);
    ValueBox(p, kPlayerDigitY);
    DrawText(p, kPlayerDigitX + kOptionDigit + kWordGap, kPlayerDigitY, "BATS", word);
    ValueBox(p, kLimitDigitY);
    if (noLimit) {
        DrawText(p, kLimitDigitX, kLimitDigitY, "NO LIMIT", word);
    } else {
        const int onesX = kLimitDigitX + kOptionDigit + 1;
        DrawDigit7(p, onesX, kLimitDigitY, 0, OptionDigitRows());
        DrawText(p, onesX + kOptionDigit + kWordGap, kLimitDigitY, "POINTS", word);
    }
    ValueBox(p, kServeDigitY);
    DrawText(p, kServeDigitX - kWordGap - TextWidth("LEVEL"), kServeDigitY, "LEVEL", word);
    DrawHiddenMarks(p);
    return p;
}

// ---------------------------------------------------------- cursor gem ----

// A spinning gem: the light sweeps across its four facets over the eight frames.
void DrawCursorFrames(Canvas& s, int x0, int y0) {
    const uint8_t back = MenuBoxFill();
    for (int f = 0; f < 8; ++f) {
        const int fx = x0 + 8 * f;
        FillRect(s, fx, y0, 8, 8, back);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int ax = 2 * x - 7, ay = 2 * y - 7;  // doubled offsets from the centre
                const int r = (ax < 0 ? -ax : ax) + (ay < 0 ? -ay : ay);
                if (r > 8) continue;
                // Facet by quadrant; the lit facet turns with the frame.
                const int facet = (ax < 0 ? 0 : 1) + (ay < 0 ? 0 : 2);
                static constexpr int kFacetAngle[4] = {0, 2, 6, 4};  // in eighths of a turn
                int diff = (kFacetAngle[facet] - f + 8) % 8;
                if (diff > 4) diff = 8 - diff;
                int level = 7 - diff * 3 / 2;
                if (r >= 7) level -= 2;
                if (ax * ax + ay * ay <= 2) level = 7;
                s.Set(fx + x, y0 + y, RampAt(pal::kIce, 8, level));
            }
        // A glint that travels along the rim.
        static constexpr int kGlint[8][2] = {{3, 0}, {5, 1}, {6, 3}, {5, 5}, {4, 6}, {2, 5}, {1, 3}, {2, 1}};
        s.Set(fx + kGlint[f][0], y0 + kGlint[f][1], RampAt(pal::kGrey, 15, 14));
    }
}

// ---------------------------------------------------------- scoreboard ----

// Labels and score places on the scoreboard, in screen coordinates: each
// player's score is written at scoreLabelX/Y, hundreds, tens, ones 8 apart,
// 6 x 9 each.
constexpr int kScoreLabelX[4] = {115, 120, 190, 200};
constexpr int kScoreLabelY[4] = {95, 120, 100, 120};
constexpr int kBoardDigitH = 9, kBoardDigitsW = 22;
// The labels of the players who may be absent sit exactly under the cover
// patch.
constexpr int kCoverX[4] = {0, 0, 159, 168};
constexpr int kCoverY[4] = {0, 0, 99, 120};
constexpr int kCoverW = 25, kCoverH = 7;

// A label: the player's chip, a gap, the name.
constexpr int kChip = 7, kChipGap = 2, kNameW = 9;
constexpr int kLabelW = kChip + kChipGap + kNameW;
// Label columns, board x: the right one as far left as the cover patches let
// both labels start (player 2's ends inside its patch, player 3's starts in
// its patch); the left one as far from its scores as player 2's is from his.
constexpr int kLabelXRight[2] = {kCoverX[2] + kCoverW - kLabelW - kScoreboardX, kCoverX[3] - kScoreboardX};
constexpr int kLabelGap = kScoreLabelX[2] - kCoverX[2] - kCoverW;
constexpr int kLabelXLeft = kScoreLabelX[0] - kScoreboardX - kLabelGap - kLabelW;
static_assert(kLabelXRight[0] >= kCoverX[2] - kScoreboardX, "player 2's label inside its cover patch");
static_assert(kLabelXRight[1] + kLabelW <= kCoverX[3] + kCoverW - kScoreboardX, "player 3's label inside its patch");

// Rows of the labels, board y: those of players 0 and 1 centred on their
// scores, those of 2 and 3 where their cover patches are.
constexpr int LabelY(int p) {
    return p >= 2 ? kCoverY[p] - kScoreboardY : kScoreLabelY[p] - kScoreboardY + (kBoardDigitH - kFontHeight) / 2;
}

// The row bands behind each row of players, board coordinates: equally tall,
// each centred on what stands in it, labels and scores of its two players.
constexpr int kBandH = 20;
constexpr int ScoreY(int p) { return kScoreLabelY[p] - kScoreboardY; }
constexpr int Min(int a, int b) { return a < b ? a : b; }
constexpr int Max(int a, int b) { return a > b ? a : b; }
constexpr int BandTop(int p, int q) {
    const int top = Min(Min(LabelY(p), ScoreY(p)), Min(LabelY(q), ScoreY(q)));
    const int bottom = Max(Max(LabelY(p) + kFontHeight, ScoreY(p) + kBoardDigitH),
                           Max(LabelY(q) + kFontHeight, ScoreY(q) + kBoardDigitH)) -
                       1;
    return (top + bottom + 1) / 2 - kBandH / 2;
}
constexpr int kBandTop[2] = {BandTop(0, 2), BandTop(1, 3)};
constexpr int kBandLeft = kLabelXLeft - 5;
constexpr int kBandRight = kScoreLabelX[3] - kScoreboardX + kBoardDigitsW - 1 + 5;
static_assert(kBandTop[0] + kBandH < kBandTop[1], "the two bands stand apart");
static_assert(ScoreY(0) > kBandTop[0] && ScoreY(2) + kBoardDigitH < kBandTop[0] + kBandH - 1, "scores inside band A");

uint8_t BoardFill() { return RampAt(pal::kHiViolet, 16, 2); }
// Inside a row band: the labels and scores of absent players stand on it, so
// the cover patch is painted in it.
uint8_t BandFill() { return RampAt(pal::kHiViolet, 16, 4); }

void DrawScoreboard(Canvas& s) {
    Canvas b(kScoreboardW, kScoreboardH);
    const uint8_t fill = BoardFill();
    // Only highlight colours: they stay bright over the dimmed field.
    FillRect(b, 0, 0, kScoreboardW, kScoreboardH, RampAt(pal::kHiSteel, 16, 0));
    Bevel(b, 1, 1, kScoreboardW - 2, kScoreboardH - 2, RampAt(pal::kHiSteel, 16, 15), RampAt(pal::kHiSteel, 16, 5));
    Bevel(b, 2, 2, kScoreboardW - 4, kScoreboardH - 4, RampAt(pal::kHiSteel, 16, 11), RampAt(pal::kHiSteel, 16, 7));
    Bevel(b, 3, 3, kScoreboardW - 6, kScoreboardH - 6, RampAt(pal::kHiSteel, 16, 3), RampAt(pal::kHiSteel, 16, 12));
    FillRect(b, 4, 4, kScoreboardW - 8, kScoreboardH - 8, fill);
    // Title band.
    for (int y = 6; y < 26; ++y)
        HLine(b, 6, kScoreboardW - 7, y, RampAt(pal::kHiViolet, 16, 3 + (y < 16 ? (y - 6) / 2 : (25 - y) / 2)));
    TextStyle title;
    title.rows = RampRows(pal::kHiGold, 10, 9, 3, 14);
    title.shadow = RampAt(pal::kHiViolet, 16, 0);
    const Mask t = LargeTextMask("FINAL SCORE");
    DrawMask(b, t, kScoreboardW / 2 - t.width / 2, 9, title);
    HLine(b, 6, kScoreboardW - 7, 27, RampAt(pal::kHiGold, 10, 6));
    HLine(b, 6, kScoreboardW - 7, 28, RampAt(pal::kHiGold, 10, 2));

    // One band per row of players, so that label and score read as one row
    // however far apart the game writes them; a divider between the columns.
    for (int row = 0; row < 2; ++row) {
        const int y0 = kBandTop[row];
        FillRect(b, kBandLeft, y0, kBandRight - kBandLeft + 1, kBandH, BandFill());
        Bevel(b, kBandLeft, y0, kBandRight - kBandLeft + 1, kBandH, RampAt(pal::kHiViolet, 16, 7),
              RampAt(pal::kHiViolet, 16, 0));
    }
    const int dividerX = (kScoreLabelX[1] - kScoreboardX + kBoardDigitsW + kLabelXRight[0]) / 2;
    VLine(b, dividerX, kBandTop[0] + 1, kBandTop[1] + kBandH - 2, RampAt(pal::kHiViolet, 16, 1));
    VLine(b, dividerX + 1, kBandTop[0] + 1, kBandTop[1] + kBandH - 2, RampAt(pal::kHiViolet, 16, 6));
    for (int p = 0; p < 4; ++p) {
        const int lx = p < 2 ? kLabelXLeft : kLabelXRight[p - 2];
        const int ly = LabelY(p);
        PlayerChip(b, lx, ly, p, true);
        TextStyle name;
        name.rows = {static_cast<uint8_t>(pal::kHiPlayer + 2 * p)};
        static constexpr const char* kNames[4] = {"P1", "P2", "P3", "P4"};
        DrawText(b, lx + kChip + kChipGap, ly, kNames[p], name);
    }
    // The key prompt on a plate let into the bottom of the frame: below the
    // bands there is no room for it inside.
    const std::string_view prompt = "PRESS A KEY";
    const int plateW = TextWidth(prompt) + 12, plateX = kScoreboardW / 2 - plateW / 2;
    const int plateY = kBandTop[1] + kBandH + 2, plateH = kScoreboardH - 1 - plateY;
    FillRect(b, plateX - 1, plateY - 1, plateW + 2, plateH + 2, RampAt(pal::kHiSteel, 16, 0));
    Bevel(b, plateX, plateY, plateW, plateH, RampAt(pal::kHiSteel, 16, 15), RampAt(pal::kHiSteel, 16, 5));
    FillRect(b, plateX + 1, plateY + 1, plateW - 2, plateH - 2, RampAt(pal::kHiSteel, 16, 11));
    TextStyle foot;
    foot.rows = {RampAt(pal::kHiViolet, 16, 1)};
    DrawText(b, plateX + 6, plateY + (plateH - kFontHeight) / 2, prompt, foot);
    // The game lays the left half from (216, 0) and the right half from (216, 93).
    CopyRect(b, 0, 0, 104, kScoreboardH, s, 216, 0);
    CopyRect(b, 104, 0, 104, kScoreboardH, s, 216, 93);
}

// The cover patch is drawn with colour 0 left out, so every pixel is the
// band's own colour where the label stood.
void DrawCoverPatch(Canvas& s) { FillRect(s, 54, 0, kCoverW, kCoverH, BandFill()); }

// --------------------------------------------------------- bonus target ----

struct Span {
    int x, y, w;
};
constexpr Span kCore[] = {{21, 6, 7}, {20, 7, 9}, {19, 8, 11}, {19, 9, 11}, {19, 10, 11}, {20, 11, 9}};
constexpr Span kLeftWing[] = {{15, 7, 1}, {14, 8, 3}, {13, 9, 6}, {12, 10, 7}, {13, 11, 7}, {14, 12, 3}};
constexpr Span kRightWing[] = {{33, 7, 1}, {32, 8, 3}, {30, 9, 6}, {30, 10, 7}, {29, 11, 7}, {32, 12, 3}};
constexpr Span kBurst[] = {{19, 13, 17}, {14, 14, 25}, {13, 15, 27}, {12, 16, 29}, {12, 17, 30},
                           {12, 18, 30}, {12, 19, 30}, {12, 20, 30}, {13, 21, 29}, {13, 22, 28},
                           {14, 23, 26}, {15, 24, 24}, {16, 25, 21}, {20, 26, 17}};

}  // namespace

// Every pixel of every span is painted: the game copies the rows whole.
void DrawBonusTarget(Canvas& s, int ox, int oy) {
    for (const Span& r : kCore)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const int dx = 2 * x - 45, dy = 4 * r.y - 34;  // from the orb's lit spot, doubled
            int level = 15 - (dx * dx + dy * dy) / 18;
            if (level < 3) level = 3;
            const bool rim = x == r.x || x == r.x + r.w - 1 || r.y == 11;
            s.Set(ox + x, oy + r.y, RampAt(pal::kViolet, 16, rim ? level - 4 : level));
        }
    s.Set(ox + 24, oy + 9, pal::kPulseCore);
    s.Set(ox + 25, oy + 9, pal::kPulseCore);
    s.Set(ox + 24, oy + 10, pal::kPulseCore);
    s.Set(ox + 25, oy + 10, pal::kPulseCore);
    s.Set(ox + 22, oy + 7, RampAt(pal::kGrey, 15, 14));
    auto wing = [&](const Span(&rows)[6], bool left) {
        for (const Span& r : rows)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const bool outer = left ? x == r.x : x == r.x + r.w - 1;
                const bool inner = left ? x == r.x + r.w - 1 : x == r.x;
                int level = 13 - (r.y - 7) * 2;
                if (outer) level -= 5;
                if (inner) level -= 3;
                s.Set(ox + x, oy + r.y, RampAt(pal::kTeal, 16, level));
            }
    };
    wing(kLeftWing, true);
    wing(kRightWing, false);
}

namespace {

void DrawBurst(Canvas& s) {
    for (const Span& r : kBurst)
        for (int x = r.x; x < r.x + r.w; ++x) {
            // Distance from the centre, the burst being twice as wide as tall.
            const int dx = 2 * x - 53, dy = (2 * r.y - 39) * 2;
            const int d = ISqrt(dx * dx + dy * dy);  // 0 .. about 30
            int level = 15 - d / 2 + (Hash(x, r.y, 11) & 3) - 1;
            // Flying sparks among the flames.
            if ((Hash(x, r.y, 5) & 31) == 0) level = 15;
            s.Set(x, r.y, RampAt(pal::kFire, 16, level < 1 ? 1 : level));
        }
}

}  // namespace

Canvas DrawSpriteSheet(const Canvas& menuPicture) {
    Canvas s(kSheetWidth, kSheetHeight);
    DrawHorizontalBat(s, 0, 1, kBottomBatShape);
    DrawHorizontalBat(s, 27, 0, kTopBatShape);
    DrawVerticalBat(s, 0, 2);
    DrawVerticalBat(s, 6, 3);
    DrawCoverPatch(s);

    DrawDigitStrip<6, 9>(s, 124, 0, kDigits6x9, RampRows(pal::kHiGold, 10, 9, 4, 9),
                         RampRows(pal::kHiGold, 10, 5, 1, 9));
    DrawDigitStrip<7, 7>(s, 54, 7, kDigits7, RampRows(pal::kAmber, 16, 15, 10, 7), RampRows(pal::kAmber, 16, 9, 6, 7));
    DrawDigitStrip<7, 7>(s, 54, 14, kDigits7, OptionDigitRows(), RampRows(pal::kFire, 16, 8, 5, 7));
    // The no-limit picture: the panel's limit area with NO LIMIT in it.
    CopyRect(OptionsPanel(true), kLimitAreaX, kLimitAreaY, kLimitAreaW, kLimitAreaH, s, 126, 12);
    DrawCursorFrames(s, 54, 21);
    CopyRect(OptionsPanel(false), 0, 0, kOptionsPanelW, kOptionsPanelH, s, 0, 33);
    DrawScoreboard(s);
    DrawBonusTarget(s, 0, 0);
    DrawBurst(s);
    // What the options panel covers, put back when the options screen closes.
    CopyRect(menuPicture, kOptionsPanelX, kOptionsPanelY, kOptionsPanelW, kOptionsPanelH, s, 0, 110);
    return s;
}

}  // namespace mkpic
