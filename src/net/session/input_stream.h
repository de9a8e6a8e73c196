// One peer's keys in tick order. Messages may overlap (a sender may repeat
// ticks it is not sure arrived); the part already known is skipped, a range
// that would leave a hole or reaches implausibly far ahead is refused.
#pragma once

#include <cstdint>
#include <optional>

#include "net/wire/protocol.h"

namespace net {

// How far past the local tick a peer's keys may reach: the largest input
// delay plus the lead that time sync allows, with room to spare.
inline constexpr uint32_t kMaxInputLead = 256;

class InputStream {
public:
    InputStream() = default;
    explicit InputStream(uint32_t startTick) : next_(startTick) {}

    enum class Result { New, Duplicate, Gap, TooFarAhead };
    // On New, `fresh` holds the ticks not seen before.
    Result Accept(const Inputs& in, uint32_t localTick, Inputs& fresh) {
        uint64_t end = uint64_t{in.firstTick} + in.ticks.size();
        if (in.firstTick > next_) return Result::Gap;
        if (end <= next_) return Result::Duplicate;
        if (end > uint64_t{localTick} + kMaxInputLead) return Result::TooFarAhead;
        fresh.firstTick = next_;
        fresh.ticks.assign(in.ticks.begin() + (next_ - in.firstTick), in.ticks.end());
        next_ = static_cast<uint32_t>(end);
        return Result::New;
    }
    // The first tick whose keys are not known yet.
    uint32_t Next() const { return next_; }

private:
    uint32_t next_ = 0;
};

}  // namespace net
