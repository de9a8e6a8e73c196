#include "pictures/credits_picture.h"

#include <initializer_list>
#include <string_view>

#include "draw/font.h"
#include "draw/palette.h"
#include "draw/widgets.h"
#include "pictures/menu_picture.h"

namespace mkpic {
namespace {

constexpr int kCardX = 6, kCardY = 22, kCardW = 308, kCardH = 175;

// The little field in the middle of the bat diagram, far enough in that the
// left player's tag fits between the card's edge and it.
constexpr int kMiniX = 60, kMiniY = 54, kMiniSize = 48;
constexpr int kSideGap = 6;  // between the little field and the side keys
constexpr int kTagGap = 4;   // ... and the side tags

const char kLeftKey[] = {kArrowLeft, 0};
const char kRightKey[] = {kArrowRight, 0};
const char kUpKey[] = {kArrowUp, 0};
const char kDownKey[] = {kArrowDown, 0};

TextStyle Plain(uint8_t colour) {
    TextStyle s;
    s.rows = {colour};
    return s;
}

TextStyle Heading() {
    TextStyle s;
    s.rows = RampRows(pal::kFire, 16, 15, 9, kFontHeight);
    s.shadow = 0;
    return s;
}

uint8_t Body() { return RampAt(pal::kGrey, 15, 13); }

void DrawMiniField(Canvas& c) {
    const int x0 = kMiniX, y0 = kMiniY, n = kMiniSize;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool odd = ((x / 8) + (y / 8)) & 1;
            c.Set(x0 + x, y0 + y, RampAt(pal::kNavy, 16, odd ? 4 : 3));
        }
    Bevel(c, x0 - 1, y0 - 1, n + 2, n + 2, RampAt(pal::kSteel, 16, 1), RampAt(pal::kSteel, 16, 10));
    // Corner deflectors.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int mx = x < n / 2 ? x : n - 1 - x, my = y < n / 2 ? y : n - 1 - y;
            if (mx + my < 6)
                c.Set(x0 + x, y0 + y, RampAt(pal::kAmber, 16, 8));
            else if (mx + my == 6)
                c.Set(x0 + x, y0 + y, RampAt(pal::kTeal, 16, 12));
        }
    // The four bats, each in its player's colours.
    for (int k = 0; k < 14; ++k)
        for (int d = 0; d < 2; ++d) {
            const int t = n / 2 - 7 + k;
            const int lv = d == 0 ? 7 : 4;
            c.Set(x0 + t, y0 + d, PlayerShade(0, lv));
            c.Set(x0 + t, y0 + n - 1 - d, PlayerShade(1, lv));
            c.Set(x0 + d, y0 + t, PlayerShade(2, lv));
            c.Set(x0 + n - 1 - d, y0 + t, PlayerShade(3, lv));
        }
    // The ball with its trail.
    for (int k = 0; k < 5; ++k) c.Set(x0 + 16 + 2 * k, y0 + 32 - 2 * k, RampAt(pal::kTeal, 16, 6 + 2 * k));
    static constexpr int kBall[3][3] = {{11, 12, 11}, {12, 15, 12}, {11, 12, 11}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) c.Set(x0 + 26 + i, y0 + 21 + j, static_cast<uint8_t>(kBall[j][i]));
}

// "P1 TOP" with the player's chip.
void PlayerTag(Canvas& c, int x, int y, int p, std::string_view text) {
    PlayerChip(c, x, y, p);
    TextStyle s = Plain(static_cast<uint8_t>(pal::kHiPlayer + 2 * p));
    s.shadow = 0;
    DrawText(c, x + 10, y, text, s);
}

int TagWidth(std::string_view text) { return 10 + TextWidth(text); }

void DrawBatKeys(Canvas& c) {
    const int cx = kMiniX + kMiniSize / 2;
    const int gap = 4;
    // Top: keys 1 and 2 move the bat left and right.
    {
        const std::string_view tag = "P1 TOP";
        PlayerTag(c, cx - TagWidth(tag) / 2, kMiniY - 26, 0, tag);
        const int w = KeycapWidth("1") + gap + TextWidth(kLeftKey) + 6 + TextWidth(kRightKey) + gap + KeycapWidth("2");
        int x = cx - w / 2;
        x += Keycap(c, x, kMiniY - 15, "1") + gap;
        DrawText(c, x, kMiniY - 13, kLeftKey, Body());
        x += TextWidth(kLeftKey) + 6;
        DrawText(c, x, kMiniY - 13, kRightKey, Body());
        x += TextWidth(kRightKey) + gap;
        Keycap(c, x, kMiniY - 15, "2");
    }
    // Bottom: the arrow keys.
    {
        const int w = KeycapWidth(kLeftKey) + gap + KeycapWidth(kRightKey);
        int x = cx - w / 2;
        x += Keycap(c, x, kMiniY + kMiniSize + 4, kLeftKey) + gap;
        Keycap(c, x, kMiniY + kMiniSize + 4, kRightKey);
        const std::string_view tag = "P2 BOTTOM";
        PlayerTag(c, cx - TagWidth(tag) / 2, kMiniY + kMiniSize + 19, 1, tag);
    }
    // Left and right: up and down keys stacked beside the field.
    struct Side {
        int p;
        const char* tag;
        const char* up;
        const char* down;
        int x;
    };
    const Side sides[2] = {{2, "P3 LEFT", "0", "P", kMiniX - kTagGap - TagWidth("P3 LEFT")},
                           {3, "P4 RIGHT", "G", "V", kMiniX + kMiniSize + kTagGap}};
    for (const Side& s : sides) {
        PlayerTag(c, s.x, kMiniY + 4, s.p, s.tag);
        const bool left = s.p == 2;
        const int keyX = left ? kMiniX - kSideGap - KeycapWidth(s.up) : kMiniX + kMiniSize + kSideGap;
        const int arrowX = left ? keyX - 8 : keyX + KeycapWidth(s.up) + 3;
        Keycap(c, keyX, kMiniY + 16, s.up);
        DrawText(c, arrowX, kMiniY + 18, kUpKey, Body());
        Keycap(c, keyX, kMiniY + 31, s.down);
        DrawText(c, arrowX, kMiniY + 33, kDownKey, Body());
    }
}

// A line of keys followed by what they do; returns nothing, advances nothing.
void KeyLine(Canvas& c, int x, int y, std::initializer_list<const char*> keys, std::string_view what) {
    for (const char* k : keys) x += Keycap(c, x, y, k) + 2;
    DrawText(c, x + 3, y + 2, what, Body());
}

void DrawMenuKeys(Canvas& c) {
    const int x = 168, x2 = x + 62;  // two columns of keys in the menu lines
    DrawText(c, x, 27, "IN THE MENUS", Heading());
    KeyLine(c, x, 37, {"P"}, "PLAY");
    KeyLine(c, x2, 37, {"O"}, "OPTIONS");
    // As the menu names it; too wide for the first column.
    KeyLine(c, x, 49, {"Q", "ESC"}, "QUIT");
    KeyLine(c, x2, 49, {"C"}, "HOW TO PLAY");
    KeyLine(c, x, 61, {kUpKey, kDownKey}, "PICK AN ITEM");
    KeyLine(c, x, 73, {"ENTER", "SPACE"}, "CHOOSE IT");
    DrawText(c, x, 88, "IN A RALLY", Heading());
    KeyLine(c, x, 98, {"ESC"}, "QUITS THE GAME");
    // The field stands still after a rally until a key.
    DrawText(c, x, 112, "AFTER A RALLY", Heading());
    KeyLine(c, x, 122, {"ANY KEY"}, "NEXT BALL");
    KeyLine(c, x, 134, {"ESC"}, "BACK TO THE MENU");
}

// Any key closes the card: said on a plate of its own beside the title,
// where the eye looks for the way out, clear of the stars.
void DrawWayBack(Canvas& c) {
    constexpr int kPlateY = 2, kFrame = 3, kGap = 4;
    const std::string_view back = "BACK";
    const int w = 2 * kFrame + 2 + KeycapWidth("ANY KEY") + kGap + TextWidth(back) + 2;
    const int x = kCardX + kCardW - w;
    RaisedPanel(c, x, kPlateY, w, kKeycapHeight + 2 * kFrame, RampAt(pal::kNavy, 16, 1));
    const int keyX = x + kFrame + 2;
    Keycap(c, keyX, kPlateY + kFrame, "ANY KEY");
    DrawText(c, keyX + KeycapWidth("ANY KEY") + kGap, kPlateY + kFrame + 2, back, Body());
}

void DrawScoring(Canvas& c) {
    const int x = 16, y = 148;
    DrawText(c, x, y, "SCORING", Heading());
    TextStyle credit = Plain(RampAt(pal::kSteel, 16, 10));
    const std::string_view who = "ZELKO 1.00 BY THE ZELKO TEAM";
    DrawText(c, kCardX + kCardW - 8 - TextWidth(who), y, who, credit);
    const TextStyle pts = Plain(RampAt(pal::kFire, 16, 14));
    struct Rule {
        const char* points;
        const char* text;
    };
    static constexpr Rule kRules[] = {
        {"+10", "TO THE LAST BAT TO TOUCH THE BALL"},
        {"+3", "TO EVERY OTHER BAT ON AN OWN GOAL OR UNTOUCHED SERVE"},
        {"+1", "FOR A WING OF THE BONUS TARGET, +3 FOR ITS CORE"},
        {"", "A BAT KEY STARTS THE BAT, THE SAME KEY AGAIN STOPS IT"},
    };
    int ry = y + 9;
    for (const Rule& r : kRules) {
        DrawText(c, x + 2, ry, r.points, pts);
        DrawText(c, x + 24, ry, r.text, Body());
        ry += 9;
    }
}

}  // namespace

Canvas DrawCreditsPicture() {
    Canvas c(320, 200);
    DrawNightBackdrop(c);
    TextStyle title;
    title.rows = RampRows(pal::kFire, 16, 15, 7, 14);
    title.outline = 0;
    title.shadow = RampAt(pal::kViolet, 16, 4);
    DrawLargeText(c, 160 - LargeTextMask("HOW TO PLAY").width / 2, 5, "HOW TO PLAY", title);
    DrawWayBack(c);

    RaisedPanel(c, kCardX, kCardY, kCardW, kCardH, RampAt(pal::kNavy, 16, 1));
    DrawMiniField(c);
    DrawBatKeys(c);
    DrawMenuKeys(c);
    DrawScoring(c);
    return c;
}

}  // namespace mkpic
