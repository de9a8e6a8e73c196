// What a machine measures of its links besides the round trip: the share
// of Keys messages lost on the way to it, from their sequence numbers; and
// how many ticks a stream's keys take lately to be at hand, the highest of
// the recent samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace net {

class LossMeter {
public:
    // A Keys message with sequence number `seq` came.
    void Received(uint16_t seq) {
        if (!started_) {
            started_ = true;
            highest_ = seq;
            Count(false);
            return;
        }
        const auto ahead = static_cast<int16_t>(static_cast<uint16_t>(seq - highest_));
        if (ahead > 0) {
            for (int i = 1; i < std::min<int>(ahead, kWeight); ++i) Count(true);
            Count(false);
            highest_ = seq;
        } else if (ahead < 0 && -ahead < kWeight) {
            // One counted as lost came late after all.
            share_ = std::max(0.0, share_ - 1.0 / kWeight);
        }
    }
    // The share lost, in 256ths (255 at most).
    uint8_t Share256() const { return static_cast<uint8_t>(std::min(255.0, std::round(share_ * 256))); }

private:
    // About the last few hundred messages (seven seconds of them) count.
    static constexpr int kWeight = 256;
    void Count(bool lost) { share_ += ((lost ? 1.0 : 0.0) - share_) / kWeight; }
    bool started_ = false;
    uint16_t highest_ = 0;
    double share_ = 0;
};

// The highest sample of the current period and the one before: a peak
// that is forgotten between one and two periods after it was seen.
class PeakHold {
public:
    explicit PeakHold(uint64_t periodMs) : periodMs_(periodMs) {}
    void Add(double sample, uint64_t nowMs) {
        Roll(nowMs);
        current_ = std::max(current_, sample);
        any_ = true;
    }
    // 0 when nothing was seen in the last two periods.
    double Peak(uint64_t nowMs) {
        Roll(nowMs);
        return std::max(current_, previous_);
    }

private:
    void Roll(uint64_t nowMs) {
        if (!any_) {
            periodStart_ = nowMs;
            return;
        }
        while (nowMs - periodStart_ >= periodMs_) {
            previous_ = current_;
            current_ = 0;
            periodStart_ += periodMs_;
            if (previous_ == 0) {
                periodStart_ = nowMs;
                break;
            }
        }
    }
    uint64_t periodMs_;
    uint64_t periodStart_ = 0;
    double current_ = 0, previous_ = 0;
    bool any_ = false;
};

}  // namespace net
