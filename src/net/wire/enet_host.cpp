#include "net/wire/enet_host.h"

#include <enet/enet.h>

#include <chrono>
#include <mutex>

#include "net/wire/protocol.h"

namespace net {

namespace {

// enet_initialize once for all hosts, enet_deinitialize after the last.
std::mutex libraryMutex;
int libraryUsers = 0;

bool AcquireLibrary() {
    std::lock_guard lock(libraryMutex);
    if (libraryUsers == 0 && enet_initialize() != 0) return false;
    ++libraryUsers;
    return true;
}

void ReleaseLibrary() {
    std::lock_guard lock(libraryMutex);
    if (--libraryUsers == 0) enet_deinitialize();
}

bool Resolve(const std::string& address, uint16_t port, ENetAddress& out, std::string& error) {
    out.port = port;
    out.host = ENET_HOST_ANY;
    if (address.empty()) return true;
    if (enet_address_set_host(&out, address.c_str()) != 0) {
        error = "cannot resolve the address " + address;
        return false;
    }
    return true;
}

// The owner whose host is being serviced on this thread; ENet's intercept
// callback has no user data of its own.
thread_local EnetHost* servicing = nullptr;

constexpr std::size_t kMaxTrackedAddresses = 256;

// ENet agrees on a datagram size of 576 bytes at least; every link here is
// held to kDatagramBytes, which a path of 576-byte IP packets carries. And
// ENet would drop unsequenced packets itself when a link's round trip
// varies: those carry the keys, which already make up for losses, so it
// never does. Set once the link is made: the handshake checks that both
// sides still have the throttle they began it with.
void SetUpLink(ENetPeer* peer) {
    if (peer->mtu > kDatagramBytes) peer->mtu = kDatagramBytes;
    peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
    peer->packetThrottleLimit = ENET_PEER_PACKET_THROTTLE_SCALE;
    peer->packetThrottleDeceleration = 0;
}

struct ServicingScope {
    explicit ServicingScope(EnetHost* h) { servicing = h; }
    ~ServicingScope() { servicing = nullptr; }
};

}  // namespace

int EnetHost::Intercept(_ENetHost* host, _ENetEvent*) {
    EnetHost* self = servicing;
    if (!self || self->host_ != host) return 0;
    uint64_t key = uint64_t{host->receivedAddress.host} << 16 | host->receivedAddress.port;
    uint64_t now = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    auto it = self->limits_.find(key);
    if (it == self->limits_.end()) {
        if (self->limits_.size() >= kMaxTrackedAddresses) self->limits_.clear();
        it = self->limits_.emplace(key, RateLimit(kDatagramsPerSecond, kDatagramBurst)).first;
    }
    if (it->second.Allow(now)) return 0;
    ++self->limited_;
    return 1;
}

EnetHost::EnetHost(_ENetHost* host) : host_(host) { host_->intercept = &EnetHost::Intercept; }

EnetHost::EnetHost(EnetHost&& o) noexcept
    : host_(std::exchange(o.host_, nullptr)),
      server_(std::exchange(o.server_, nullptr)),
      limits_(std::move(o.limits_)),
      limited_(o.limited_) {}

EnetHost& EnetHost::operator=(EnetHost&& o) noexcept {
    if (this != &o) {
        Close();
        host_ = std::exchange(o.host_, nullptr);
        server_ = std::exchange(o.server_, nullptr);
        limits_ = std::move(o.limits_);
        limited_ = o.limited_;
    }
    return *this;
}

void EnetHost::Close() {
    if (!host_) return;
    enet_host_destroy(host_);
    host_ = nullptr;
    server_ = nullptr;
    ReleaseLibrary();
}

EnetHost::~EnetHost() { Close(); }

std::optional<EnetHost> EnetHost::Listen(const std::string& address, uint16_t port, int maxConnections,
                                         std::string& error) {
    ENetAddress bind{};
    if (!Resolve(address, port, bind, error)) return std::nullopt;
    if (!AcquireLibrary()) {
        error = "the network library did not start";
        return std::nullopt;
    }
    ENetHost* host = enet_host_create(&bind, static_cast<size_t>(maxConnections), kChannels, 0, 0);
    if (!host) {
        ReleaseLibrary();
        error = "cannot open UDP port " + std::to_string(port) + " (in use?)";
        return std::nullopt;
    }
    return EnetHost(host);
}

std::optional<EnetHost> EnetHost::Connect(const std::string& address, uint16_t port, std::string& error) {
    ENetAddress to{};
    if (address.empty()) {
        error = "no address to join";
        return std::nullopt;
    }
    if (!Resolve(address, port, to, error)) return std::nullopt;
    if (!AcquireLibrary()) {
        error = "the network library did not start";
        return std::nullopt;
    }
    ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!host) {
        ReleaseLibrary();
        error = "cannot open a UDP socket";
        return std::nullopt;
    }
    EnetHost owner(host);
    owner.server_ = enet_host_connect(host, &to, kChannels, 0);
    if (!owner.server_) {
        error = "cannot start a connection to " + address;
        return std::nullopt;
    }
    return owner;
}

uint16_t EnetHost::Port() const {
    ENetAddress a{};
    if (enet_socket_get_address(host_->socket, &a) != 0) return host_->address.port;
    return a.port;
}

std::vector<TransportEvent> EnetHost::Service(uint32_t timeoutMs) {
    std::vector<TransportEvent> events;
    ServicingScope scope(this);
    ENetEvent e;
    int r = enet_host_service(host_, &e, timeoutMs);
    while (r > 0) {
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                SetUpLink(e.peer);
                events.push_back({TransportEvent::Kind::Connect, e.peer, {}});
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                events.push_back({TransportEvent::Kind::Receive, e.peer,
                                  std::vector<uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength),
                                  e.channelID == 0 ? Channel::Ordered : Channel::Unordered});
                enet_packet_destroy(e.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                events.push_back({TransportEvent::Kind::Disconnect, e.peer, {}, Channel::Ordered, e.data});
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
        r = enet_host_check_events(host_, &e);
    }
    return events;
}

bool EnetHost::Send(PeerHandle peer, Channel channel, std::span<const uint8_t> bytes) {
    enet_uint32 flags = channel == Channel::Ordered ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) return false;
    if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

Traffic EnetHost::Totals() const {
    return {host_->totalSentData, host_->totalReceivedData, host_->totalSentPackets, host_->totalReceivedPackets};
}

void EnetHost::Flush() { enet_host_flush(host_); }

void EnetHost::DisconnectLater(PeerHandle peer, uint32_t reason) { enet_peer_disconnect_later(peer, reason); }

void EnetHost::DropNow(PeerHandle peer, uint32_t reason) {
    enet_peer_disconnect_now(peer, reason);
    if (peer == server_) server_ = nullptr;
}

void EnetHost::SetTimeout(PeerHandle peer, uint32_t ms) { enet_peer_timeout(peer, 0, ms, ms); }

}  // namespace net
