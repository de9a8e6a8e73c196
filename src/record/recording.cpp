/*
 * Turns a Recording into bytes and back, and judges whether one fits the game here. Encode writes
 * the header, the end, the clock runs, the events and the state checks through Writer, then a
 * CRC-32 over it all. Decode tests magic, size, version and checksum first, then reads the body
 * through Reader in the very same order; a problem there sticks in Reader, stops the loops and
 * replaces the half-read recording with an empty one and the message. The two must change
 * together.
 */
#include "record/recording.h"

#include <cstdio>
#include <cstring>

#include "record/checksum.h"

namespace record {

namespace {

constexpr uint8_t kMagic[4] = {'Z', 'R', 'E', 'C'};
constexpr std::size_t kMaxVersionLength = 16;
// Magic, format version, the shortest game version, the ZELKO.PIC
// fingerprint, the check interval, the end (four one-byte numbers and the
// 8-byte check), three empty counts and the checksum.
constexpr std::size_t kSmallestFile = 4 + 1 + 2 + 8 + 1 + 3 + 8 + 3 + 4;

// An event's first byte: the type in the low two bits, the distance in
// boundary calls from the previous event in the high six; 63 there means
// the distance minus 63 follows as a number.
constexpr uint8_t kTypeBits = 2;
constexpr uint64_t kLongDistance = 63;

class Writer {
public:
    void Byte(uint8_t b) { out_.push_back(b); }
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    // Little-endian, fixed width.
    void Fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    // LEB128: seven bits a byte, low first.
    void Number(uint64_t v) {
        // 300 becomes AC 02: the low seven bits, 2C, with the high bit set for more to come, then
        // 2. A value below 128 takes one byte.
        while (v >= 0x80) {
            Byte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<uint8_t>(v));
    }
    std::vector<uint8_t>& Out() { return out_; }

private:
    std::vector<uint8_t> out_;
};

// Reads the body; the first problem met is kept and every later read gives 0.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    std::size_t Left() const { return bytes_.size() - pos_; }
    void Fail(const std::string& what) {
        if (error_.empty()) error_ = what;
    }

    uint8_t Byte(const char* what) {
        if (Failed()) return 0;
        if (pos_ >= bytes_.size()) {
            Fail(std::string("cut short in the ") + what);
            return 0;
        }
        return bytes_[pos_++];
    }
    // A read that fails midway returns the bytes it had, so the caller must ask Failed() and not
    // judge by the value.
    uint64_t Fixed(int n, const char* what) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(Byte(what)) << (8 * i);
        return v;
    }
    uint64_t Number(const char* what) {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = Byte(what);
            if (Failed()) return 0;
            // The tenth byte has room for bit 63 alone, so only 0 or 1 fits there; a larger one,
            // or one asking for an eleventh byte, is refused.
            if (shift == 63 && b > 1) break;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        Fail(std::string("a number in the ") + what + " is too long");
        return 0;
    }
    // A number that must not exceed `limit`.
    uint64_t Bounded(uint64_t limit, const char* what) {
        const uint64_t v = Number(what);
        if (!Failed() && v > limit)
            Fail(std::string("the ") + what + " " + std::to_string(v) + " is out of range (at most " +
                 std::to_string(limit) + ")");
        return Failed() ? 0 : v;
    }
    // A count of items, each at least `minBytes` long: never more than the
    // rest of the file can hold, so nothing huge is ever reserved.
    std::size_t Count(std::size_t minBytes, const char* what) {
        const uint64_t n = Number(what);
        // Dividing, instead of multiplying n by minBytes, cannot overflow. With 10 bytes left and
        // 4 an item, a count of 2 passes and 3 fails.
        if (!Failed() && n > Left() / minBytes)
            Fail(std::string("the ") + what + " count " + std::to_string(n) + " is more than the file holds");
        return Failed() ? 0 : static_cast<std::size_t>(n);
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::string error_;
};

// digits is the least width: 0x1A2B with 8 gives 00001A2B. The buffer holds the 16 digits of the
// largest value and the closing zero.
std::string Hex(uint64_t v, int digits) {
    char text[20];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

std::vector<uint8_t> Encode(const Recording& r) {
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.Byte(kFormatVersion);
    const std::size_t versionLength = std::min(r.gameVersion.size(), kMaxVersionLength);
    w.Byte(static_cast<uint8_t>(versionLength));
    w.Bytes(r.gameVersion.data(), versionLength);
    w.Fixed(r.pic.size, 4);
    w.Fixed(r.pic.crc, 4);
    w.Byte(r.checkInterval);

    w.Number(r.calls);
    w.Number(r.frames);
    w.Number(r.exitCode);
    w.Fixed(r.finalCheck, 8);

    w.Number(r.clock.size());
    uint32_t previous = 0;
    for (const ClockRun& run : r.clock) {
        // The step from the reading before, the first one from 0. Adding a day first keeps the
        // unsigned subtraction from wrapping and makes a step across midnight small: from 10
        // hundredths before it to 5 after it is 15.
        w.Number((run.hundredths + kHundredthsPerDay - previous) % kHundredthsPerDay);
        // A run has a count of at least 1, so a single reading is stored as 0; a count of 0 would
        // wrap.
        w.Number(run.count - 1);
        previous = run.hundredths;
    }

    w.Number(r.events.size());
    uint64_t lastCall = 0;
    for (const Event& e : r.events) {
        // Events must be in order of their calls, as Recorder's stamps are: an earlier call after
        // a later one would wrap to a huge distance.
        const uint64_t distance = e.call - lastCall;
        lastCall = e.call;
        const auto type = static_cast<uint8_t>(e.type);
        // A key (type 0) 5 calls on gives 5 << 2 = 20. A wait (type 1) 70 calls on gives 63 << 2 |
        // 1 = 253, and 7 follows; at exactly 63 a 0 follows, because Decode then expects a number.
        w.Byte(static_cast<uint8_t>(type | std::min(distance, kLongDistance) << kTypeBits));
        if (distance >= kLongDistance) w.Number(distance - kLongDistance);
        switch (e.type) {
            case EventType::Key:
                w.Byte(e.ascii);
                w.Byte(e.scan);
                break;
            case EventType::Wait: w.Number(e.retraces); break;
            case EventType::Close: break;
        }
    }

    w.Number(r.checks.size());
    for (uint32_t c : r.checks) w.Fixed(c, 4);

    // Taken before it is appended, so it covers every byte but its own four.
    const uint32_t crc = Crc32(w.Out());
    w.Fixed(crc, 4);
    return std::move(w.Out());
}

Decoded Decode(std::span<const uint8_t> bytes) {
    Decoded d;
    Recording& r = d.recording;
    // Comes before the length test, so a short file of another kind is called foreign rather than
    // cut short. Under four bytes there is no whole magic to compare, and the length test answers.
    if (bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        d.error = "not a ZELKO recording";
        return d;
    }
    if (bytes.size() < kSmallestFile) {
        d.error = "cut short: " + std::to_string(bytes.size()) + " bytes is less than any recording";
        return d;
    }
    // Asked before the checksum, as another version may place things differently and its number is
    // the more useful message. The length test above makes byte 4 readable.
    if (bytes[4] != kFormatVersion) {
        d.error = "recording format version " + std::to_string(bytes[4]) + "; this build reads version " +
                  std::to_string(kFormatVersion);
        return d;
    }
    if (bytes.size() > kMaxFileBytes) {
        d.error = "too large to be a recording (" + std::to_string(bytes.size()) + " bytes)";
        return d;
    }
    const std::span<const uint8_t> body = bytes.first(bytes.size() - 4);
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(bytes[body.size() + i]) << (8 * i);
    if (Crc32(body) != stored) {
        d.error = "checksum mismatch: the file is damaged or cut short";
        return d;
    }

    Reader in(body.subspan(5));
    const std::size_t versionLength = in.Byte("header");
    if (versionLength == 0 || versionLength > kMaxVersionLength) in.Fail("bad game version in the header");
    r.gameVersion.clear();
    for (std::size_t i = 0; i < versionLength && !in.Failed(); ++i) {
        const char c = static_cast<char>(in.Byte("header"));
        if (c < ' ' || c > '~') in.Fail("bad game version in the header");
        r.gameVersion += c;
    }
    r.pic.size = static_cast<uint32_t>(in.Fixed(4, "header"));
    r.pic.crc = static_cast<uint32_t>(in.Fixed(4, "header"));
    r.checkInterval = in.Byte("header");
    if (!in.Failed() && r.checkInterval == 0) in.Fail("the check interval is 0");

    r.calls = in.Bounded(kMaxCalls, "number of boundary calls");
    r.frames = in.Bounded(kMaxFrames, "number of frames");
    r.exitCode = static_cast<uint32_t>(in.Bounded(255, "exit code"));
    r.finalCheck = in.Fixed(8, "end");

    const std::size_t runs = in.Count(2, "clock reading");
    r.clock.reserve(runs);
    uint64_t readings = 0, moved = 0;
    uint32_t previous = 0;
    for (std::size_t i = 0; i < runs && !in.Failed(); ++i) {
        const auto step = static_cast<uint32_t>(in.Bounded(kHundredthsPerDay - 1, "clock reading"));
        const uint64_t repeats = in.Number("clock reading");
        // Tested before 1 is added and the count is narrowed to 32 bits.
        if (!in.Failed() && repeats >= kMaxClockRepeat)
            in.Fail("a clock reading repeats " + std::to_string(repeats) + " times in a row (at most " +
                    std::to_string(kMaxClockRepeat - 1) + ")");
        const uint64_t count = in.Failed() ? 0 : repeats + 1;
        previous = (previous + step) % kHundredthsPerDay;
        readings += count;
        // The first step is the time of day at the start, not time passed, so it is left out of
        // the span.
        if (i > 0) moved += step;
        // Recorder::Reading puts equal neighbours in one run, so a step of 0 is refused except in
        // the first run, which may stand at midnight.
        if (!in.Failed() && i > 0 && step == 0) in.Fail("a clock reading repeats the one before it as a new run");
        if (!in.Failed() && moved > kMaxClockHundredths)
            in.Fail("the clock readings span more than " + std::to_string(kMaxClockHundredths / kHundredthsPerDay) +
                    " days");
        if (!in.Failed() && readings > r.calls) in.Fail("more clock readings than boundary calls");
        r.clock.push_back({previous, static_cast<uint32_t>(count)});
    }

    const std::size_t events = in.Count(1, "event");
    r.events.reserve(events);
    uint64_t call = 0, waited = 0;
    for (std::size_t i = 0; i < events && !in.Failed(); ++i) {
        const uint8_t head = in.Byte("events");
        uint64_t distance = head >> kTypeBits;
        if (distance == kLongDistance) distance += in.Bounded(kMaxCalls, "event distance");
        call += distance;
        // Equal is allowed: an event after the last call is stamped with the number of calls.
        if (!in.Failed() && call > r.calls) in.Fail("an event lies after the end of the recording");
        Event e;
        e.call = call;
        switch (head & ((1 << kTypeBits) - 1)) {
            case 0:
                e.type = EventType::Key;
                e.ascii = in.Byte("events");
                e.scan = in.Byte("events");
                break;
            case 1:
                e.type = EventType::Wait;
                e.retraces = static_cast<uint32_t>(in.Bounded(kMaxKeyWaitRetraces, "key wait"));
                waited += e.retraces;
                if (!in.Failed() && waited > kMaxKeyWaitsRetraces)
                    in.Fail("the key waits last more than " +
                            std::to_string(kMaxKeyWaitsRetraces / kMaxKeyWaitRetraces) + " days in all");
                break;
            case 2: e.type = EventType::Close; break;
            default: in.Fail("unknown event type"); break;
        }
        r.events.push_back(e);
    }

    const std::size_t checks = in.Count(4, "state check");
    // One check for each full interval: 25 frames at an interval of 10 have 2. Testing Failed()
    // first also keeps an interval of 0 from being divided by.
    if (!in.Failed() && checks != r.frames / r.checkInterval)
        in.Fail(std::to_string(checks) + " state checks for " + std::to_string(r.frames) + " frames");
    r.checks.reserve(checks);
    for (std::size_t i = 0; i < checks && !in.Failed(); ++i)
        r.checks.push_back(static_cast<uint32_t>(in.Fixed(4, "state checks")));
    if (!in.Failed() && in.Left() != 0) in.Fail(std::to_string(in.Left()) + " stray bytes after the state checks");

    if (in.Failed()) d = Decoded{.recording = {}, .error = in.Error()};
    return d;
}

// Returns an empty string when the recording fits, else the reason. The game version is asked
// first, since a different one rules out the replay whatever the picture file is.
std::string CheckCompatible(const Recording& r, const PicFingerprint& pic) {
    if (r.gameVersion != kGameVersion)
        return "recorded with ZELKO " + r.gameVersion + "; this is ZELKO " + std::string(kGameVersion);
    if (r.pic == pic) return {};
    if (pic.size == PicFingerprint::kMissing) return "recorded with a ZELKO.PIC, and there is none here";
    if (r.pic.size == PicFingerprint::kMissing) return "recorded without ZELKO.PIC, and there is one here";
    return "recorded with another ZELKO.PIC (" + Describe(r.pic) + "; here " + Describe(pic) + ")";
}

std::string Describe(const PicFingerprint& pic) {
    // kMissing in the size stands for no file, so the CRC is left out then.
    if (pic.size == PicFingerprint::kMissing) return "none";
    return std::to_string(pic.size) + " bytes, CRC " + Hex(pic.crc, 8);
}

}  // namespace record
