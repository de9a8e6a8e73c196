#include "match/field/arena.h"

#include "state/extended.h"
#include "state/game_state.h"

namespace {

enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

// The deflector line lies at depth 23; each zone is bounded on its two
// sides by 17 (left, top) or 182 (right, bottom).
constexpr Extended kDeflectorLine = 23.0_ext;
constexpr float kNearEdge = 17;
constexpr float kFarEdge = 182;

// How far the point lies from the corner, measured across the diagonal.
Extended Depth(Corner corner, float x, float y) {
    const Extended bx = x;
    const Extended by = y;
    switch (corner) {
        case kTopLeft: return bx + by;
        case kTopRight: return (199.0_ext - bx) + by;
        case kBottomLeft: return (bx + 199.0_ext) - by;
        default: return ((199.0_ext - bx) + 199.0_ext) - by;
    }
}

bool InZone(Corner corner) {
    const bool left = gs.ballX < kNearEdge;
    const bool right = gs.ballX > kFarEdge;
    const bool top = gs.ballY < kNearEdge;
    const bool bottom = gs.ballY > kFarEdge;
    const bool sides = corner == kTopLeft      ? left && top
                       : corner == kTopRight   ? right && top
                       : corner == kBottomLeft ? left && bottom
                                               : right && bottom;
    return sides && Depth(corner, gs.ballX, gs.ballY) < kDeflectorLine;
}

void Deflect(Corner corner) {
    if (!InZone(corner)) return;

    // Back along the path in tenths of a frame's move until the ball is on
    // or just outside the line. A ball that is not travelling into the
    // corner would be stepped deeper for ever; it stops where it is.
    Extended depth = Depth(corner, gs.ballX, gs.ballY);
    while (depth < kDeflectorLine) {
        const auto x = static_cast<float>(gs.ballX - gs.ballVX / 10.0_ext);
        const auto y = static_cast<float>(gs.ballY - gs.ballVY / 10.0_ext);
        const Extended next = Depth(corner, x, y);
        if (next <= depth) break;
        gs.ballX = x;
        gs.ballY = y;
        depth = next;
    }

    // The mirror image in the diagonal: the speed is kept.
    const float vx = gs.ballVX;
    const float vy = gs.ballVY;
    if (corner == kTopLeft || corner == kBottomRight) {
        gs.ballVX = -vy;
        gs.ballVY = -vx;
    } else {
        gs.ballVX = vy;
        gs.ballVY = vx;
    }
}

}  // namespace

bool BallInsideExitLines() {
    return kExitLow < gs.ballX && kExitLow < gs.ballY && gs.ballX < kExitHigh && gs.ballY < kExitHigh;
}

void DeflectCorners() {
    Deflect(kTopLeft);
    Deflect(kTopRight);
    Deflect(kBottomLeft);
    Deflect(kBottomRight);
}
