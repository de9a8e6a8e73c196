// The two sessions as lockstep sees them.
#pragma once

#include <algorithm>
#include <functional>

#include "net/lockstep.h"
#include "net/session/host_session.h"
#include "net/session/input_delay.h"
#include "net/session/join_session.h"

namespace net {

// Passes lockstep's calls on to a HostSession it holds by reference, so the session must outlive
// it. Only the questions whose answer is fixed for a host, its number and the host's tick, are
// answered here.
class HostLink : public Link {
public:
    // `joinable`: whether the game is where machines may join (its start-up
    // wait and its menus); asked before every look at the network.
    HostLink(HostSession& session, std::function<bool()> joinable) : s_(session), joinable_(std::move(joinable)) {}
    uint8_t Me() const override { return 0; }
    void Poll(uint32_t timeoutMs) override {
        // Set before the session polls, so that what arrives in this poll is judged by where the
        // game is now. Without a function the session keeps the setting it has.
        if (joinable_) s_.SetJoinable(joinable_());
        s_.Poll(timeoutMs);
    }
    void SetTick(uint32_t tick) override { s_.SetTick(tick); }
    void SendKeys(const KeyRun& run, int delay) override { s_.SendKeys(run, delay); }
    void SendStateHash(const StateHash& hash) override { s_.SendStateHash(hash); }
    std::vector<SessionEvent> TakeEvents() override { return s_.TakeEvents(); }
    int WantedDelay() const override { return s_.InputDelay(); }
    std::optional<double> HostTick(double) const override { return std::nullopt; }
    void NoteTransit(uint8_t peer, double ticks) override { s_.NoteTransit(peer, ticks); }
    uint32_t SilentMs(uint8_t peer) const override { return s_.SilentMs(peer); }

private:
    HostSession& s_;
    std::function<bool()> joinable_;
};

// Holds the session by reference as well. JoinSession can be moved, but the link does not follow:
// it stays with the object it was given.
class JoinLink : public Link {
public:
    explicit JoinLink(JoinSession& session) : s_(session) {}
    // Read from the welcome at each call, so it means something only once the host's welcome has
    // come.
    uint8_t Me() const override { return s_.Welcomed().yourPeer; }
    void Poll(uint32_t timeoutMs) override { s_.Poll(timeoutMs); }
    void SetTick(uint32_t tick) override { s_.SetTick(tick); }
    void SendKeys(const KeyRun& run, int delay) override { s_.SendKeys(run, delay); }
    void SendStateHash(const StateHash& hash) override { s_.SendStateHash(hash); }
    std::vector<SessionEvent> TakeEvents() override { return s_.TakeEvents(); }
    int WantedDelay() const override { return s_.InputDelay(); }
    std::optional<double> HostTick(double speed) const override { return s_.HostTick(speed); }
    void NoteTransit(uint8_t peer, double ticks) override { s_.NoteTransit(peer, ticks); }
    uint32_t SilentMs(uint8_t peer) const override { return s_.SilentMs(peer); }

private:
    JoinSession& s_;
};

}  // namespace net
