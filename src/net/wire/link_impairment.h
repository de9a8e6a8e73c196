// A bad link between two machines on this one, for tests and test tools
// only (the game is never built with it): a UDP relay on 127.0.0.1 that a
// joining session connects to instead of the host. Each datagram, in
// either direction, may be lost, delayed, held back behind later ones or
// delivered twice. The relay runs on its own thread until destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace net {

struct Impairment {
    uint32_t delayMs = 0;   // one way
    uint32_t jitterMs = 0;  // added delay, uniform in 0..jitter
    double loss = 0;        // share of datagrams lost
    double duplicate = 0;   // share delivered twice
    double reorder = 0;     // share held back by a further delay + jitter
    uint32_t seed = 1;
    // The largest IP packet the path carries (0: any); a larger datagram is
    // lost without a word, as a path that drops what it cannot carry.
    uint32_t mtu = 0;
};

struct LinkStats {
    uint64_t forwarded = 0, lost = 0, duplicated = 0, reordered = 0, tooLarge = 0, cut = 0;
};

// Which way a cut stops datagrams.
enum class Way { Both, ToHost, FromHost };

class ImpairedLink {
public:
    // Relays between whoever sends to Port() and 127.0.0.1:`hostPort`.
    ImpairedLink(uint16_t hostPort, const Impairment& impairment);
    ~ImpairedLink();
    ImpairedLink(const ImpairedLink&) = delete;
    ImpairedLink& operator=(const ImpairedLink&) = delete;

    uint16_t Port() const { return port_; }
    LinkStats Stats() const;
    // From now on nothing passes in either direction (a cable pulled).
    void Cut() { CutFor(UINT32_MAX, Way::Both); }
    // For the next `ms` milliseconds nothing passes the given way.
    void CutFor(uint32_t ms, Way way);

private:
    void Run();

    Impairment impairment_;
    int front_ = -1;  // the joining machine talks to this socket
    int back_ = -1;   // this one talks to the host
    uint16_t port_ = 0;
    uint16_t hostPort_;
    std::atomic<bool> stop_{false};
    // Until when (steady clock, in nanoseconds since its epoch) each way is cut.
    std::atomic<int64_t> cutToHost_{0}, cutFromHost_{0};
    mutable std::mutex statsMutex_;
    LinkStats stats_;
    std::thread thread_;
};

}  // namespace net
