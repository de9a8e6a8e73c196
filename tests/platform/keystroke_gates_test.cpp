// The gates on the way into the keyboard buffer, with their real owners: a
// recorder and the lockstep of a host that no one joined, ended in either
// order. A gate must go with its owner and leave the others in place.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "net/lockstep.h"
#include "net/session/session_link.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "record/recorder.h"
#include "record/recording_file.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

struct Order {
    const char* name;
    // In turn: R the recorder starts, L lockstep starts, r the program ends
    // (the recording is written), d the recorder is ended without writing,
    // l lockstep ends; a digit is a keystroke from the keyboard, and while
    // lockstep is on, one tick is played after it.
    const char* script;
    std::string straightIn;               // keys that reached the buffer as they were pushed
    std::string buffered;                 // the buffer at the end
    std::optional<std::string> recorded;  // the keys of the written recording
};

void PrintTo(const Order& order, std::ostream* out) { *out << order.name; }

class KeyboardGates : public ::testing::TestWithParam<Order> {
protected:
    void SetUp() override {
        fs::copy_file(zelko_test::BuiltPic(), dir_.path() / "ZELKO.PIC");
        headless::Reset();
    }
    void TearDown() override { record::EndRecorder(); }

    zelko_test::ScopedWorkDir dir_;
};

std::string Buffered() {
    std::string keys;
    while (platform::KeyWaiting()) keys += static_cast<char>(platform::TakeKeyByte());
    return keys;
}

std::optional<std::string> RecordedKeys(const fs::path& path) {
    if (!fs::exists(path)) return std::nullopt;
    const record::Decoded d = record::LoadRecording(path.string());
    EXPECT_EQ(d.error, "");
    std::string keys;
    for (const record::Event& e : d.recording.events)
        if (e.type == record::EventType::Key) keys += static_cast<char>(e.ascii);
    return keys;
}

TEST_P(KeyboardGates, EachGateEndsWithItsOwnerInAnyOrder) {
    const Order& order = GetParam();
    std::string error;
    std::optional<net::HostSession> session =
        net::HostSession::Open({"127.0.0.1", 0, *net::JoinCode::Parse("K7QZ-M2XA"), "1.00", 0}, error);
    ASSERT_TRUE(session) << error;
    net::HostLink link(*session, {});
    std::unique_ptr<net::Lockstep> lockstep;

    std::string straightIn;
    for (const char* s = order.script; *s; ++s) {
        switch (*s) {
            case 'R': ASSERT_TRUE(record::StartRecording("game.zrec")); break;
            case 'r': record::ProgramEnds(0); break;
            case 'd': record::EndRecorder(); break;
            case 'L':
                // An input delay of one tick: a key typed goes in at the next tick.
                lockstep = std::make_unique<net::Lockstep>(link, 0, 1,
                                                           [](auto until) { std::this_thread::sleep_until(until); });
                lockstep->SetSpeed(100);
                break;
            case 'l': lockstep.reset(); break;
            default: {
                if (platform::PushKeystroke(static_cast<uint8_t>(*s), 0)) straightIn += *s;
                if (lockstep) {
                    ASSERT_TRUE(lockstep->NextTick()) << lockstep->Ended();
                }
            }
        }
    }
    lockstep.reset();
    record::EndRecorder();
    EXPECT_EQ(straightIn, order.straightIn);
    EXPECT_EQ(Buffered(), order.buffered);
    EXPECT_EQ(RecordedKeys("game.zrec"), order.recorded);
}

// Lockstep holds a typed key back for its tick, then lets it go on to the
// recorder and into the buffer; without lockstep a key goes straight in.
INSTANTIATE_TEST_SUITE_P(Orders, KeyboardGates,
                         ::testing::Values(Order{"RecordingEndsFirst", "RL1r2l3", "3", "123", "1"},
                                           Order{"RecorderDroppedFirst", "RL1d2l3", "3", "123", std::nullopt},
                                           Order{"LockstepEndsFirst", "RL1l2r3", "23", "123", "12"},
                                           Order{"LockstepEndsThenRecorderDropped", "RL1l2d3", "23", "123",
                                                 std::nullopt}),
                         [](const ::testing::TestParamInfo<Order>& info) { return std::string(info.param.name); });

}  // namespace
