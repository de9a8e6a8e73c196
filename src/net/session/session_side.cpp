#include "net/session/session_side.h"

namespace net {

bool SessionSide::AcceptInputs(InputStream& stream, uint8_t peer, const Inputs& in,
                               const std::function<void(const Inputs& fresh)>& onNew) {
    Inputs fresh;
    switch (stream.Accept(in, tick_, fresh)) {
        case InputStream::Result::New:
            if (onNew) onNew(fresh);
            events_.push_back({SessionEvent::Kind::Inputs, peer, {}, std::move(fresh), {}});
            break;
        case InputStream::Result::Duplicate: break;
        case InputStream::Result::Gap:
        case InputStream::Result::TooFarAhead: drops_.Add(Drop::BadTicks); return false;
    }
    return true;
}

bool SessionSide::AcceptPong(const Pong& pong, RoundTrip& rtt) {
    const uint32_t sample = Clock() - pong.echoMs;
    // An echo of a time we never sent is not a measurement.
    if (sample > kSilenceLimitMs) {
        drops_.Add(Drop::BadField);
        return false;
    }
    rtt.Add(sample);
    return true;
}

}  // namespace net
