#include "match/field/bonus.h"

#include <cstdint>

#include "match/scoring.h"
#include "platform/platform.h"
#include "render/bonus_sprites.h"
#include "state/extended.h"
#include "state/game_state.h"

namespace {

constexpr Extended kCentre = 100.0_ext;
constexpr Extended kHitRadius = 4.0_ext;
constexpr Extended kSpawnDistance = 50.0_ext;
constexpr Extended kMaxRadius = 70.0_ext;
constexpr int16_t kFullTurn = 629;
constexpr uint8_t kBurstOver = 20;

constexpr uint8_t kAbsent = 1;
constexpr uint8_t kStanding = 2;
constexpr uint8_t kDestroyed = 3;

constexpr uint8_t kLeftWing = 1;
constexpr uint8_t kRightWing = 2;

// Distance of the ball from one of the target's hit points, carried along
// by the orbit vector.
Extended BallDistance(Extended hx, Extended hy) {
    const Extended r = Fabs(static_cast<Extended>(gs.bonusScale));
    const Extended ox = 0.9_ext * r * gs.cosTable[gs.bonusAngle];
    const Extended oy = r * gs.sinTable[gs.bonusAngle];
    const Extended dx = hx + ox - gs.ballX;
    const Extended dy = hy + oy - gs.ballY;
    return Sqrt(dx * dx + dy * dy);
}

// A bonus award can decide the match on the spot; lastHitter 4 tells the end
// of the rally that the points are already in.
void AwardBonus(uint16_t points) {
    gs.score[gs.lastHitter] = static_cast<uint16_t>(gs.score[gs.lastHitter] + points);
    if (ReachesLimit(gs.score[gs.lastHitter])) {
        gs.matchWon = 1;
        gs.lastHitter = 4;
    }
}

// A hit keeps the speed the ball had this frame (at least the serve speed)
// and forgets its direction: a drawn sideways part, the rest downwards.
void ThrowBallOff() {
    const uint32_t n = static_cast<uint32_t>(5.0_ext * gs.ballSpeed);
    gs.ballVX = static_cast<float>(static_cast<Extended>(platform::Random(n)) / 6.0_ext);
    const Extended speed = gs.ballSpeed;
    const Extended vx = gs.ballVX;
    gs.ballVY = static_cast<float>(Sqrt(speed * speed - vx * vx));
}

bool RandomFlip() { return platform::Random(2) == 1; }

Extended Dist(Extended x, Extended y) {
    const Extended dx = x - kCentre;
    const Extended dy = y - kCentre;
    return Sqrt(dx * dx + dy * dy);
}

}  // namespace

void CheckBonusHits() {
    if ((BallDistance(98, 100) < kHitRadius || BallDistance(102, 100) < kHitRadius) && gs.bonusState == kStanding) {
        gs.bonusParts = 0;
        gs.bonusState = kDestroyed;
        AwardBonus(3);
        ThrowBallOff();
        if (RandomFlip()) gs.ballVX = -gs.ballVX;
        if (RandomFlip()) gs.ballVY = -gs.ballVY;
        return;
    }
    if (BallDistance(91, 100) < kHitRadius && (gs.bonusParts & kLeftWing) != 0) {
        gs.bonusParts = static_cast<uint8_t>(gs.bonusParts - kLeftWing);
        AwardBonus(1);
        ThrowBallOff();
        gs.ballVX = -gs.ballVX;
        if (RandomFlip()) gs.ballVY = -gs.ballVY;
        return;
    }
    if (BallDistance(109, 100) < kHitRadius && gs.bonusParts >= kRightWing) {
        gs.bonusParts = static_cast<uint8_t>(gs.bonusParts - kRightWing);
        AwardBonus(1);
        ThrowBallOff();
        if (RandomFlip()) gs.ballVY = -gs.ballVY;
    }
}

void MoveBonus() {
    if (gs.bonusState != kStanding) return;

    // The target turns at full rate with both wings and at half with one.
    int step = 0;
    if (gs.bonusParts == 3)
        step = 2 * gs.bonusSpin;
    else if (gs.bonusParts == kLeftWing || gs.bonusParts == kRightWing)
        step = gs.bonusSpin;
    if (step != 0) {
        gs.bonusAngle = static_cast<int16_t>((gs.bonusAngle + step) % kFullTurn);
        // 628, not 629: turning backwards skips index 628.
        if (gs.bonusAngle < 0) gs.bonusAngle = static_cast<int16_t>(gs.bonusAngle + 628);
    }

    // A lone core stands still. Otherwise the radius winds out faster near
    // the centre, and past 70 the inward leg begins at -70.
    if (gs.bonusParts == 0) return;
    gs.bonusScale = static_cast<float>(gs.bonusScale + 0.1_ext);
    if (gs.bonusScale > -20 && gs.bonusScale < 20) gs.bonusScale = static_cast<float>(gs.bonusScale + 0.1_ext);
    if (gs.bonusScale > -10 && gs.bonusScale < 10) gs.bonusScale = static_cast<float>(gs.bonusScale + 0.1_ext);
    if (gs.bonusScale > kMaxRadius) gs.bonusScale = static_cast<float>(-kMaxRadius);
}

void AdvanceBonus() {
    if (gs.bonusState == kStanding) {
        DrawBonus();
    } else if (gs.bonusState >= kDestroyed) {
        ++gs.bonusState;
        // The frame that ends the burst neither draws nor tries a spawn.
        if (gs.bonusState == kBurstOver) {
            gs.bonusState = kAbsent;
            return;
        }
        DrawBonusBurst();
    } else if (gs.bonusState == kAbsent) {
        TrySpawnBonus();
    }
}

void TrySpawnBonus() {
    // Each test only when the ones before it hold: the draw must not happen
    // otherwise, since it moves the generator on.
    const Extended d0 = Dist(gs.ballX, gs.ballY);
    if (!(d0 > kSpawnDistance)) return;
    if (!(gs.lastHitter < 4)) return;
    const Extended d1 = Dist(static_cast<Extended>(gs.ballX) + gs.ballVX, static_cast<Extended>(gs.ballY) + gs.ballVY);
    if (!(d1 > d0)) return;
    if (platform::Random(static_cast<uint32_t>((6 - gs.serveSpeed) * 10)) != 0) return;

    gs.bonusAngle = 0;
    gs.bonusState = kStanding;
    gs.bonusParts = 3;
    gs.bonusScale = 0;
    gs.bonusSpin = static_cast<int16_t>((static_cast<Extended>(platform::Random(2)) - 0.5_ext) * 2.0_ext);
}
