// zelko-soak: plays match after match on the headless host with random key
// input (bat keys, arrows, stray bytes, floods) and bats steered towards the
// ball, across every player count, serve speed and speed gain, and checks
// after every rally frame what the game relies on. A frame that never ends
// (a scaling or back-step loop that runs away) is caught by a watchdog, which
// reports the state the frame started from.
//
//   zelko-soak --frames 1000000     (run from the folder holding ZELKO.PIC)
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "autopilot/autopilot.h"
#include "gfx/frame.h"
#include "gfx/resource.h"
#include "match/field/arena.h"
#include "match/match.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "record/state_hash.h"
#include "shell/program.h"
#include "state/game_state.h"

namespace {

struct Counts {
    uint64_t frames = 0, rallies = 0, matches = 0, spawns = 0, bursts = 0, wingHits = 0, failures = 0;
};

Counts counts;
bool inRally = false;
std::mt19937 rng;
// The state at the end of the last presented frame: what the next frame
// starts from (the keys read in between only change bat targets).
GameState lastFrame;
std::atomic<uint64_t> heartbeat{0};

void Fail(const char* what) {
    ++counts.failures;
    if (counts.failures <= 20)
        std::printf(
            "FAIL after frame %llu: %s (ball %.9g, %.9g velocity %.9g, %.9g; bonus state %d angle %d scale %.9g; "
            "frameCount %u)\n",
            static_cast<unsigned long long>(counts.frames), what, gs.ballX, gs.ballY, gs.ballVX, gs.ballVY,
            gs.bonusState, gs.bonusAngle, gs.bonusScale, gs.frameCount);
}

void CheckFrame() {
    // Where the ball stood when this frame began: the loop went on from it.
    const float x = gs.trailX[0], y = gs.trailY[0];
    if (!(kExitLow < x && x < kExitHigh && kExitLow < y && y < kExitHigh))
        Fail("the rally went on with the ball outside the exit lines");
    if (!std::isfinite(gs.ballX) || !std::isfinite(gs.ballY) || !std::isfinite(gs.ballVX) || !std::isfinite(gs.ballVY))
        Fail("ball position or velocity is not a number");
    for (int b = 0; b <= gs.lastPaddle; ++b) {
        const int least = b < 2 ? 32 : 31;
        if (gs.paddlePos[b] < least || gs.paddlePos[b] > 168) Fail("a bat left its clamp");
    }
    if (gs.bonusAngle < 0 || gs.bonusAngle > 628) Fail("bonusAngle outside 0..628");
    if (!(gs.bonusScale >= -70 && gs.bonusScale <= 70)) Fail("bonusScale outside -70..70");
    if (gs.frameCount > 49) Fail("frameCount outside 0..49");
    if (gs.bonusState < 1 || gs.bonusState > 19) Fail("bonusState outside 1..19");
}

void RandomKeys() {
    static constexpr uint8_t kPlayBytes[] = {'1', '2', '0', 'p', 'P', 'g', 'G', 'v', 'V', 'x', ' ', 13, 0x4B, 0x50};
    const uint32_t roll = rng() % 1000;
    if (roll < 2) {  // a flood: far more than the buffer holds
        for (int k = 0; k < 40; ++k) platform::PushKeystroke(kPlayBytes[rng() % std::size(kPlayBytes)], 0);
    } else if (roll < 40) {
        platform::PushKeystroke(kPlayBytes[rng() % std::size(kPlayBytes)], 0);
    } else if (roll < 55) {  // an extended key: arrows and others
        static constexpr uint8_t kScans[] = {kScanLeft, kScanRight, kScanUp, kScanDown, 71, 59, 27, 13};
        platform::PushKeystroke(0, kScans[rng() % std::size(kScans)]);
    } else if (roll < 400) {
        // Steered bats make long rallies that hit the bonus target.
        autopilot::Step(counts.frames);
    }
}

void OnPresent(uint64_t) {
    if (!inRally) return;
    ++counts.frames;
    heartbeat.store(counts.frames, std::memory_order_relaxed);
    CheckFrame();
    if (gs.bonusState == 2 && lastFrame.bonusState != 2) ++counts.spawns;
    if (gs.bonusState == 2 && gs.bonusParts < lastFrame.bonusParts) ++counts.wingHits;
    if (gs.bonusState == 4) ++counts.bursts;
    std::memcpy(&lastFrame, &gs, offsetof(GameState, sinTable));
    RandomKeys();
}

void Watchdog() {
    uint64_t seen = heartbeat.load();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const uint64_t now = heartbeat.load();
        if (now == seen) {
            const GameState& s = lastFrame;
            std::printf(
                "FAIL: frame %llu never ended. It began from ball (%.9g, %.9g) velocity (%.9g, %.9g) "
                "speed %.9g; bats %u %u %u %u velocities %d %d %d %d; bonus state %d parts %d angle %d "
                "scale %.9g; lastHitter %d; serve speed %d, speed gain %d, players %d\n",
                static_cast<unsigned long long>(now), s.ballX, s.ballY, s.ballVX, s.ballVY, s.ballSpeed, s.paddlePos[0],
                s.paddlePos[1], s.paddlePos[2], s.paddlePos[3], s.paddleVel[0], s.paddleVel[1], s.paddleVel[2],
                s.paddleVel[3], s.bonusState, s.bonusParts, s.bonusAngle, s.bonusScale, s.lastHitter, s.serveSpeed,
                s.bounceBoost, s.lastPaddle + 1);
            std::fflush(stdout);
            std::_Exit(1);
        }
        seen = now;
    }
}

// One match in the given setting, or as much of it as the frame budget allows.
void PlayMatch(uint64_t frameBudget) {
    for (uint16_t& s : gs.score) s = 0;
    ReadPicture(1, gs.backdrop);
    ++counts.matches;
    const uint64_t stopAt = counts.frames + frameBudget;
    do {
        StartRound();
        inRally = true;
        RunRally();
        inRally = false;
        ++counts.rallies;
        if (BallInsideExitLines() && gs.matchWon != 1) Fail("the rally ended with the ball in play and the match open");
        // The round-end (or match-end) key; never Esc, which would leave.
        while (platform::KeyPressed()) platform::ReadKey();
        headless::KeyAtMs(static_cast<double>(headless::NowMicros()) / 1000.0 + 100000.0, ' ');
        EndRally();
    } while (!IsMatchDecided() && counts.frames < stopAt);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t frames = 1000000;
    for (int a = 1; a + 1 < argc; a += 2)
        if (std::string(argv[a]) == "--frames") frames = std::strtoull(argv[a + 1], nullptr, 10);

    headless::Reset({8, 0, 0, 0});
    ResetGameState();
    PrepareGame();
    platform::SetGraphicsMode();
    headless::SetObserver({.onPresent = OnPresent});
    std::thread(Watchdog).detach();

    const auto started = std::chrono::steady_clock::now();
    // Every player count, serve speed and speed gain in turn, round robin,
    // with score limits from none to 90.
    const uint64_t perMatch = 20000;
    for (uint64_t round = 0; counts.frames < frames; ++round) {
        gs.lastPaddle = static_cast<uint8_t>(1 + round % 3);
        gs.serveSpeed = static_cast<uint8_t>(2 + round / 3 % 3);
        gs.bounceBoost = static_cast<uint8_t>(round / 9 % 10);
        gs.targetScoreTens = static_cast<uint8_t>(round % 10);
        rng.seed(static_cast<uint32_t>(round));
        platform::SetRandSeed(static_cast<uint32_t>(round * 2654435761u));
        PlayMatch(std::min(perMatch, frames - counts.frames));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf(
        "%llu rally frames in %.1f s (%.0f frames/s): %llu rallies, %llu matches, %llu bonus targets, "
        "%llu wings and %llu cores hit; %llu invariant failures\n",
        static_cast<unsigned long long>(counts.frames), seconds, counts.frames / seconds,
        static_cast<unsigned long long>(counts.rallies), static_cast<unsigned long long>(counts.matches),
        static_cast<unsigned long long>(counts.spawns), static_cast<unsigned long long>(counts.wingHits),
        static_cast<unsigned long long>(counts.bursts), static_cast<unsigned long long>(counts.failures));
    // Where the play ended, for comparing the same play on another kind of machine (tests/cross).
    std::printf("state hash: %016llX\n", static_cast<unsigned long long>(record::StateHash()));
    ReleaseBuffers();
    return counts.failures == 0 ? 0 : 1;
}
