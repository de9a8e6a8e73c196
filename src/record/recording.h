// A recording as data, and its file format (docs/recording-format.md):
// everything the game took in at the platform boundary (key strokes keyed to
// the boundary call from which they were visible, clock readings, a closed
// window), periodic state checks and how the game ended.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time_of_day.h"

namespace record {

inline constexpr uint8_t kFormatVersion = 1;
// The game's own version, as its banner shows it.
inline constexpr std::string_view kGameVersion = "1.00";
inline constexpr uint8_t kCheckInterval = 70;  // frames between two state checks
// Clock readings are kept as hundredths of a second since midnight.
using platform::kHundredthsPerDay;

// Far beyond any real game (15 days of play); a file that claims more is
// refused, so a replay is never asked to run for ever.
inline constexpr uint64_t kMaxCalls = 1ull << 28;
inline constexpr uint64_t kMaxFrames = 1ull << 26;
inline constexpr std::size_t kMaxFileBytes = 16u << 20;
// What a real game can ask of a replay's pace, so that no accepted file makes
// a replay wait for days (docs/recording-format.md, "Reading safely"):
// - a key wait lasts at most a day (the recorder keeps a longer one as a day:
//   only the pace depends on it), and all of them together 64 days;
inline constexpr uint32_t kMaxKeyWaitRetraces = 86'400ull * 70'086 / 1000;  // 6,055,430
inline constexpr uint64_t kMaxKeyWaitsRetraces = 64ull * kMaxKeyWaitRetraces;
// - one hundredth of a second is read at most 2^16 times in a row (the window
//   host naps after a few reads in a row, the headless host and network play
//   move their clock 1 ms a read), and a run of readings never shows the
//   time of the run before it (equal readings in a row are one run);
inline constexpr uint32_t kMaxClockRepeat = 1u << 16;
// - the clock moves on by 64 days at most over the whole game (the time the
//   readings show passing paces a replay): a game that long makes more
//   boundary calls than kMaxCalls.
inline constexpr uint64_t kMaxClockHundredths = 64ull * kHundredthsPerDay;

enum class EventType : uint8_t {
    Key = 0,    // a keystroke reached the keyboard buffer
    Wait = 1,   // a key wait lasted this many retraces (for the pace of a replay only)
    Close = 2,  // the window was closed
};

struct Event {
    // The boundary call (counted from 0: key tests, key reads, clock reads,
    // delays, retrace waits) from whose start on the event had happened.
    uint64_t call = 0;
    EventType type = EventType::Key;
    uint8_t ascii = 0, scan = 0;  // Key
    uint32_t retraces = 0;        // Wait
    bool operator==(const Event&) const = default;
};

// `count` clock readings in a row that showed the same time of day.
struct ClockRun {
    uint32_t hundredths = 0;  // since midnight
    uint32_t count = 0;
    bool operator==(const ClockRun&) const = default;
};

// Which ZELKO.PIC a recorded game ran with.
struct PicFingerprint {
    static constexpr uint32_t kMissing = 0xFFFFFFFF;
    uint32_t size = kMissing;
    uint32_t crc = 0;
    bool operator==(const PicFingerprint&) const = default;
};

struct Recording {
    std::string gameVersion{kGameVersion};
    PicFingerprint pic;
    uint8_t checkInterval = kCheckInterval;
    std::vector<ClockRun> clock;
    std::vector<Event> events;  // in the order they happened
    // The low 32 bits of the check value after frame checkInterval,
    // 2 x checkInterval, ...
    std::vector<uint32_t> checks;
    // How it ended: boundary calls and frames in all, the exit code and
    // the check value at the exit.
    uint64_t calls = 0;
    uint64_t frames = 0;
    uint32_t exitCode = 0;
    uint64_t finalCheck = 0;
    bool operator==(const Recording&) const = default;
};

std::vector<uint8_t> Encode(const Recording& recording);

struct Decoded {
    Recording recording;
    std::string error;  // one line naming what is wrong; empty when the file is good
};
// Never trusts the bytes: every count is held against what the file can
// hold before anything is allocated.
Decoded Decode(std::span<const uint8_t> bytes);

// "253056 bytes, CRC 0E4F2A91", or "none" for kMissing.
std::string Describe(const PicFingerprint& pic);

// Whether this build can replay it with this ZELKO.PIC: empty, or why not.
std::string CheckCompatible(const Recording& recording, const PicFingerprint& pic);

}  // namespace record
