#include "shell/options_menu.h"

#include "gfx/frame.h"
#include "platform/platform.h"
#include "shell/clock_wait.h"
#include "shell/menu_cursor.h"
#include "state/game_state.h"

namespace {

// Items: 0 players, 1 score limit, 2 serve speed, 3 back to the menu; the
// cursor rows are 19 apart.
constexpr uint8_t kItemPlayers = 0;
constexpr uint8_t kItemLimit = 1;
constexpr uint8_t kItemServe = 2;
constexpr uint8_t kItemBack = 3;
constexpr int kCursorTop = 101;
constexpr int kCursorPitch = 19;
constexpr uint8_t kNoKey = 255;
constexpr uint8_t kKeySpeedGain = 'N';

// The panel and the menu picture it covers, both 168 x 76 on the sheet.
constexpr int kPanelX = 77;
constexpr int kPanelY = 94;
constexpr int kPanelW = 168;
constexpr int kPanelH = 76;
constexpr int kPanelSheetY = 33;
constexpr int kUnderPanelSheetY = 110;

// Value digits, 7 x 7: digit d at (54 + 7 d, 14) on the sheet.
constexpr int kDigitSize = 7;
constexpr int kDigitSheetX = 54;
constexpr int kDigitSheetY = 14;
constexpr int kPlayersX = 165, kPlayersY = 102;
constexpr int kPlayersBackX = 88, kPlayersBackY = 42;
constexpr int kServeX = 193, kServeY = 140;
constexpr int kServeBackX = 117, kServeBackY = 78;
constexpr int kLimitDigitX = 160, kLimitDigitY = 121;

// The score-limit area, 82 x 10: the no-limit picture, or the panel's own
// pixels of that area under the tens digit.
constexpr int kLimitAreaX = 157, kLimitAreaY = 119;
constexpr int kLimitAreaW = 82, kLimitAreaH = 10;
constexpr int kNoLimitSheetX = 126, kNoLimitSheetY = 12;
constexpr int kLimitEraserSheetX = 80, kLimitEraserSheetY = 58;

// The speed-gain flash: colours 244..253, for 20 hundredths of a second.
constexpr uint8_t kFlashFirstColour = 244;
constexpr int kFlashHundredths = 20;

void DrawDigit(int digit, int x, int y) {
    CopySheetTransparent(gs.backdrop, kDigitSheetX + kDigitSize * digit, kDigitSheetY, kDigitSize, kDigitSize, x, y);
}

// A changed digit over its own background square, pixel by pixel: the
// digit where it has colour, the background where it has none.
void RedrawDigit(int digit, int backX, int backY, int x, int y) {
    const int digitX = kDigitSheetX + kDigitSize * digit;
    for (int r = 0; r < kDigitSize; ++r)
        for (int c = 0; c < kDigitSize; ++c) {
            const uint8_t pixel = gs.spriteSheet[(kDigitSheetY + r) * kRowBytes + digitX + c];
            PutPixel(gs.backdrop, x + c, y + r,
                     pixel > 0 ? pixel : gs.spriteSheet[(backY + r) * kRowBytes + backX + c]);
        }
}

void DrawNoLimit() {
    CopySheetOpaque(gs.backdrop, kNoLimitSheetX, kNoLimitSheetY, kLimitAreaW, kLimitAreaH, kLimitAreaX, kLimitAreaY);
}

void SetBlack(uint8_t colour) {
    platform::DacSetWriteIndex(colour);
    for (int component = 0; component < 3; ++component) platform::DacWrite(0);
}

uint8_t FlashComponent() { return static_cast<uint8_t>(16 + 15 * platform::Random(3)); }

// The hidden key: the next speed gain, revealed by a short flash of one of
// the panel's hidden marks. Keys typed during the flash are taken as they
// come, unfolded, and the last one counts for this pass.
void StepSpeedGain() {
    gs.bounceBoost = static_cast<uint8_t>((gs.bounceBoost + 1) % 10);
    const uint8_t colour = static_cast<uint8_t>(kFlashFirstColour + gs.bounceBoost);
    platform::DacSetWriteIndex(colour);
    for (int component = 0; component < 3; ++component) platform::DacWrite(FlashComponent());  // red, green, blue

    ReadClock(gs.secStart, gs.hundStart);
    do {
        ReadClock(gs.secNow, gs.hundNow);
        if (platform::KeyPressed()) gs.lastKey = platform::ReadKey();
    } while (ElapsedHundredths() <= kFlashHundredths);
    // Black, not the palette's colour: the mark stays hidden from now on.
    SetBlack(colour);
}

void ChangeHighlightedValue() {
    switch (gs.cursor) {
        case kItemPlayers:
            gs.lastPaddle = static_cast<uint8_t>(gs.lastPaddle < 3 ? gs.lastPaddle + 1 : 1);
            RedrawDigit(gs.lastPaddle + 1, kPlayersBackX, kPlayersBackY, kPlayersX, kPlayersY);
            break;
        case kItemLimit:
            gs.targetScoreTens = static_cast<uint8_t>((gs.targetScoreTens + 1) % 10);
            if (gs.targetScoreTens > 0) {
                CopySheetOpaque(gs.backdrop, kLimitEraserSheetX, kLimitEraserSheetY, kLimitAreaW, kLimitAreaH,
                                kLimitAreaX, kLimitAreaY);
                DrawDigit(gs.targetScoreTens, kLimitDigitX, kLimitDigitY);
            } else {
                DrawNoLimit();
            }
            break;
        case kItemServe:
            gs.serveSpeed = static_cast<uint8_t>(gs.serveSpeed < 4 ? gs.serveSpeed + 1 : 2);
            RedrawDigit(gs.serveSpeed, kServeBackX, kServeBackY, kServeX, kServeY);
            break;
        default: break;  // the way back closes the screen after the frame
    }
}

// Every rule sees lastKey as the rules before it left it.
void HandleOptionsKey() {
    gs.lastKey = platform::ReadKey();
    if (gs.lastKey >= 'a' && gs.lastKey <= 'z') gs.lastKey = static_cast<uint8_t>(gs.lastKey - ('a' - 'A'));
    if (gs.lastKey == kKeySpeedGain) StepSpeedGain();
    if (gs.lastKey == 0) {
        gs.lastKey = kNoKey;
        gs.lastKey = platform::ReadKey();
        if (gs.lastKey == kScanDown && gs.cursor < kItemBack)
            ++gs.cursor;
        else if (gs.lastKey == kScanUp && gs.cursor > kItemPlayers)
            --gs.cursor;
    }
    if (gs.lastKey == kKeyEnter || gs.lastKey == kKeySpace) ChangeHighlightedValue();
}

bool OptionsClosing() {
    return gs.lastKey == kKeyEsc || ((gs.lastKey == kKeyEnter || gs.lastKey == kKeySpace) && gs.cursor == kItemBack);
}

}  // namespace

void OptionsMenu() {
    gs.cursor = kItemPlayers;
    gs.cursorStep = 1;
    gs.cursorFrame = 0;
    // Only keys read on this screen may close it.
    gs.lastKey = kNoKey;
    CopySheetOpaque(gs.backdrop, 0, kPanelSheetY, kPanelW, kPanelH, kPanelX, kPanelY);
    DrawDigit(gs.lastPaddle + 1, kPlayersX, kPlayersY);
    if (gs.targetScoreTens > 0)
        DrawDigit(gs.targetScoreTens, kLimitDigitX, kLimitDigitY);
    else
        DrawNoLimit();
    DrawDigit(gs.serveSpeed, kServeX, kServeY);
    CopyBackdrop();

    // A value changed by a key goes into the backdrop after this pass's
    // frame was composed, so it shows from the next pass on.
    do {
        DrawCursorPair(kCursorTop + kCursorPitch * gs.cursor);
        AdvanceCursor();
        if (platform::KeyPressed()) HandleOptionsKey();
        // One pass per retrace, as on the main menu.
        WaitRetrace();
        Present();
        CopyBackdrop();
    } while (!OptionsClosing());

    CopySheetOpaque(gs.backdrop, 0, kUnderPanelSheetY, kPanelW, kPanelH, kPanelX, kPanelY);
    CopyBackdrop();
    gs.cursor = kItemPlayers;
}
