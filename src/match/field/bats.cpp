#include "match/field/bats.h"

#include <cstdint>

#include "match/farewell.h"
#include "match/rally.h"
#include "platform/platform.h"
#include "state/extended.h"
#include "state/game_state.h"

namespace {

constexpr uint8_t kTop = 0, kBottom = 1, kLeft = 2, kRight = 3;

// Bat lines: the ball meets a side once it is beyond one of these.
constexpr float kLowLine = 8;
constexpr float kHighLine = 191;

bool InPlay(uint8_t bat) { return bat <= gs.lastPaddle; }

int HalfLength(uint8_t bat) { return gs.paddleLen[bat] / 2; }

// Bats 2 and 3 reach one pixel further towards the top than 0 and 1 do
// towards the left.
int LeastPosition(uint8_t bat) { return HalfLength(bat) + (bat < kLeft ? 16 : 15); }
int GreatestPosition(uint8_t bat) { return 184 - HalfLength(bat); }

// The bat returns the ball two pixels beyond each of its ends.
bool Covers(uint8_t bat, float along) {
    const int reach = HalfLength(bat) + 2;
    return along >= gs.paddlePos[bat] - reach && along <= gs.paddlePos[bat] + reach;
}

// After the contact has reversed the normal component: the return is a
// little faster, and turned by where the ball struck the bat.
void BatHit(uint8_t bat, float& normal, float& tangent, float along) {
    normal = static_cast<float>(normal * (1.0_ext + gs.bounceBoost / 100.0_ext));
    gs.ballSpeed = static_cast<float>(BallSpeedNow());
    tangent =
        static_cast<float>(tangent + (static_cast<Extended>(along) - gs.paddlePos[bat]) * 4.0_ext / gs.paddleLen[bat]);
    gs.lastHitter = bat;
    RenormaliseSpeed();
}

// A direction key sets the speed in its direction, or stops a bat that is
// already heading that way.
void Toggle(uint8_t bat, int direction) {
    int8_t& target = gs.paddleTarget[bat];
    if ((direction < 0 && target < 0) || (direction > 0 && target > 0))
        target = 0;
    else
        target = static_cast<int8_t>(direction * gs.paddleSpeed);
}

}  // namespace

void MovePaddles() {
    for (uint8_t b = 0; b <= gs.lastPaddle; ++b) {
        if (gs.paddleVel[b] == 0) continue;
        gs.paddlePos[b] = static_cast<uint16_t>(gs.paddlePos[b] + gs.paddleVel[b]);
        if (gs.paddlePos[b] < LeastPosition(b)) {
            gs.paddlePos[b] = static_cast<uint16_t>(LeastPosition(b));
            gs.paddleVel[b] = 0;
        }
        if (gs.paddlePos[b] > GreatestPosition(b)) {
            gs.paddlePos[b] = static_cast<uint16_t>(GreatestPosition(b));
            gs.paddleVel[b] = 0;
        }
    }
}

void BounceSides() {
    // The first side that applies is the only one this frame. The test is on
    // the position alone: a contact reverses the component whatever its sign.
    if (gs.ballX < kLowLine && (!InPlay(kLeft) || Covers(kLeft, gs.ballY))) {
        gs.ballX = kLowLine;
        gs.ballVX = -gs.ballVX;
        if (InPlay(kLeft)) BatHit(kLeft, gs.ballVX, gs.ballVY, gs.ballY);
    } else if (gs.ballX > kHighLine && (!InPlay(kRight) || Covers(kRight, gs.ballY))) {
        gs.ballX = kHighLine;
        gs.ballVX = -gs.ballVX;
        if (InPlay(kRight)) BatHit(kRight, gs.ballVX, gs.ballVY, gs.ballY);
    } else if (gs.ballY < kLowLine && Covers(kTop, gs.ballX)) {
        gs.ballY = kLowLine;
        gs.ballVY = -gs.ballVY;
        BatHit(kTop, gs.ballVY, gs.ballVX, gs.ballX);
    } else if (gs.ballY > kHighLine && Covers(kBottom, gs.ballX)) {
        gs.ballY = kHighLine;
        gs.ballVY = -gs.ballVY;
        BatHit(kBottom, gs.ballVY, gs.ballVX, gs.ballX);
    }
}

void RenormaliseSpeed() {
    while (BallSpeedNow() < gs.ballSpeed) {
        gs.ballVX = static_cast<float>(gs.ballVX * 1.01_ext);
        gs.ballVY = static_cast<float>(gs.ballVY * 1.01_ext);
    }
    while (BallSpeedNow() > gs.ballSpeed) {
        gs.ballVX = static_cast<float>(gs.ballVX * 0.99_ext);
        gs.ballVY = static_cast<float>(gs.ballVY * 0.99_ext);
    }
}

void RampPaddles() {
    for (uint8_t b = 0; b <= gs.lastPaddle; ++b) {
        if (gs.paddleVel[b] > gs.paddleTarget[b]) --gs.paddleVel[b];
        if (gs.paddleVel[b] < gs.paddleTarget[b]) ++gs.paddleVel[b];
    }
}

void ReadPlayKeys() {
    if (!platform::KeyPressed()) return;
    gs.menuKey = platform::ReadKey();
    if (gs.menuKey == kKeyEsc) QuitFromRally();
    BatKey pressed{gs.menuKey, 0};
    if (gs.menuKey == 0) {
        // Both bytes of an extended key go in one frame.
        gs.menuKey = platform::ReadKey();
        pressed.scan = gs.menuKey;
    } else if (gs.menuKey >= 'A' && gs.menuKey <= 'Z') {
        pressed.ascii = static_cast<uint8_t>(gs.menuKey - 'A' + 'a');
    }
    for (uint8_t b = 0; b < 4; ++b)
        for (int d = 0; d < 2; ++d)
            if (kBatKeys[b][d].ascii == pressed.ascii && kBatKeys[b][d].scan == pressed.scan) Toggle(b, d ? +1 : -1);
}
