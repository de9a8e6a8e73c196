// Recordings on the headless host: a game replays frame for frame,
// a replay that goes another way is caught at the check that sees it, bad
// files are refused with one line, and the files stay small.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "autopilot/autopilot.h"
#include "match/field/arena.h"
#include "platform/machine.h"
#include "record/checksum.h"
#include "record/recorder.h"
#include "record/recording_file.h"
#include "support/harness.h"

using namespace zelko_test;
namespace fs = std::filesystem;

namespace {

// What the player saw, one value per presented frame and per colour-table
// state met at a move of the clock.
struct Seen {
    std::vector<uint64_t> frames;
    std::vector<uint64_t> colours;
    RunResult run;
};

uint64_t HashOf(const uint8_t* data, size_t size) {
    record::Hasher h;
    h.Add(data, size);
    return h.Value();
}

Seen Watch(const std::function<void(uint64_t)>& everyFrame = {}) {
    Seen seen;
    uint32_t dacVersion = 0;
    headless::SetObserver({.onPresent =
                               [&](uint64_t frame) {
                                   seen.frames.push_back(HashOf(platform::VideoMemory(), platform::kScreenBytes) ^
                                                         HashOf(platform::DacTable(), platform::kDacBytes));
                                   if (everyFrame) everyFrame(frame);
                               },
                           .onTime =
                               [&](uint64_t) {
                                   if (platform::TheMachine().dacVersion == dacVersion) return;
                                   dacVersion = platform::TheMachine().dacVersion;
                                   seen.colours.push_back(HashOf(platform::DacTable(), platform::kDacBytes));
                               }});
    seen.run = RunZelko();
    headless::SetObserver({});
    return seen;
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(BuiltPic(), dir_.path() / "ZELKO.PIC");
        record::OnMismatch(nullptr);
        record::OnReplayFailure(nullptr);
    }
    void TearDown() override {
        record::EndRecorder();
        record::OnMismatch(nullptr);
        ResetGameState();
    }

    // Runs the scripted game (keys scheduled by `script`) and records it.
    Seen Record(const std::function<void()>& script, const std::function<void(uint64_t)>& everyFrame = {}) {
        headless::Reset({21, 59, 58, 40});  // the minute turns during the game
        script();
        EXPECT_TRUE(record::StartRecording("game.zrec"));
        return Watch(everyFrame);
    }

    record::Recording Load() {
        record::Decoded d = record::LoadRecording("game.zrec");
        EXPECT_EQ(d.error, "");
        return d.recording;
    }

    Seen Replay(record::Recording recording) {
        headless::Reset({3, 0, 0, 0});  // a replay takes its clock from the recording
        record::StartReplay(std::move(recording));
        return Watch();
    }

    ScopedWorkDir dir_;
};

// Through the options screen (the hidden key flashes on the clock), into a
// match with bat keys, a served second rally, Esc, and out from the menu.
void ScriptedGame() {
    headless::TypeAtMs(800, "o");
    headless::KeyAtMs(2000, 'n');
    headless::KeyAtMs(2300, 0, 80);
    headless::KeyAtMs(2400, ' ');
    headless::KeyAtMs(2600, 'n');
    headless::KeyAtMs(3000, 27);
    headless::KeyAtMs(6000, 'p');
    headless::KeyAtFrame(600, '1');
    headless::KeyAtFrame(640, 0, 75);
    headless::KeyAtFrame(700, '0');
    headless::KeyAtFrame(760, '2');
    headless::KeyAtMs(40000, ' ');
    headless::KeyAtMs(40000, ' ');
    headless::KeyAtMs(45000, 27);
    headless::KeyAtMs(60000, 'q');
}

TEST_F(RecordingTest, ReplayShowsEveryFrameAndColourOfTheGame) {
    const Seen recorded = Record(ScriptedGame);
    ASSERT_EQ(recorded.run.exitCode, 0);
    ASSERT_GT(recorded.frames.size(), 1000u);
    const record::Recording recording = Load();
    EXPECT_EQ(recording.frames, recorded.frames.size());
    EXPECT_EQ(recording.checks.size(), recorded.frames.size() / record::kCheckInterval);

    const Seen replayed = Replay(recording);
    EXPECT_EQ(replayed.run.exitCode, 0);
    EXPECT_EQ(replayed.run.console, recorded.run.console);  // the same farewell: the same seed
    EXPECT_TRUE(replayed.frames == recorded.frames) << "a presented frame differs";
    EXPECT_TRUE(replayed.colours == recorded.colours) << "a colour-table state differs";
    const record::ReplayReport& report = record::Report();
    EXPECT_FALSE(report.mismatch.has_value()) << report.mismatch->what << " at frame " << report.mismatch->frame;
    EXPECT_EQ(report.checksPassed, recording.checks.size());
    EXPECT_EQ(report.finalCheck, recording.finalCheck);
}

// A recording played against a game that goes another way: the first check
// after the change names the frame; a key the game waits for and the
// recording lacks stops the replay.
TEST_F(RecordingTest, ReplayThatGoesAnotherWayIsCaught) {
    Record(ScriptedGame);
    const record::Recording good = Load();

    // The first bat key of the match, typed as the other key of that bat.
    record::Recording other = good;
    auto key = std::find_if(other.events.begin(), other.events.end(),
                            [](const record::Event& e) { return e.type == record::EventType::Key && e.ascii == '1'; });
    ASSERT_NE(key, other.events.end());
    key->ascii = '2';
    Replay(other);
    const record::ReplayReport& report = record::Report();
    ASSERT_TRUE(report.mismatch.has_value());
    EXPECT_GE(report.mismatch->frame, 600u);
    EXPECT_LT(report.mismatch->frame - report.mismatch->lastGood, 2u * record::kCheckInterval);
    EXPECT_EQ(report.mismatch->frame % record::kCheckInterval, 0u);

    // Without its last keys the game waits at the round's end for a key
    // that never comes.
    record::Recording cut = good;
    cut.events.resize(cut.events.size() - 3);
    headless::Reset();
    record::StartReplay(cut);
    EXPECT_THROW(RunZelko(), record::ReplayFailure);
}

// Every way a file can be bad gives one line naming the problem.
TEST_F(RecordingTest, BadFilesAreRefusedWithOneLine) {
    Record(ScriptedGame);
    const std::vector<uint8_t> good = ReadFileBytes("game.zrec");
    ASSERT_EQ(record::Decode(good).error, "");

    // Re-encoded with a fresh checksum: only the format's own checks remain.
    auto sealed = [](std::vector<uint8_t> bytes) {
        bytes.resize(bytes.size() - 4);
        const uint32_t crc = record::Crc32(bytes);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        return bytes;
    };
    // The header: magic 4, version 1, game version 1 + 4, ZELKO.PIC 8,
    // interval 1; then the number of boundary calls.
    constexpr size_t kCallsAt = 4 + 1 + 1 + 4 + 8 + 1;
    std::vector<uint8_t> random(good.size());
    std::mt19937 gen(14);
    for (uint8_t& b : random) b = static_cast<uint8_t>(gen());
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        auto out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
        return out;
    };
    // The clock-run count (right after the end block) made huge.
    auto absurdCount = [&] {
        const record::Recording r = record::Decode(good).recording;
        auto bytes = record::Encode(r);
        size_t at = kCallsAt;
        for (int numbers = 0; numbers < 3; ++numbers)
            while (bytes[at++] & 0x80) {
            }
        at += 8;
        const size_t oldEnd = at;
        while (bytes[at] & 0x80) ++at;
        bytes.erase(bytes.begin() + static_cast<long>(oldEnd), bytes.begin() + static_cast<long>(at) + 1);
        const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
        bytes.insert(bytes.begin() + static_cast<long>(oldEnd), huge.begin(), huge.end());
        return sealed(bytes);
    };

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "cut short"},
        {"only the magic", {'Z', 'R', 'E', 'C'}, "cut short"},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         "checksum mismatch"},
        {"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1), "checksum mismatch"},
        {"a byte flipped", with(good.size() / 2, {static_cast<uint8_t>(~good[good.size() / 2])}), "checksum mismatch"},
        {"random bytes", random, "not a ZELKO recording"},
        {"another format version", with(4, {2}), "format version 2; this build reads version 1"},
        {"a byte too many", sealed([&] {
             auto b = good;
             b.insert(b.end() - 4, 0);
             return b;
         }()),
         "1 stray bytes after the state checks"},
        {"absurd boundary calls", sealed(with(kCallsAt, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})),
         "number of boundary calls"},
        {"absurd clock-run count", absurdCount(), "more than the file holds"},
        {"a number that never ends", sealed(with(kCallsAt, std::vector<uint8_t>(12, 0xFF))), "too long"},
    };
    for (const Case& c : cases) {
        const std::string error = record::Decode(c.bytes).error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }

    // Good files that this build or this ZELKO.PIC cannot replay.
    const record::Recording r = record::Decode(good).recording;
    const record::PicFingerprint here = record::FingerprintOf("ZELKO.PIC");
    EXPECT_EQ(record::CheckCompatible(r, here), "");
    record::Recording newer = r;
    newer.gameVersion = "1.01";
    EXPECT_EQ(record::CheckCompatible(record::Decode(record::Encode(newer)).recording, here),
              "recorded with ZELKO 1.01; this is ZELKO 1.00");
    record::PicFingerprint otherPic = here;
    otherPic.crc ^= 1;
    EXPECT_NE(record::CheckCompatible(r, otherPic).find("another ZELKO.PIC"), std::string::npos);
    EXPECT_NE(record::LoadRecording("no-such.zrec").error.find("No such file"), std::string::npos);
    // A FIFO would keep a plain reader waiting for a writer for ever.
    ASSERT_EQ(mkfifo("fifo.zrec", 0600), 0);
    EXPECT_EQ(record::LoadRecording("fifo.zrec").error, "not a regular file");
}

// A recording may not ask a replay for more than a real game makes: each
// crafted file (a good one with one field pushed past its bound, checksum
// made good) is refused with one line naming the bound; at the bound it is
// read.
TEST_F(RecordingTest, CountsBeyondWhatAGameMakesAreRefused) {
    Record(ScriptedGame);
    const record::Recording good = Load();
    ASSERT_GE(good.clock.size(), 2u);
    ASSERT_FALSE(good.events.empty());

    const uint64_t day = record::kMaxKeyWaitRetraces;
    auto waitAt = [&](uint64_t call, uint64_t retraces) {
        record::Recording r = good;
        r.events.insert(r.events.begin(),
                        {.call = call, .type = record::EventType::Wait, .retraces = static_cast<uint32_t>(retraces)});
        return r;
    };
    auto daysOfWaits = [&](int days) {
        record::Recording r = good;
        for (int k = 0; k < days; ++k)
            r.events.insert(r.events.begin(),
                            {.call = 0, .type = record::EventType::Wait, .retraces = static_cast<uint32_t>(day)});
        return r;
    };
    struct Case {
        const char* name;
        std::function<record::Recording()> craft;
        const char* error;  // empty: read
    };
    const std::vector<Case> cases = {
        {"a key wait of a day", [&] { return waitAt(0, day); }, ""},
        {"a key wait of a day and a retrace", [&] { return waitAt(0, day + 1); },
         "the key wait 6055431 is out of range (at most 6055430)"},
        {"a key wait of 2^32 - 1 retraces", [&] { return waitAt(0, UINT32_MAX); }, "the key wait 4294967295"},
        {"64 days of key waits", [&] { return daysOfWaits(64); }, ""},
        {"65 days of key waits", [&] { return daysOfWaits(65); }, "the key waits last more than 64 days in all"},
        {"2^28 boundary calls",
         [&] {
             record::Recording r = good;
             r.calls = record::kMaxCalls;
             return r;
         },
         ""},
        {"2^28 + 1 boundary calls",
         [&] {
             record::Recording r = good;
             r.calls = record::kMaxCalls + 1;
             return r;
         },
         "the number of boundary calls 268435457 is out of range"},
        {"one reading 2^16 times in a row",
         [&] {
             record::Recording r = good;
             r.calls = record::kMaxCalls;
             r.clock[0].count = record::kMaxClockRepeat;
             return r;
         },
         ""},
        {"one reading 2^16 + 1 times in a row",
         [&] {
             record::Recording r = good;
             r.calls = record::kMaxCalls;
             r.clock[0].count = record::kMaxClockRepeat + 1;
             return r;
         },
         "a clock reading repeats 65536 times in a row (at most 65535)"},
        {"2^28 readings of one time (the start-up wait for ever)",
         [&] {
             record::Recording r = good;
             r.calls = record::kMaxCalls;
             r.clock = {{r.clock[0].hundredths, static_cast<uint32_t>(record::kMaxCalls)}};
             return r;
         },
         "a clock reading repeats"},
        {"a run that shows the time of the run before",
         [&] {
             record::Recording r = good;
             r.clock[1].hundredths = r.clock[0].hundredths;
             return r;
         },
         "a clock reading repeats the one before it as a new run"},
        {"a clock that moves on by 65 days",
         [&] {
             record::Recording r = good;
             r.calls = record::kMaxCalls;
             // Each run a hundredth before the last: a day on, modulo a day.
             for (int k = 0; k < 66; ++k) {
                 const uint32_t back =
                     (r.clock.back().hundredths + record::kHundredthsPerDay - 1) % record::kHundredthsPerDay;
                 r.clock.push_back({back, 1});
             }
             return r;
         },
         "the clock readings span more than 64 days"},
    };
    for (const Case& c : cases) {
        const std::string error = record::Decode(record::Encode(c.craft())).error;
        if (std::string(c.error).empty())
            EXPECT_EQ(error, "") << c.name;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
}

// Where a recording goes: a name that is not a regular file or a new one,
// an existing file unless replacing is asked for, and a file another
// recording holds are refused, and nothing there is changed; the temporary
// file holds 4 KB from the start and becomes the recording.
TEST_F(RecordingTest, TargetsThatWouldDestroySomethingAreRefused) {
    using Existing = record::RecordingTarget::Existing;
    auto write = [](const char* name, const std::string& text) { std::ofstream(name) << text; };
    write("notes.txt", "notes");
    write("notes.txt.probe", "mine");
    fs::create_symlink("notes.txt", "link.zrec");
    ASSERT_EQ(mkfifo("fifo.zrec", 0600), 0);
    fs::create_directory("folder.zrec");
    struct Case {
        const char* path;
        Existing existing;
        const char* error;
    };
    const Case cases[] = {
        {"notes.txt", Existing::Refuse, "already exists; --record-overwrite replaces it"},
        {"link.zrec", Existing::Replace, "is a symbolic link"},
        {"fifo.zrec", Existing::Replace, "is a FIFO"},
        {"folder.zrec", Existing::Replace, "is a folder"},
        {"ZELKO.PIC", Existing::Replace, "is the game's artwork ZELKO.PIC"},
        {"no-such-folder/x.zrec", Existing::Replace, "cannot write there: No such file or directory"},
    };
    const auto before = ReadFileBytes("ZELKO.PIC");
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(record::RecordingTarget::Open(c.path, c.existing, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
    }
    EXPECT_EQ(ReadFileBytes("notes.txt"), std::vector<uint8_t>({'n', 'o', 't', 'e', 's'}));
    EXPECT_EQ(ReadFileBytes("ZELKO.PIC"), before);
    EXPECT_TRUE(fs::is_symlink("link.zrec"));

    // Replacing asked for; a second recording to the same name is refused
    // while the first holds it.
    std::string error;
    auto first = record::RecordingTarget::Open("notes.txt", Existing::Replace, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(fs::file_size(first->TemporaryPath()), record::kStartupWriteBytes);
    EXPECT_EQ(record::RecordingTarget::Open("notes.txt", Existing::Replace, error), nullptr);
    EXPECT_EQ(error, "another game is recording to it");
    EXPECT_EQ(first->Write({1, 2, 3}), "");
    EXPECT_EQ(ReadFileBytes("notes.txt"), std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(ReadFileBytes("notes.txt.probe"), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
    first.reset();

    // A file that appears under a new name meanwhile is not replaced: the
    // recording stays under its temporary name, and the line says so.
    auto second = record::RecordingTarget::Open("new.zrec", Existing::Refuse, error);
    ASSERT_NE(second, nullptr) << error;
    const std::string temporary = second->TemporaryPath();
    write("new.zrec", "theirs");
    const std::string line = second->Write({4, 5});
    EXPECT_NE(line.find("it is kept as " + temporary), std::string::npos) << line;
    EXPECT_EQ(ReadFileBytes(temporary), std::vector<uint8_t>({4, 5}));
    second.reset();

    // Nothing else is left behind: no lock, no temporary file but the one kept.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::string kept = fs::path(temporary).filename().string();
    std::vector<std::string> want = {"ZELKO.PIC", "fifo.zrec", "folder.zrec", "link.zrec",
                                     "new.zrec",  kept,        "notes.txt",   "notes.txt.probe"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
}

// Sets an environment variable (null: unsets it) for the scope's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A recording kept in memory (a network game's) is the recording a file
// would get; it is written only when asked to be kept, under a new name in
// the user's recordings folder, else in the temporary folder, never over
// another file, and said to be lost when nowhere takes it.
TEST_F(RecordingTest, RecordingInMemoryIsWrittenOnlyWhenKept) {
    constexpr uint64_t kEndFrame = 300;
    const std::string name = "out-of-step-2026-12-16-204503-machine-2.zrec";
    // Ends the recording at kEndFrame, as the program's end would; the game
    // plays on without it.
    std::string kept;
    auto endAt = [&](bool keep) {
        return [&, keep](uint64_t frame) {
            if (frame != kEndFrame) return;
            if (keep)
                kept = record::ProgramEndsKeeping(0, name);
            else
                record::ProgramEnds(0);
        };
    };
    Record(ScriptedGame, endAt(false));
    const record::Recording onFile = Load();
    fs::remove("game.zrec");

    const std::string here = dir_.path().string();
    const std::string folder = "/zelko/recordings/";
    struct Case {
        const char* what;
        bool keep;
        const char* dataHome;  // XDG_DATA_HOME; null: unset
        const char* tmp;       // TMPDIR
        std::string want;      // where it is kept; empty: nowhere
    };
    const Case cases[] = {
        {"not asked to keep", false, "/data", "/tmp", ""},
        {"kept", true, "/data", "/tmp", here + "/data" + folder + name},
        {"kept again", true, "/data", "/tmp",
         here + "/data" + folder + "out-of-step-2026-12-16-204503-machine-2-2.zrec"},
        {"without XDG_DATA_HOME", true, nullptr, "/tmp", here + "/home/.local/share" + folder + name},
        {"the data folder cannot be made", true, "/ZELKO.PIC", "/tmp", here + "/tmp/" + name},
        {"nowhere", true, "/ZELKO.PIC", "/ZELKO.PIC", ""},
    };
    std::vector<std::string> files;  // every file that should be there
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome ? (here + c.dataHome).c_str() : nullptr);
        const ScopedEnv home("HOME", (here + "/home").c_str());
        const ScopedEnv tmp("TMPDIR", (here + c.tmp).c_str());
        fs::create_directories(here + "/tmp");
        kept = "unset";
        headless::Reset({21, 59, 58, 40});
        ScriptedGame();
        record::StartRecordingInMemory();
        Watch(endAt(c.keep));
        EXPECT_EQ(kept, c.keep ? c.want : "unset");
        if (!c.want.empty()) {
            files.push_back(c.want);
            EXPECT_EQ(record::LoadRecording(c.want).recording, onFile);
        }
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(here))
            if (entry.is_regular_file() && entry.path().filename() != "ZELKO.PIC") found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        std::vector<std::string> want = files;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want);
    }
}

// A minute of four players in a rally fits in 2 KB. The bats are steered at
// the ball with a key every ninth frame at most (about two a second for each
// player, brisker than people play); the steering program left to type a key
// every frame would need 4 KB.
TEST_F(RecordingTest, MinuteOfFourPlayerRallyIsSmall) {
    constexpr uint64_t kMinute = 4206;  // retraces
    uint64_t matchFrom = 0, rallyFrames = 0, keys = 0;
    const Seen seen = Record(
        [] {
            // Four players, no score limit, then play (the menu is up after
            // 7 s, and again 7 s after the options screen closes).
            headless::KeyAtMs(8000, 'o');
            headless::KeyAtMs(9000, ' ');
            headless::KeyAtMs(9100, ' ');
            headless::KeyAtMs(9200, 0, 80);
            for (int i = 0; i < 9; ++i) headless::KeyAtMs(9300 + 100 * i, ' ');
            headless::KeyAtMs(10500, 27);
            headless::KeyAtMs(20000, 'p');
        },
        [&](uint64_t frame) {
            if (gs.cursorFrame == kMenuPlay && matchFrom == 0) matchFrom = frame;
            if (matchFrom == 0) return;
            if (gs.cursorFrame != kMenuPlay) throw std::runtime_error("the match ended before a minute of rally");
            if (rallyFrames == kMinute) {
                platform::PushKeystroke(27, 1);
                return;
            }
            if (BallInsideExitLines()) {
                ++rallyFrames;
                if (frame % 9 != 0) return;
            }
            const int before = platform::TheMachine().keyCount;
            autopilot::Step(frame);
            keys += static_cast<uint64_t>(platform::TheMachine().keyCount - before);
        });
    ASSERT_EQ(gs.lastPaddle, 3);
    EXPECT_EQ(rallyFrames, kMinute);
    const auto size = fs::file_size("game.zrec");
    std::printf("a minute of four-player rally: %ju bytes, %ju keys\n", static_cast<uintmax_t>(size),
                static_cast<uintmax_t>(keys));
    EXPECT_LT(size, 2048u);
}

}  // namespace
