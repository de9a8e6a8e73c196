// One peer's keys in tick order. Runs may overlap (a sender repeats the
// ticks it has no acknowledgement for, and messages may come twice or out
// of order); the part already known is skipped, a run that would leave a
// hole or reaches implausibly far ahead is refused.
#pragma once

#include <cstdint>
#include <optional>

#include "net/wire/protocol.h"

namespace net {

// How far past the local tick a peer's keys may reach: the largest input
// delay, a joining machine's reserve and the lead that time sync allows,
// with room to spare.
inline constexpr uint32_t kMaxInputLead = 384;

class InputStream {
public:
    InputStream() = default;
    explicit InputStream(uint32_t startTick) : next_(startTick) {}

    enum class Result { New, Duplicate, Gap, TooFarAhead };
    // Whether `in` would be taken, without taking it.
    Result Judge(const KeyRun& in, uint32_t localTick) const {
        if (in.first > next_) return Result::Gap;
        if (in.End() > uint64_t{localTick} + kMaxInputLead) return Result::TooFarAhead;
        if (in.End() <= next_) return Result::Duplicate;
        return Result::New;
    }
    // On New, `fresh` holds the ticks not seen before.
    Result Accept(const KeyRun& in, uint32_t localTick, KeyRun& fresh) {
        const Result r = Judge(in, localTick);
        if (r != Result::New) return r;
        fresh.first = next_;
        fresh.count = static_cast<uint32_t>(in.End() - next_);
        fresh.keyed.clear();
        for (const TickKeys& t : in.keyed)
            if (t.tick >= next_) fresh.keyed.push_back(t);
        next_ = static_cast<uint32_t>(in.End());
        return r;
    }
    // The first tick whose keys are not known yet.
    uint32_t Next() const { return next_; }

private:
    uint32_t next_ = 0;
};

}  // namespace net
