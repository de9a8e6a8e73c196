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

// Each connection gets this many datagrams a second. Judged before the
// transport reads a datagram, so that a flood costs nothing, and a datagram
// over the limit is simply lost: the transport's own resending brings a
// good sender's ordered messages again, nothing is skipped.
inline constexpr double kDatagramsPerSecond = 400;
inline constexpr double kDatagramBurst = 200;
// An address without a connection (a stranger) has nothing to send but a
// request to connect and the rest of its handshake: each stranger's address
// (IP) gets this many datagrams a second, and all strangers together a few
// hundred, so that a flood from many addresses is dropped after a look at
// its sender.
inline constexpr double kStrangerDatagramsPerSecond = 20;
inline constexpr double kStrangerBurst = 20;
inline constexpr double kAllStrangersPerSecond = 400;
inline constexpr double kAllStrangersBurst = 200;
// A connection whose handshake is not over by then is forgotten: an honest
// one takes a round trip, or with three lost datagrams in a row 3.5 s (the
// transport resends after 0.5, 1 and 2 s).
inline constexpr uint32_t kHandshakeLimitMs = 5000;
// Connections from one address that the owner has not admitted yet; a new
// one beyond this pushes out the oldest of them. So does a new one that
// finds every slot taken, pushing out the oldest not admitted anywhere;
// either way unfinished handshakes go before finished ones.
inline constexpr int kUnadmittedPerAddress = 4;
// What a connection pushed out for room hears as its farewell.
inline constexpr uint32_t kCrowdedOut = 0xFF;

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
    // The address (IP, without the port) a connection comes from, as a key.
    static uint32_t AddressOf(PeerHandle peer);
    // The owner vouches for this connection: it is never pushed out for room.
    void Admit(PeerHandle peer);
    // Datagrams refused by the per-address limit since the last call.
    uint64_t TakeLimitedDatagrams() { return std::exchange(limited_, 0); }
    Traffic Totals() const;

private:
    // What this side knows of one of the transport's connection slots.
    struct Slot {
        bool taken = false;
        uint32_t connectId = 0;  // the transport's, telling one occupant from the next
        uint64_t sinceMs = 0;
        bool admitted = false;
        bool announced = false;  // its Connect event went to the owner
        RateLimit limit{kDatagramsPerSecond, kDatagramBurst};
    };
    struct Stranger {
        RateLimit limit{kStrangerDatagramsPerSecond, kStrangerBurst};
        uint64_t lastMs = 0;
    };

    explicit EnetHost(_ENetHost* host, bool listening);
    void Close();
    static int Intercept(_ENetHost* host, _ENetEvent* event);
    // Whether the datagram just received goes on to the transport.
    bool Judge(uint64_t now);
    bool AllowStranger(uint32_t address, uint64_t now);
    void NoteAnswer();
    void HurryAnswer(std::size_t slot);
    void HurryRequests();
    void Track(uint64_t now);
    void MakeRoomFor(uint32_t address);
    void Evict(std::size_t slot);
    void ForgetLateHandshakes(uint64_t now);

    _ENetHost* host_ = nullptr;
    PeerHandle server_ = nullptr;
    // How long the answer to the request to connect took, from its last sending.
    uint32_t answerMs_ = UINT32_MAX;
    bool hostReady_ = false;  // the host has heard this side finish the handshake
    bool listening_ = false;
    std::vector<Slot> slots_;  // by the transport's peer index
    // By address; bounded against spoofed floods (beyond it, a new address
    // has only the allowance of all strangers).
    std::map<uint32_t, Stranger> strangers_;
    RateLimit allStrangers_{kAllStrangersPerSecond, kAllStrangersBurst};
    // The events of the Service call under way: a connection pushed out for
    // room goes among them, in its place.
    std::vector<TransportEvent>* collecting_ = nullptr;
    uint64_t limited_ = 0;
};

}  // namespace net
