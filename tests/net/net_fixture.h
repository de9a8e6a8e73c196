// Sessions on 127.0.0.1 for the network tests: a host on a free port, any
// number of joining machines, and a pump that polls them all until a
// condition holds or a deadline passes (every loop here ends by itself).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/session/host_session.h"
#include "net/session/join_session.h"

namespace zelko_test {

using namespace net;

inline const JoinCode& TheCode() {
    static const JoinCode code = *JoinCode::Parse("K7QZ-M2XA");
    return code;
}
inline constexpr char kVersion[] = "1.00";
inline constexpr uint32_t kSeed = 0xC0FFEE;
inline constexpr uint32_t kStart = 500;
// Where a machine that joins the fixture's session starts its own keys.
inline constexpr uint32_t kJoinedStart = kStart + kJoinReserveTicks;

struct Lan {
    std::optional<HostSession> host;
    std::vector<SessionEvent> hostEvents;
    std::vector<std::optional<JoinSession>> joiners;
    std::vector<std::vector<SessionEvent>> joinerEvents;
    std::vector<bool> silent;         // not polled: a machine that froze
    std::function<void()> everyPoll;  // e.g. the host's game moving on

    uint32_t outageLimitMs;

    explicit Lan(bool joinable = true, uint32_t outageLimitMs = kOutageLimitMs) : outageLimitMs(outageLimitMs) {
        std::string error;
        HostConfig config{"127.0.0.1", 0, TheCode(), kVersion, kSeed, outageLimitMs};
        host = HostSession::Open(config, error);
        if (!host) throw std::runtime_error(error);
        host->SetJoinable(joinable);
        // The host's game has run kStart ticks without a key when the
        // machines join: they start a little after.
        host->SendKeys(KeyRun{0, kStart, {}}, 3);
        host->SetTick(kStart);
    }

    // Starts a join (to play, or to `watch`) through `port` (the host's, or
    // an impaired link's).
    int StartJoin(const std::string& code = "K7QZ-M2XA", std::string version = kVersion, uint16_t port = 0,
                  bool watch = false) {
        std::string error;
        JoinConfig config{"127.0.0.1",
                          port ? port : host->Port(),
                          JoinCode::Parse(code).value_or(JoinCode()),
                          std::move(version),
                          outageLimitMs,
                          watch};
        joiners.push_back(JoinSession::Start(config, error));
        if (!joiners.back()) throw std::runtime_error(error);
        joinerEvents.emplace_back();
        silent.push_back(false);
        return static_cast<int>(joiners.size()) - 1;
    }

    void PollAll() {
        if (everyPoll) everyPoll();
        if (host) {
            host->Poll(1);
            for (auto& e : host->TakeEvents()) hostEvents.push_back(std::move(e));
        }
        for (std::size_t i = 0; i < joiners.size(); ++i) {
            if (!joiners[i] || silent[i]) continue;
            joiners[i]->Poll(1);
            for (auto& e : joiners[i]->TakeEvents()) joinerEvents[i].push_back(std::move(e));
        }
    }

    // True when `done` held before `ms` passed.
    bool PumpUntil(const std::function<bool()>& done, uint64_t ms) {
        uint64_t until = NowMs() + ms;
        while (NowMs() < until) {
            PollAll();
            if (done()) return true;
        }
        return false;
    }
    void PumpFor(uint64_t ms) {
        PumpUntil([] { return false; }, ms);
    }

    // Joins `count` machines and waits until every one is in.
    void JoinAll(int count, uint16_t port = 0) {
        for (int i = 0; i < count; ++i) StartJoin("K7QZ-M2XA", kVersion, port);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return std::all_of(joiners.begin(), joiners.end(),
                                   [](auto& j) { return j->GetState() != JoinSession::State::Joining; });
            },
            3000));
        for (auto& j : joiners) ASSERT_EQ(j->GetState(), JoinSession::State::Joined);
        // Everyone has heard of everyone.
        ASSERT_TRUE(PumpUntil(
            [&] {
                return std::all_of(joiners.begin(), joiners.end(),
                                   [&](auto& j) { return j->Peers().size() == joiners.size() + 1; });
            },
            3000));
    }
};

inline bool Has(const std::vector<SessionEvent>& events, SessionEvent::Kind kind, uint8_t peer) {
    return std::any_of(events.begin(), events.end(),
                       [&](const SessionEvent& e) { return e.kind == kind && e.peer == peer; });
}

inline const SessionEvent* Find(const std::vector<SessionEvent>& events, SessionEvent::Kind kind, uint8_t peer) {
    auto it = std::find_if(events.begin(), events.end(),
                           [&](const SessionEvent& e) { return e.kind == kind && e.peer == peer; });
    return it == events.end() ? nullptr : &*it;
}

// The keys a machine types at `tick` in the tests: recognisably its own,
// some ticks with none, some with two.
inline std::vector<platform::Keystroke> KeysAt(uint8_t peer, uint32_t tick) {
    if (tick % 3 == 0) return {};
    std::vector<platform::Keystroke> keys{{static_cast<uint8_t>('a' + peer), static_cast<uint8_t>(tick & 0xFF)}};
    if (tick % 5 == 0) keys.push_back({0, static_cast<uint8_t>(peer * 10 + 72)});
    return keys;
}

// The ticks [first, first + count) as `peer` types them.
inline KeyRun RunOf(uint8_t peer, uint32_t first, uint32_t count) {
    KeyRun run{first, count, {}};
    for (uint32_t t = first; t < first + count; ++t)
        if (auto keys = KeysAt(peer, t); !keys.empty()) run.keyed.push_back({t, std::move(keys)});
    return run;
}

// Joins every Keys event from `peer` from tick `first` on into one
// tick-ordered list (a join brings the ticks before, all empty here); a
// failure if they do not follow on.
inline std::vector<std::vector<platform::Keystroke>> Collect(const std::vector<SessionEvent>& events, uint8_t peer,
                                                             uint32_t first) {
    std::vector<std::vector<platform::Keystroke>> ticks;
    uint32_t next = 0;
    for (const SessionEvent& e : events) {
        if (e.kind != SessionEvent::Kind::Keys || e.peer != peer) continue;
        EXPECT_EQ(e.run.first, next) << "keys of peer " << int(peer) << " out of order";
        auto keyed = e.run.keyed.begin();
        for (uint32_t t = e.run.first; t < e.run.End(); ++t) {
            std::vector<platform::Keystroke> keys;
            if (keyed != e.run.keyed.end() && keyed->tick == t) keys = (keyed++)->keys;
            if (t >= first)
                ticks.push_back(std::move(keys));
            else
                EXPECT_TRUE(keys.empty()) << "keys before the join at tick " << t;
        }
        next = static_cast<uint32_t>(e.run.End());
    }
    return ticks;
}

inline bool SameKeys(const std::vector<std::vector<platform::Keystroke>>& got, uint8_t peer, uint32_t first,
                     uint32_t count) {
    if (got.size() != count) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto want = KeysAt(peer, first + i);
        if (got[i].size() != want.size()) return false;
        for (std::size_t k = 0; k < want.size(); ++k)
            if (got[i][k].ascii != want[k].ascii || got[i][k].scan != want[k].scan) return false;
    }
    return true;
}

}  // namespace zelko_test
