// Everything the player saw: every presented frame and every state the
// colour table was in at a boundary call or a frame (the window shows colour
// changes only there). A replay whose digest agrees showed the same pictures.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "record/checksum.h"
#include "record/state_hash.h"

namespace record {

class OutputDigest {
public:
    void Colours() {
        const platform::Machine& m = platform::TheMachine();
        if (m.dacVersion == seenDac_) return;
        seenDac_ = m.dacVersion;
        h_.Add(m.dac.data(), m.dac.size());
    }
    void Frame() {
        Colours();
        const platform::Machine& m = platform::TheMachine();
        h_.Add(m.vram.data(), m.vram.size());
    }
    // The value a recording checks: the state now and all that was shown.
    uint64_t Check() const {
        Hasher h;
        h.Add(StateHash());
        h.Add(h_.Value());
        return h.Value();
    }

private:
    Hasher h_;
    uint32_t seenDac_ = 0;
};

}  // namespace record
