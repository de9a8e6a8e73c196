// The two sessions as lockstep sees them.
#pragma once

#include <algorithm>
#include <functional>

#include "net/lockstep.h"
#include "net/session/host_session.h"
#include "net/session/input_delay.h"
#include "net/session/join_session.h"

namespace net {

class HostLink : public Link {
public:
    // `joinable`: whether the game is where machines may join (its start-up
    // wait and its menus); asked before every look at the network.
    HostLink(HostSession& session, std::function<bool()> joinable) : s_(session), joinable_(std::move(joinable)) {}
    uint8_t Me() const override { return 0; }
    void Poll(uint32_t timeoutMs) override {
        if (joinable_) s_.SetJoinable(joinable_());
        s_.Poll(timeoutMs);
    }
    void SetTick(uint32_t tick) override { s_.SetTick(tick); }
    void SendInputs(const Inputs& inputs) override { s_.SendInputs(inputs); }
    void SendStateHash(const StateHash& hash) override { s_.SendStateHash(hash); }
    std::vector<SessionEvent> TakeEvents() override { return s_.TakeEvents(); }
    int WantedDelay() const override { return s_.InputDelay(); }
    std::optional<double> HostTick(double) const override { return std::nullopt; }

private:
    HostSession& s_;
    std::function<bool()> joinable_;
};

class JoinLink : public Link {
public:
    explicit JoinLink(JoinSession& session) : s_(session) {}
    uint8_t Me() const override { return s_.Welcomed().yourPeer; }
    void Poll(uint32_t timeoutMs) override { s_.Poll(timeoutMs); }
    void SetTick(uint32_t tick) override { s_.SetTick(tick); }
    void SendInputs(const Inputs& inputs) override { s_.SendInputs(inputs); }
    void SendStateHash(const StateHash& hash) override { s_.SendStateHash(hash); }
    std::vector<SessionEvent> TakeEvents() override { return s_.TakeEvents(); }
    // A key from here reaches another joining machine through the host:
    // the slowest of the links the host reports decides, as on the host.
    int WantedDelay() const override {
        double rtt = s_.HostRoundTrip().Known() ? s_.HostRoundTrip().Smoothed() : 0;
        for (const PeerInfo& p : s_.Peers()) rtt = std::max<double>(rtt, p.rttMs);
        return ChooseInputDelay(rtt, s_.HostRoundTrip().Variation());
    }
    std::optional<double> HostTick(double speed) const override { return s_.HostTick(speed); }

private:
    JoinSession& s_;
};

}  // namespace net
