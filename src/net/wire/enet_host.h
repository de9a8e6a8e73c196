// ENet, the transport, behind a small owner: the library is initialised
// while any host lives, a host owns its socket and its peers, and a received
// packet is released when its event goes. Nothing of ENet leaks past this
// file but the peer handle, which stays valid until its Disconnect event
// (or DropNow) has been seen.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "net/wire/rate_limit.h"

struct _ENetHost;
struct _ENetEvent;
struct _ENetPeer;

namespace net {

using PeerHandle = _ENetPeer*;

// Channel 0 carries what must arrive, in order (joins, who is in the
// session, the keys of the session so far, leaving); channel 1 what may be
// lost, repeated or overtaken and must never wait for a lost datagram to
// come again: keys as play goes on, pings.
enum class Channel : uint8_t { Ordered = 0, Unordered = 1 };
inline constexpr int kChannels = 2;

struct TransportEvent {
    enum class Kind { Connect, Receive, Disconnect } kind;
    PeerHandle peer;
    std::vector<uint8_t> bytes;          // Receive only
    Channel channel = Channel::Ordered;  // Receive only
    uint32_t data = 0;                   // Disconnect: what the other side gave as its reason
};

// Each sending address gets this many datagrams a second. Judged before the
// transport reads a datagram, so that a flood costs nothing, and a datagram
// over the limit is simply lost: the transport's own resending brings a
// good sender's ordered messages again, nothing is skipped.
inline constexpr double kDatagramsPerSecond = 400;
inline constexpr double kDatagramBurst = 200;

// What a host has sent and received since it was made, as ENet counts it:
// its own headers included, UDP's and IP's not (IpBytes adds them).
struct Traffic {
    uint64_t bytesSent = 0, bytesReceived = 0;
    uint64_t datagramsSent = 0, datagramsReceived = 0;
};
// What UDP and IPv4 add to every datagram, for traffic counted on the wire.
inline constexpr uint64_t kUdpIpHeaderBytes = 28;
inline uint64_t IpBytes(uint64_t bytes, uint64_t datagrams) { return bytes + datagrams * kUdpIpHeaderBytes; }

class EnetHost {
public:
    // A host that others connect to, bound to `address` ("127.0.0.1", or
    // empty for every interface) and `port` (0: any free port).
    static std::optional<EnetHost> Listen(const std::string& address, uint16_t port, int maxConnections,
                                          std::string& error);
    // A host with one outgoing connection to `address`:`port`.
    static std::optional<EnetHost> Connect(const std::string& address, uint16_t port, std::string& error);

    EnetHost(EnetHost&&) noexcept;
    EnetHost& operator=(EnetHost&&) noexcept;
    ~EnetHost();

    bool Valid() const { return host_ != nullptr; }
    uint16_t Port() const;
    // The connection made by Connect.
    PeerHandle Server() const { return server_; }

    // Waits at most `timeoutMs` for the first event, then takes whatever
    // else is already there without waiting.
    std::vector<TransportEvent> Service(uint32_t timeoutMs);
    bool Send(PeerHandle peer, Channel channel, std::span<const uint8_t> bytes);
    void Flush();
    // Ends a connection once what was queued for it has gone out.
    void DisconnectLater(PeerHandle peer, uint32_t reason = 0);
    // Ends it at once, telling the other side `reason` if it still hears
    // this one; no Disconnect event follows.
    void DropNow(PeerHandle peer, uint32_t reason = 0);
    // The transport's own silence limit, kept above the session's.
    static void SetTimeout(PeerHandle peer, uint32_t ms);
    // Datagrams refused by the per-address limit since the last call.
    uint64_t TakeLimitedDatagrams() { return std::exchange(limited_, 0); }
    Traffic Totals() const;

private:
    explicit EnetHost(_ENetHost* host);
    void Close();
    static int Intercept(_ENetHost* host, _ENetEvent* event);
    _ENetHost* host_ = nullptr;
    PeerHandle server_ = nullptr;
    // By address and port; a handful in play, bounded against spoofed floods.
    std::map<uint64_t, RateLimit> limits_;
    uint64_t limited_ = 0;
};

}  // namespace net
