// libFuzzer target: the recording reader takes any bytes without crashing,
// hanging or allocating more than the file could hold; whatever it accepts
// encodes back to the same recording. Each input is read as it is and once
// more with a correct checksum appended, so that the fuzzer reaches the
// parser behind the checksum.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "record/checksum.h"
#include "record/recording.h"

namespace {

void ReadBack(std::span<const uint8_t> bytes) {
    const record::Decoded d = record::Decode(bytes);
    if (!d.error.empty()) return;
    const record::Decoded again = record::Decode(record::Encode(d.recording));
    if (!again.error.empty() || again.recording != d.recording) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadBack(std::span<const uint8_t>(data, size));
    std::vector<uint8_t> sealed(data, data + size);
    const uint32_t crc = record::Crc32(sealed);
    for (int i = 0; i < 4; ++i) sealed.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    ReadBack(sealed);
    return 0;
}
