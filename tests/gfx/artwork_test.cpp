// Checks on ZELKO.PIC as the build draws it: the layout the game reads, and
// the places where the game's way of drawing needs the art to fit.
#include "mkpic/artwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mkpic/draw/font.h"

namespace {

constexpr int kFileSize = 253056;
constexpr int kPictureBytes = 64000;
constexpr int kSheetOffset = 192000;
constexpr int kGamePaletteOffset = 251520;
constexpr int kMenuPaletteOffset = 252288;

const std::string kBuildDir = ZELKO_BUILD_DIR;
const std::string kGenerator = kBuildDir + "/tools/mkpic/zelko-mkpic";

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rect {
    int x, y, w, h;
};

class ArtworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file_ = ReadFile(kBuildDir + "/ZELKO.PIC"); }

    void SetUp() override { ASSERT_EQ(static_cast<int>(file_.size()), kFileSize); }

    static uint8_t Picture(int n, int x, int y) { return file_[n * kPictureBytes + y * 320 + x]; }
    static uint8_t Sheet(int x, int y) { return file_[kSheetOffset + y * 320 + x]; }
    static uint8_t GamePal(int byte) { return file_[kGamePaletteOffset + byte]; }
    static uint8_t MenuPal(int byte) { return file_[kMenuPaletteOffset + byte]; }

    // The final scoreboard is stored as two halves; this is the pixel the game
    // shows at screen (x, y).
    static uint8_t Scoreboard(int x, int y) {
        return x < 160 ? Sheet(216 + x - 56, y - 54) : Sheet(216 + x - 160, 93 + y - 54);
    }

    static std::vector<uint8_t> file_;
};

std::vector<uint8_t> ArtworkTest::file_;

TEST_F(ArtworkTest, FileHasExactlyTheBlocksTheGameReads) { EXPECT_EQ(file_.size(), static_cast<size_t>(kFileSize)); }

TEST_F(ArtworkTest, MenuUnderTheOptionsPanelIsCopiedIntoTheSheet) {
    // Closing the options screen puts sheet (0, 110, 168, 76) back at (77, 94).
    for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 168; ++x)
            ASSERT_EQ(Sheet(x, 110 + y), Picture(0, 77 + x, 94 + y)) << "at panel pixel " << x << "," << y;
}

struct CatalogueEntry {
    const char* name;
    Rect r;
};

constexpr CatalogueEntry kCatalogue[] = {
    {"bottom bat left cap", {0, 0, 13, 6}},
    {"bottom bat middle", {13, 0, 1, 6}},
    {"bottom bat right cap", {14, 0, 13, 6}},
    {"top bat left cap", {27, 0, 13, 6}},
    {"top bat middle", {40, 0, 1, 6}},
    {"top bat right cap", {41, 0, 13, 6}},
    {"cover patch", {54, 0, 25, 7}},
    {"scoreboard digits", {124, 0, 60, 9}},
    {"scoreboard left", {216, 0, 104, 93}},
    {"scoreboard right", {216, 93, 104, 93}},
    {"left bat top cap", {0, 6, 6, 13}},
    {"left bat middle", {0, 19, 6, 1}},
    {"left bat bottom cap", {0, 20, 6, 13}},
    {"right bat top cap", {6, 6, 6, 13}},
    {"right bat middle", {6, 19, 6, 1}},
    {"right bat bottom cap", {6, 20, 6, 13}},
    {"bonus core", {19, 6, 11, 6}},
    {"bonus left wing", {12, 7, 8, 6}},
    {"bonus right wing", {29, 7, 8, 6}},
    {"bonus burst", {12, 13, 30, 14}},
    {"options panel", {0, 33, 168, 76}},
    {"no-limit picture", {126, 12, 82, 10}},
    {"player digit background", {88, 42, 7, 7}},
    {"score-limit eraser", {80, 58, 82, 10}},
    {"serve digit background", {117, 78, 7, 7}},
    {"menu under the panel", {0, 110, 168, 76}},
};

TEST_F(ArtworkTest, EveryCatalogueRectangleHoldsArt) {
    for (const CatalogueEntry& e : kCatalogue) {
        bool any = false;
        for (int y = e.r.y; y < e.r.y + e.r.h && !any; ++y)
            for (int x = e.r.x; x < e.r.x + e.r.w && !any; ++x) any = Sheet(x, y) != 0;
        EXPECT_TRUE(any) << e.name << " is empty";
    }
    // Strips of glyphs and frames: every single one must be drawn.
    struct Strip {
        const char* name;
        Rect first;
        int step, count;
    };
    const Strip strips[] = {{"panel digit", {54, 7, 7, 7}, 7, 10},
                            {"options digit", {54, 14, 7, 7}, 7, 10},
                            {"scoreboard digit", {124, 0, 6, 9}, 6, 10},
                            {"cursor frame", {54, 21, 8, 8}, 8, 8}};
    for (const Strip& s : strips)
        for (int k = 0; k < s.count; ++k) {
            int lit = 0;
            for (int y = 0; y < s.first.h; ++y)
                for (int x = 0; x < s.first.w; ++x) lit += Sheet(s.first.x + s.step * k + x, s.first.y + y) != 0;
            EXPECT_GT(lit, 0) << s.name << " " << k << " is empty";
        }
}

TEST_F(ArtworkTest, DigitsOfOneStripAreAllDifferent) {
    struct Strip {
        int x, y, w, h;
    };
    for (const Strip s : {Strip{54, 7, 7, 7}, Strip{54, 14, 7, 7}, Strip{124, 0, 6, 9}}) {
        std::set<std::vector<bool>> shapes;
        for (int d = 0; d < 10; ++d) {
            std::vector<bool> shape;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) shape.push_back(Sheet(s.x + s.w * d + x, s.y + y) != 0);
            shapes.insert(shape);
        }
        EXPECT_EQ(shapes.size(), 10u) << "digit strip at " << s.x << "," << s.y;
    }
}

// Digits are drawn with colour 0 left out over a backdrop refreshed each
// frame, so whatever lies under a digit place shows through its gaps.
struct FlatArea {
    const char* name;
    int where;  // 1: picture 1, 3: the sheet, 4: the final scoreboard as shown
    Rect r;
};

constexpr FlatArea kFlatAreas[] = {
    {"top player's score", 1, {214, 94, 23, 7}},
    {"bottom player's score", 1, {273, 94, 23, 7}},
    {"left player's score", 1, {214, 125, 23, 7}},
    {"right player's score", 1, {273, 125, 23, 7}},
    // Options panel, in sheet coordinates: each digit together with the
    // background rectangle one pixel off it that the game reads for its gaps.
    {"player count and its background", 3, {88, 41, 8, 8}},
    {"serve speed and its background", 3, {116, 78, 8, 8}},
    {"score-limit digit in the eraser", 3, {83, 60, 7, 7}},
    // ... and with room round them in their boxes: two pixels on every side,
    // up to the "0" beside the limit's tens digit.
    {"room round the player count", 3, {86, 39, 11, 11}},
    {"room round the serve speed", 3, {114, 77, 11, 11}},
    {"room round the score limit's tens", 3, {81, 58, 10, 11}},
    {"top player's final score", 4, {115, 95, 22, 9}},
    {"bottom player's final score", 4, {120, 120, 22, 9}},
    {"left player's final score", 4, {190, 100, 22, 9}},
    {"right player's final score", 4, {200, 120, 22, 9}},
};

TEST_F(ArtworkTest, AreasUnderDigitPlacesAreFlat) {
    for (const FlatArea& a : kFlatAreas) {
        auto at = [&](int x, int y) {
            return a.where == 1 ? Picture(1, x, y) : a.where == 3 ? Sheet(x, y) : Scoreboard(x, y);
        };
        const uint8_t first = at(a.r.x, a.r.y);
        for (int y = a.r.y; y < a.r.y + a.r.h; ++y)
            for (int x = a.r.x; x < a.r.x + a.r.w; ++x) ASSERT_EQ(at(x, y), first) << a.name << " at " << x << "," << y;
    }
}

TEST_F(ArtworkTest, NothingOfTheScorePanelIsCutByTheFinalScoreboard) {
    // The scoreboard covers screen (56..263, 54..146) at the match end; where
    // its right edge crosses the panel there must be nothing but the panel's
    // plain metal, or a piece of a word or a frame peeks out beside it.
    for (int y = 54; y <= 146; ++y)
        for (int x : {263, 264}) {
            const int c = Picture(1, x, y);
            ASSERT_TRUE(c >= 112 && c <= 117) << "colour " << c << " at " << x << "," << y;
        }
}

TEST_F(ArtworkTest, PulseColoursAreStoredBelow32) {
    // Entries 88..92 are shown doubled half of the time; 32 or more would wrap.
    for (int byte = 88 * 3; byte < 93 * 3; ++byte) EXPECT_LT(GamePal(byte), 32) << "game palette byte " << byte;
}

TEST_F(ArtworkTest, PalettesHoldOnlyDacIntensities) {
    for (int byte = 0; byte < 768; ++byte) {
        ASSERT_LT(GamePal(byte), 64) << "game palette byte " << byte;
        ASSERT_LT(MenuPal(byte), 64) << "menu palette byte " << byte;
    }
}

TEST_F(ArtworkTest, HiddenMarksAreBlackAndEachIsInTheOptionsPanel) {
    std::set<int> inPanel;
    for (int y = 33; y < 33 + 76; ++y)
        for (int x = 0; x < 168; ++x) inPanel.insert(Sheet(x, y));
    for (int e = 244; e <= 253; ++e) {
        EXPECT_EQ(MenuPal(e * 3) + MenuPal(e * 3 + 1) + MenuPal(e * 3 + 2), 0) << "colour " << e;
        EXPECT_TRUE(inPanel.count(e)) << "no mark in colour " << e;
    }
}

bool Highlighted(int c) {
    return (c >= 93 && c <= 95) || (c >= 118 && c <= 127) || (c >= 160 && c <= 175) || (c >= 208 && c <= 223) ||
           (c >= 228 && c <= 235);
}

TEST_F(ArtworkTest, ScoreboardStaysBrightOverTheDimmedField) {
    // Only highlight colours, black and the player colours may appear.
    const Rect parts[] = {{216, 0, 104, 186}, {124, 0, 60, 9}, {54, 0, 25, 7}};
    for (const Rect& r : parts)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const int c = Sheet(x, y);
                ASSERT_TRUE(c == 0 || Highlighted(c) || (c >= 224 && c <= 227))
                    << "colour " << c << " at " << x << "," << y;
            }
}

TEST_F(ArtworkTest, PlayerColoursMarkEachPlayersBoxAndScore) {
    for (int p = 0; p < 4; ++p) {
        std::set<int> box, board;
        const int bx = 209 + 59 * (p % 2), by = 78 + 31 * (p / 2);
        for (int y = by; y < by + 27; ++y)
            for (int x = bx; x < bx + 37; ++x) box.insert(Picture(1, x, y));
        // On the scoreboard: the row band of the player's score, left of it.
        const int labelX[4] = {115, 120, 190, 200}, labelY[4] = {95, 120, 100, 120};
        for (int y = labelY[p] - 1; y < labelY[p] + 9; ++y)
            for (int x = labelX[p] - 32; x < labelX[p]; ++x) board.insert(Scoreboard(x, y));
        for (int q = 0; q < 4; ++q) {
            EXPECT_EQ(box.count(224 + q) > 0, p == q) << "panel box " << p << ", colour " << 224 + q;
            EXPECT_EQ(board.count(224 + q) > 0, p == q) << "scoreboard label " << p << ", colour " << 224 + q;
        }
    }
}

TEST_F(ArtworkTest, CoverPatchHidesTheLabelsOfAbsentPlayers) {
    struct Cover {
        int player, x, y;
    };
    for (const Cover c : {Cover{2, 159, 99}, Cover{3, 168, 120}}) {
        bool labelThere = false, labelLeft = false;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 25; ++x) {
                const uint8_t patch = Sheet(54 + x, y);
                const uint8_t under = Scoreboard(c.x + x, c.y + y);
                labelThere = labelThere || under == 224 + c.player;
                // The patch is drawn with colour 0 left out.
                const uint8_t shown = patch != 0 ? patch : under;
                labelLeft = labelLeft || (shown >= 224 && shown <= 235);
            }
        EXPECT_TRUE(labelThere) << "no label of player " << c.player << " under the cover patch";
        EXPECT_FALSE(labelLeft) << "label of player " << c.player << " shows through the cover patch";
    }
}

TEST_F(ArtworkTest, CursorFramesMatchTheMenuColumnsTheyRunIn) {
    // The cursor pair is copied with its background over columns 61..68 and
    // 253..260, rows 101..165 in the options screen and 104..159 in the menu.
    const uint8_t channel = Picture(0, 61, 101);
    for (int x0 : {61, 253})
        for (int y = 101; y <= 165; ++y)
            for (int x = x0; x < x0 + 8; ++x) ASSERT_EQ(Picture(0, x, y), channel) << "menu at " << x << "," << y;
    for (int f = 0; f < 8; ++f)
        for (int corner = 0; corner < 4; ++corner) {
            const int x = 54 + 8 * f + (corner % 2) * 7, y = 21 + (corner / 2) * 7;
            EXPECT_EQ(Sheet(x, y), channel) << "frame " << f << " corner " << corner;
        }
}

TEST_F(ArtworkTest, BatsAreSolidWhereverTheGameCopiesThem) {
    // Caps are copied with colour 0; a hole would show black over the track.
    struct Row {
        int sheetY, x0, x1;
    };
    const Row rows[] = {
        // bottom bat, rows 194..199
        {0, 2, 24},
        {1, 1, 25},
        {2, 0, 26},
        {3, 0, 26},
        {4, 0, 26},
        {5, 1, 25},
        // top bat, rows 0..5
        {0, 28, 52},
        {1, 27, 53},
        {2, 27, 53},
        {3, 27, 53},
        {4, 28, 52},
        {5, 29, 51},
        // left and right bats, sheet rows 6..32
        {6, 1, 3},
        {6, 8, 10},
        {7, 0, 4},
        {7, 7, 11},
        {31, 0, 4},
        {31, 7, 11},
        {32, 1, 3},
        {32, 8, 10},
    };
    auto edgeIsBlack = [&](int sheetY, int sheetX) {
        // The screen strip that a bat's pixel can land on, over all positions.
        const bool horizontal = sheetY < 6;
        for (int t = 16; t <= 183; ++t) {
            int x, y;
            if (horizontal) {
                x = t;
                y = sheetX < 27 ? 194 + sheetY : sheetY;
            } else {
                y = t;
                x = sheetX < 6 ? sheetX : sheetX + 188;
            }
            if (Picture(1, x, y) != 0) return false;
        }
        return true;
    };
    for (const Row& r : rows)
        for (int x = r.x0; x <= r.x1; ++x) {
            if (Sheet(x, r.sheetY) != 0) continue;
            EXPECT_TRUE(edgeIsBlack(r.sheetY, x)) << "hole in a bat at " << x << "," << r.sheetY;
        }
    for (int y = 8; y <= 30; ++y)
        for (int x = 0; x < 12; ++x) {
            if (Sheet(x, y) != 0) continue;
            EXPECT_TRUE(edgeIsBlack(y, x)) << "hole in a bat at " << x << "," << y;
        }
}

TEST_F(ArtworkTest, BonusRowsAreSolid) {
    // The target's and the burst's rows are copied whole and move over the
    // whole field: a colour-0 pixel would punch a black hole into it.
    struct Span {
        int x, y, w;
    };
    const Span spans[] = {
        {21, 6, 7},   {20, 7, 9},   {19, 8, 11},  {19, 9, 11},  {19, 10, 11}, {20, 11, 9},  {15, 7, 1},   {14, 8, 3},
        {13, 9, 6},   {12, 10, 7},  {13, 11, 7},  {14, 12, 3},  {33, 7, 1},   {32, 8, 3},   {30, 9, 6},   {30, 10, 7},
        {29, 11, 7},  {32, 12, 3},  {19, 13, 17}, {14, 14, 25}, {13, 15, 27}, {12, 16, 29}, {12, 17, 30}, {12, 18, 30},
        {12, 19, 30}, {12, 20, 30}, {13, 21, 29}, {13, 22, 28}, {14, 23, 26}, {15, 24, 24}, {16, 25, 21}, {20, 26, 17},
    };
    for (const Span& s : spans)
        for (int x = s.x; x < s.x + s.w; ++x) EXPECT_NE(Sheet(x, s.y), 0) << "at " << x << "," << s.y;
}

// ---------------------------------------------------------------- words ----
// What the pictures say, read from the texts the generator placed: the
// artwork drawn here is the build's ZELKO.PIC byte for byte, and each text's
// glyphs are still whole in the file's picture.

// One line of a picture as a player reads it, left to right: words, and
// keys as "[ESC]".
struct Line {
    int y = 0;
    std::vector<std::string> parts;
    std::string Text() const {
        std::string t;
        for (const std::string& p : parts) t += (t.empty() ? "" : " ") + p;
        return t;
    }
};

bool IsKey(const std::string& part) { return part.front() == '['; }

// The texts inside a rectangle, in lines: a key's legend and the words
// beside it stand a row or two apart, a line further down starts a new one.
std::vector<Line> Lines(const mkpic::Canvas& c, Rect r) {
    std::vector<const mkpic::PlacedText*> in;
    for (const mkpic::PlacedText& t : c.texts)
        if (t.x >= r.x && t.x < r.x + r.w && t.y >= r.y && t.y < r.y + r.h) in.push_back(&t);
    std::stable_sort(in.begin(), in.end(), [](auto* a, auto* b) { return a->y < b->y; });
    std::vector<Line> lines;
    std::vector<std::vector<const mkpic::PlacedText*>> groups;
    for (const mkpic::PlacedText* t : in) {
        if (groups.empty() || t->y > groups.back().front()->y + 3) groups.emplace_back();
        groups.back().push_back(t);
    }
    for (auto& g : groups) {
        std::stable_sort(g.begin(), g.end(), [](auto* a, auto* b) { return a->x < b->x; });
        Line line{g.front()->y, {}};
        for (const mkpic::PlacedText* t : g) line.parts.push_back(t->onKey ? "[" + t->text + "]" : t->text);
        lines.push_back(line);
    }
    return lines;
}

// The moments of the game a screen names keys for.
const std::set<std::string> kMoments = {"IN THE MENUS", "IN A RALLY", "AFTER A RALLY"};

// What each key does, by the moment it is named under: a line that is only
// a moment starts one; words before a line's first key name a moment for
// that line alone. A key's meaning is the words after it, up to the next key.
struct KeyMeaning {
    std::string moment, key, words;
};

std::vector<KeyMeaning> Meanings(const std::vector<Line>& lines) {
    std::vector<KeyMeaning> out;
    std::string moment;
    for (const Line& line : lines) {
        if (kMoments.count(line.Text())) {
            moment = line.Text();
            continue;
        }
        std::string lineMoment = moment, lead;
        size_t k = 0;
        for (; k < line.parts.size() && !IsKey(line.parts[k]); ++k) lead += (lead.empty() ? "" : " ") + line.parts[k];
        if (!lead.empty() && k < line.parts.size()) lineMoment = lead;
        for (; k < line.parts.size(); ++k) {
            if (!IsKey(line.parts[k])) continue;
            std::string words;
            for (size_t w = k + 1; w < line.parts.size() && !IsKey(line.parts[w]); ++w)
                words += (words.empty() ? "" : " ") + line.parts[w];
            out.push_back({lineMoment, line.parts[k], words});
        }
    }
    return out;
}

// Keys that share their words with the next key ("[Q] [ESC] QUIT") get them.
std::vector<KeyMeaning> Filled(std::vector<KeyMeaning> m) {
    for (size_t k = m.size(); k-- > 1;)
        if (m[k - 1].words.empty() && m[k - 1].moment == m[k].moment) m[k - 1].words = m[k].words;
    return m;
}

bool Quits(const std::string& words) { return words.rfind("QUIT", 0) == 0; }

class ArtworkWordsTest : public ArtworkTest {
protected:
    static void SetUpTestSuite() {
        ArtworkTest::SetUpTestSuite();
        art_ = new mkpic::Artwork(mkpic::DrawArtwork());
    }
    static void TearDownTestSuite() {
        delete art_;
        art_ = nullptr;
    }
    static mkpic::Artwork* art_;
};

mkpic::Artwork* ArtworkWordsTest::art_ = nullptr;

constexpr Rect kScorePanel{200, 0, 120, 200};
constexpr Rect kCardKeys{160, 22, 160, 120};  // the card's column of keys

TEST_F(ArtworkWordsTest, TextsAreWholeInTheFile) {
    ASSERT_TRUE(mkpic::ResourceBytes(*art_) == file_) << "the artwork drawn here is not the build's ZELKO.PIC";
    const mkpic::Canvas* pictures[3] = {&art_->menuPicture, &art_->fieldPicture, &art_->creditsPicture};
    for (int n = 0; n < 3; ++n) {
        mkpic::Canvas shown(320, 200);
        std::copy_n(file_.begin() + n * kPictureBytes, kPictureBytes, shown.pixels.begin());
        EXPECT_FALSE(pictures[n]->texts.empty()) << "picture " << n;
        for (const mkpic::PlacedText& t : pictures[n]->texts) {
            const mkpic::Mask m = t.large ? mkpic::LargeTextMask(t.text) : mkpic::TextMask(t.text);
            EXPECT_EQ(mkpic::InkUnder(shown, m, t.x, t.y), t.ink)
                << "picture " << n << ": \"" << t.text << "\" at " << t.x << "," << t.y << " is covered";
        }
    }
}

TEST_F(ArtworkWordsTest, ScorePanelSaysWhatEscDoesInARallyAndAfterIt) {
    // The panel is on screen all through a rally: a key named there with no
    // moment reads as what it does now.
    const std::vector<KeyMeaning> panel = Meanings(Lines(art_->fieldPicture, kScorePanel));
    std::map<std::string, std::string> esc;
    for (const KeyMeaning& m : panel) {
        EXPECT_TRUE(kMoments.count(m.moment))
            << m.key << " " << m.words << " stands under no moment: '" << m.moment << "'";
        if (m.key == "[ESC]") esc[m.moment] = m.words;
    }
    // In a rally Esc ends the program at once; after one it is the menu.
    ASSERT_TRUE(esc.count("IN A RALLY")) << "the panel does not say what Esc does in a rally";
    EXPECT_TRUE(Quits(esc["IN A RALLY"])) << esc["IN A RALLY"];
    ASSERT_TRUE(esc.count("AFTER A RALLY"));
    EXPECT_NE(esc["AFTER A RALLY"].find("MENU"), std::string::npos) << esc["AFTER A RALLY"];
}

TEST_F(ArtworkWordsTest, PanelAndCardAgreeOnEveryKey) {
    const std::vector<KeyMeaning> panel = Meanings(Lines(art_->fieldPicture, kScorePanel));
    const std::vector<KeyMeaning> card = Filled(Meanings(Lines(art_->creditsPicture, kCardKeys)));
    int compared = 0;
    for (const KeyMeaning& p : panel)
        for (const KeyMeaning& c : card) {
            if (p.moment != c.moment || p.key != c.key) continue;
            ++compared;
            SCOPED_TRACE(p.moment + " " + p.key + ": panel '" + p.words + "', card '" + c.words + "'");
            EXPECT_EQ(Quits(p.words), Quits(c.words));
            EXPECT_EQ(p.words.find("MENU") != std::string::npos, c.words.find("MENU") != std::string::npos);
            EXPECT_EQ(p.words.find("BALL") != std::string::npos, c.words.find("BALL") != std::string::npos);
        }
    EXPECT_GE(compared, 3) << "the panel's keys are not on the card";
}

TEST_F(ArtworkWordsTest, MenuNamesTheCardItOpensAndTheCardItsWayBack) {
    // The menu's items, top to bottom, and the keys that choose them.
    std::vector<std::string> items;
    for (const mkpic::PlacedText& t : art_->menuPicture.texts)
        if (t.large) items.push_back(t.text);
    ASSERT_EQ(items.size(), 4u);
    std::string title;
    for (const mkpic::PlacedText& t : art_->creditsPicture.texts)
        if (t.large) title = t.text;
    // C, the third item, shows the card: it is called by the card's title.
    EXPECT_EQ(items[2], title);
    // The card's menu keys call each item what the menu calls it.
    const std::vector<KeyMeaning> card = Filled(Meanings(Lines(art_->creditsPicture, kCardKeys)));
    const char* keys[4] = {"[P]", "[O]", "[C]", "[Q]"};
    for (int k = 0; k < 4; ++k) {
        auto named = std::find_if(card.begin(), card.end(),
                                  [&](const KeyMeaning& m) { return m.moment == "IN THE MENUS" && m.key == keys[k]; });
        ASSERT_NE(named, card.end()) << keys[k];
        EXPECT_EQ(named->words, items[k]) << keys[k];
    }
    // Any key leaves the card: said beside its title, outside the moments of play.
    const std::vector<KeyMeaning> top = Meanings(Lines(art_->creditsPicture, {0, 0, 320, 22}));
    EXPECT_TRUE(std::any_of(top.begin(), top.end(), [](const KeyMeaning& m) {
        return m.key == "[ANY KEY]" && !kMoments.count(m.moment) &&
               (m.words == "BACK" || m.words.find("MENU") != std::string::npos);
    })) << "the card does not say how to leave it";
}

TEST(ArtworkGenerator, DrawsTheSameFileEveryTime) {
    const std::string a = testing::TempDir() + "zelko_a.pic";
    const std::string b = testing::TempDir() + "zelko_b.pic";
    ASSERT_EQ(std::system((kGenerator + " " + a).c_str()), 0);
    ASSERT_EQ(std::system((kGenerator + " " + b).c_str()), 0);
    const std::vector<uint8_t> first = ReadFile(a), second = ReadFile(b);
    EXPECT_EQ(first.size(), static_cast<size_t>(kFileSize));
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(first == ReadFile(kBuildDir + "/ZELKO.PIC"));
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST(ArtworkGenerator, FailedWriteLeavesNoFile) {
    const std::string dir = testing::TempDir() + "zelko_no_such_dir";
    const std::string out = dir + "/ZELKO.PIC";
    EXPECT_NE(std::system((kGenerator + " " + out + " 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(std::ifstream(out).good());
    EXPECT_FALSE(std::ifstream(out + ".tmp").good());
}

}  // namespace
