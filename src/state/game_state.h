// The one global record that every routine of the game reads and writes.
// Fields are declared in the game's own order with their exact widths, so
// wrap-around and signedness behave as they always have.
#pragma once

#include <cstdint>

inline constexpr int kTrigEntries = 629;  // angles 0..628, hundredths of a radian
inline constexpr int kPictureBytes = 64000;
inline constexpr int kSheetBytes = 59520;  // 320 x 186
inline constexpr int kPaletteBytes = 768;

struct GameState {
    // Settings and menu/match state, one byte each.
    uint8_t cursor;
    uint8_t lastPaddle;
    uint8_t paddleSpeed;
    uint8_t lastHitter;
    uint8_t targetScoreTens;
    uint8_t serveSpeed;
    uint8_t bonusState;
    uint8_t bonusParts;
    uint8_t bounceBoost;
    uint8_t matchWon;

    uint16_t score[9];
    uint8_t gamePalette[kPaletteBytes];
    uint8_t menuPalette[kPaletteBytes];
    int8_t cursorStep;
    int8_t cursorFrame;
    int8_t paddleVel[4];
    int8_t paddleTarget[4];
    uint16_t counter;
    uint16_t frameCount;
    uint16_t minute, secStart, secNow, hundStart, hundNow;
    uint16_t paddleLen[4];
    uint16_t paddlePos[4];
    int16_t bonusAngle;
    int16_t bonusSpin;
    float ballX, ballY;
    float ballVX, ballVY;
    float ballSpeed;
    float bonusScale;
    float trailX[8], trailY[8];
    float sinTable[kTrigEntries], cosTable[kTrigEntries];
    uint8_t menuKey;
    uint8_t lastKey;
    uint8_t* backBuffer;
    uint8_t* backdrop;
    uint8_t* spriteSheet;
    int resourceFile;  // descriptor of ZELKO.PIC while a read is under way, else 0

    // Scratch loop counters shared by all routines.
    uint8_t i, j;
};

extern GameState gs;

// Where each player's score stands on the final scoreboard.
inline constexpr int16_t scoreLabelX[4] = {115, 120, 190, 200};
inline constexpr int16_t scoreLabelY[4] = {95, 120, 100, 120};

// Main menu results left in cursorFrame.
inline constexpr int8_t kMenuPlay = 9;
inline constexpr int8_t kMenuQuit = 10;

// Palette selectors of FadeIn and FadeOut.
inline constexpr uint8_t kGamePalette = 1;
inline constexpr uint8_t kMenuPalette = 2;

// Key codes the game tests.
inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeySpace = 32;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;

// Program start state: every field zero, no buffers held (frees any that a
// previous run in the same process left behind).
void ResetGameState();
