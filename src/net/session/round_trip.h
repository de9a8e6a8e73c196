// Round-trip time of one link, from ping and pong: a smoothed value and its
// variation (the way a transport judges its own link), and the lowest seen.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace net {

class RoundTrip {
public:
    void Add(double sampleMs) {
        if (samples_ == 0) {
            smoothed_ = sampleMs;
            variation_ = sampleMs / 2;
            lowest_ = sampleMs;
        } else {
            variation_ += (std::abs(sampleMs - smoothed_) - variation_) / 4;
            smoothed_ += (sampleMs - smoothed_) / 8;
            lowest_ = std::min(lowest_, sampleMs);
        }
        last_ = sampleMs;
        ++samples_;
    }
    bool Known() const { return samples_ > 0; }
    double Smoothed() const { return smoothed_; }
    double Variation() const { return variation_; }
    double Lowest() const { return lowest_; }
    double Last() const { return last_; }
    uint64_t Samples() const { return samples_; }

private:
    double smoothed_ = 0, variation_ = 0, lowest_ = 0, last_ = 0;
    uint64_t samples_ = 0;
};

}  // namespace net
