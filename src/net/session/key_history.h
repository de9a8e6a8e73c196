// Every key of one machine's stream, by tick, from tick 0 to the last tick
// it has closed: the host keeps each machine's whole stream (a machine that
// joins runs the game from its start, so it is sent all of it), and every
// machine keeps its own for the messages that repeat what the host has not
// acknowledged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "net/wire/protocol.h"

namespace net {

class KeyHistory {
public:
    // The ticks known: [0, Length()).
    uint32_t Length() const { return length_; }

    // Appends a run that starts where the history ends (the part of it
    // already known is passed over).
    void Append(const KeyRun& run) {
        if (run.End() <= length_ || run.first > length_) return;
        for (const TickKeys& t : run.keyed)
            if (t.tick >= length_) keyed_.push_back(t);
        length_ = static_cast<uint32_t>(run.End());
    }
    // Extends the history with ticks that had no keys, up to `end`.
    void FillTo(uint32_t end) { length_ = std::max(length_, end); }

    // The ticks [from, to) as one run that takes at most `budget` bytes in a
    // message (RunBytes): cut short, never empty, when they do not all fit.
    KeyRun Slice(uint32_t from, uint32_t to, std::size_t budget) const {
        KeyRun run{from, 0, {}};
        to = std::min(
            {to, length_, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{from} + kMaxRunTicks, UINT32_MAX))});
        if (from >= to) return run;
        std::size_t bytes = RunBytes(run);
        auto it = std::lower_bound(keyed_.begin(), keyed_.end(), from,
                                   [](const TickKeys& t, uint32_t tick) { return t.tick < tick; });
        uint32_t end = to;
        for (; it != keyed_.end() && it->tick < to; ++it) {
            const std::size_t more = 3 + 2 * it->keys.size();
            if (bytes + more > budget || run.keyed.size() == 255) {
                // The run stops before the tick that does not fit; a first
                // tick always goes (any budget holds one tick's keys).
                if (it->tick > from) {
                    end = it->tick;
                    break;
                }
            }
            bytes += more;
            run.keyed.push_back(*it);
        }
        run.count = end - from;
        return run;
    }

private:
    uint32_t length_ = 0;
    std::vector<TickKeys> keyed_;  // in tick order
};

}  // namespace net
