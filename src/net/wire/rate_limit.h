// A per-peer allowance of packets: a bucket that refills at a steady rate
// and holds a burst. Play sends about 80 packets a second (a tick's keys,
// pings, state hashes); the limit leaves room for catching up after a stall
// and cuts a flood down before it costs the game time.
#pragma once

#include <algorithm>
#include <cstdint>

namespace net {

class RateLimit {
public:
    RateLimit(double perSecond, double burst) : rate_(perSecond / 1000.0), burst_(burst), tokens_(burst) {}

    // One packet arriving at `nowMs`: true when it is within the allowance.
    bool Allow(uint64_t nowMs) {
        if (nowMs > lastMs_) {
            tokens_ = std::min(burst_, tokens_ + static_cast<double>(nowMs - lastMs_) * rate_);
            lastMs_ = nowMs;
        }
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }

private:
    double rate_;  // tokens per millisecond
    double burst_;
    double tokens_;
    uint64_t lastMs_ = 0;
};

inline constexpr double kPacketsPerSecond = 300;
inline constexpr double kPacketBurst = 150;

}  // namespace net
