// One fuzz input for the packet reader: it must never crash, and whatever
// it accepts must be exactly what the writer makes of the message it read
// (so no two byte strings mean the same message, and nothing is ignored).
// Built with our mutation loop (fuzz_main.cpp), or on its own with
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc
//     tests/net/fuzz/decode_fuzz.cpp src/net/wire/protocol.cpp
#include <cstdio>
#include <cstdlib>
#include <span>

#include "net/wire/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    net::Decoded d = net::Decode(bytes);
    if (!d.message) return 0;
    std::vector<uint8_t> again = net::Encode(*d.message);
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
        std::fprintf(stderr, "accepted bytes that do not re-encode to themselves (%zu bytes)\n", size);
        std::abort();
    }
    net::Decoded twice = net::Decode(again);
    if (!twice.message || !(*twice.message == *d.message)) {
        std::fprintf(stderr, "a re-encoded message reads differently\n");
        std::abort();
    }
    return 0;
}
