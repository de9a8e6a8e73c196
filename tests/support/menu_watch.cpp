/*
 * Turns a headless run of the program into records that a test can check afterwards. Run installs
 * callbacks on the host: presented frames are classified by comparing video memory with blocks of
 * the artwork, clock callbacks follow the colours of the marks, and key reads are stored with
 * their time. Exceptions thrown from the callbacks end a run early, either because a match began
 * or because the run went on too long. The constructor reads the artwork, so the test's patched
 * ZELKO.PIC has to be in the current folder by then.
 */
#include "support/menu_watch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/headless/headless.h"

namespace zelko_test {

namespace {

// Thrown from the observer to stop the run when a match begins.
struct MatchStarted {};

// Must equal the offset in Art::MenuPalette: SetUp patches colours here, and key reads are checked
// against the palette read from there.
constexpr int kMenuPaletteOffset = 252288;
constexpr int kFirstMark = 244;
constexpr uint64_t kFlashGiveUpMicros = 5000000;
// Menu loops never wait for a key, so a screen that fails to close would
// spin for ever; every scripted run here is over long before this.
constexpr uint64_t kRunGiveUpMicros = 200000000;
constexpr uint64_t kRunGiveUpFrames = 8000;

bool BlockEquals(const uint8_t* screen, int x, int y, const Art& art, int sx, int sy, int w, int h) {
    for (int r = 0; r < h; ++r)
        if (std::memcmp(screen + (y + r) * 320 + x, art.Sheet() + (sy + r) * 320 + sx, static_cast<size_t>(w)) != 0)
            return false;
    return true;
}

// The eight frames lie side by side in the sheet, 8 pixels apart: frame 3 starts at x = 54 + 24 =
// 78. The lowest matching frame wins.
int CursorFrameAt(const uint8_t* screen, int x, int y, const Art& art) {
    for (int f = 0; f < 8; ++f)
        if (BlockEquals(screen, x, y, art, 54 + 8 * f, 21, 8, 8)) return f;
    return -1;
}

void FindCursor(const uint8_t* screen, int top, int pitch, const Art& art, Shown& s) {
    for (int item = 0; item < 4; ++item) {
        const int y = top + pitch * item;
        const int left = CursorFrameAt(screen, 61, y, art);
        const int right = CursorFrameAt(screen, 253, y, art);
        // One recognised sprite is enough to fix the row; the other side then stays -1, so a test
        // can see a broken pair. With no match at all, s keeps its defaults.
        if (left >= 0 || right >= 0) {
            s.item = item;
            s.left = left;
            s.right = right;
            return;
        }
    }
}

// Digit d at (x, y): its coloured pixels, and one of the two possible
// backgrounds (the panel's own pixels, or the background square used when
// the value is redrawn) where it has none.
bool DigitAt(const uint8_t* screen, int x, int y, int d, int backX, int backY, const Art& art) {
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const uint8_t got = screen[(y + r) * 320 + x + c];
            const uint8_t digit = art.SheetAt(54 + 7 * d + c, 14 + r);
            // Zero pixels of a digit are transparent. The panel stands at (77, 94) on the screen
            // and at (0, 33) in the sheet, so for the players digit at (165, 102) the first
            // pixel's panel background is sheet (88, 41).
            if (digit > 0) {
                if (got != digit) return false;
            } else if (got != art.SheetAt(x - 77 + c, y - 94 + 33 + r) && got != art.SheetAt(backX + c, backY + r)) {
                return false;
            }
        }
    return true;
}

int DigitShown(const uint8_t* screen, int x, int y, int backX, int backY, const Art& art) {
    for (int d = 0; d < 10; ++d)
        if (DigitAt(screen, x, y, d, backX, backY, art)) return d;
    return -1;
}

}  // namespace

// Picture 0 outside the cursor pair on row `item`; inside the panel area the
// sheet's copy of the menu picture counts too (it is put back from there
// when the options screen closes).
bool MenuWatch::IsMenuPicture(const uint8_t* screen, int item) const {
    const uint8_t* menu = art_.Picture(0);
    for (int y = 0; y < 200; ++y) {
        const int row = y * 320;
        if (std::memcmp(screen + row, menu + row, 320) == 0) continue;
        for (int x = 0; x < 320; ++x) {
            // For item 1 this leaves out rows 120 to 127 at x 61 to 68 and 253 to 260; with item
            // -1 nothing is left out.
            const bool inCursor = item >= 0 && y >= 104 + 16 * item && y < 112 + 16 * item &&
                                  ((x >= 61 && x < 69) || (x >= 253 && x < 261));
            const bool inPanel = x >= 77 && x < 245 && y >= 94 && y < 170;
            const uint8_t got = screen[row + x];
            if (inCursor || got == menu[row + x]) continue;
            if (inPanel && got == art_.SheetAt(x - 77, y - 94 + 110)) continue;
            return false;
        }
    }
    return true;
}

double TypeKeys(double fromMs, const std::vector<Key>& keys, double stepMs) {
    for (const Key& k : keys) {
        // The time moves on after the last key too: two keys from 8000 at a step of 150 return
        // 8300, so calls can be chained without two keys falling together.
        headless::KeyAtMs(fromMs, k.ascii, k.scan);
        fromMs += stepMs;
    }
    return fromMs;
}

MenuWatch::MenuWatch() {
    art_.file = zelko_test::ReadFileBytes("ZELKO.PIC");
    std::fill(std::begin(lit_), std::end(lit_), -1);
}

// The callbacks capture this, so they must be gone before the object is.
MenuWatch::~MenuWatch() { headless::SetObserver({}); }

bool MenuWatch::Run() {
    headless::SetObserver({
        .onPresent = [this](uint64_t) { OnPresent(); },
        .onTime = [this](uint64_t now) { OnTime(now); },
        .onKeyRead =
            [this](uint8_t byte) {
                const uint8_t* dac = platform::DacTable();
                keyReads_.push_back({byte, headless::NowMicros(), std::equal(dac, dac + 768, art_.MenuPalette())});
            },
    });
    try {
        exitCode_ = zelko_test::RunZelko().exitCode;
        return false;
    } catch (const MatchStarted&) {
        // The throw skips the assignment above, so exitCode_ keeps the value it had, -1 on a first
        // run.
        return true;
    }
}

std::vector<Shown> MenuWatch::Frames(Screen screen) const {
    std::vector<Shown> out;
    for (const Shown& s : shown_)
        if (s.screen == screen) out.push_back(s);
    return out;
}

void MenuWatch::OnPresent() {
    // A loop that presents without waiting never moves the clock on.
    if (headless::FramesPresented() > kRunGiveUpFrames)
        throw std::runtime_error("the run presented 8000 frames without ending");
    // Checked before the frame is recorded, so the first frame of the match does not enter shown_.
    if (gs.backdrop && std::memcmp(gs.backdrop, art_.Picture(1), 64000) == 0) throw MatchStarted{};
    const uint8_t* screen = platform::VideoMemory();
    Shown s{};
    s.micros = headless::NowMicros();
    s.lastPaddle = gs.lastPaddle;
    s.targetScoreTens = gs.targetScoreTens;
    s.serveSpeed = gs.serveSpeed;
    s.bounceBoost = gs.bounceBoost;
    const uint8_t* dac = platform::DacTable();
    s.dacBlack = std::all_of(dac, dac + 768, [](uint8_t v) { return v == 0; });
    std::memcpy(s.marks, dac + 3 * kFirstMark, sizeof s.marks);
    if (std::memcmp(screen, art_.Picture(2), 64000) == 0) {
        s.screen = Screen::kCredits;
    } else if (BlockEquals(screen, 77, 94, art_, 0, 33, 168, 8) && BlockEquals(screen, 77, 147, art_, 0, 86, 168, 23)) {
        // The options panel, above the first value and below the last.
        s.screen = Screen::kOptions;
        FindCursor(screen, 101, 19, art_, s);
        s.players = DigitShown(screen, 165, 102, 88, 42, art_);
        s.limitTens =
            BlockEquals(screen, 157, 119, art_, 126, 12, 82, 10) ? 0 : DigitShown(screen, 160, 121, 83, 60, art_);
        s.serve = DigitShown(screen, 193, 140, 117, 78, art_);
    } else {
        s.screen = Screen::kMenu;
        FindCursor(screen, 104, 16, art_, s);
        // The cursor row has to be found first, because the comparison leaves out just that row's
        // two sprites. Any other difference from the menu picture makes the frame kOther.
        if (!IsMenuPicture(screen, s.item)) s.screen = Screen::kOther;
    }
    shown_.push_back(s);
}

void MenuWatch::OnTime(uint64_t now) {
    if (now > kRunGiveUpMicros) throw std::runtime_error("the run went on past 200 s without ending");
    const uint8_t* dac = platform::DacTable();
    for (int k = 0; k < 10; ++k) {
        const uint8_t* v = dac + 3 * (kFirstMark + k);
        // lit_[k] is the index in flashes_ of this mark's open flash, or -1. It is an index and
        // not a pointer because push_back can move the elements.
        if (lit_[k] >= 0) {
            Flash& f = flashes_[static_cast<size_t>(lit_[k])];
            if (std::memcmp(v, f.rgb, 3) != 0) {
                f.offMicros = now;
                f.endedBlack = v[0] == 0 && v[1] == 0 && v[2] == 0;
                lit_[k] = -1;
            } else if (now - f.onMicros > kFlashGiveUpMicros) {
                throw std::runtime_error("a speed-gain flash did not end within 5 s");
            }
        }
        auto flashLevel = [](uint8_t c) { return c == 16 || c == 31 || c == 46; };
        // Comes after the check for an ended flash, so a change straight from one flash colour to
        // another closes the first and opens the second in the same call. Black and kMarkColour
        // (63, 0, 63) do not pass, as all three channels must be at a flash level.
        if (lit_[k] < 0 && flashLevel(v[0]) && flashLevel(v[1]) && flashLevel(v[2])) {
            lit_[k] = static_cast<int>(flashes_.size());
            flashes_.push_back({kFirstMark + k, {v[0], v[1], v[2]}, now});
        }
    }
}

void MenuTest::SetUp() {
    auto pic = zelko_test::ReadFileBytes(zelko_test::BuiltPic());
    // Recolours ten palette entries of three bytes each, the first at 252288 + 3 * 244 = 253020.
    for (int k = 0; k < 10; ++k)
        std::copy(std::begin(kMarkColour), std::end(kMarkColour),
                  pic.begin() + kMenuPaletteOffset + 3 * (kFirstMark + k));
    zelko_test::WriteFileBytes(dir_.path() / "ZELKO.PIC", pic);
    headless::Reset({12, 0, 0, 0});
}

}  // namespace zelko_test
