#include "net/wire/enet_host.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <linux/filter.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <iterator>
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
// The answer to a request to connect goes again at most this often when its
// receipt is wanting (HurryAnswer).
constexpr uint32_t kAnswerGapMs = 100;
// A stranger not heard from for this long is forgotten when room is needed.
constexpr uint64_t kStrangerMemoryMs = 5000;

uint64_t SteadyMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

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

// A joining machine has timed no round trip when its connection is made
// (the answer to its request is no acknowledgement), and the transport
// would send its first messages, the join request among them, again only
// after its default of half a second, doubling each time, and in step with
// the host's own resending of its answer: through a lossy link a join
// waited seconds. The answer came `answerMs` after the request was last
// sent: that stands in, with half of it as the variation, as the
// transport's own first measurement would, until the first acknowledgement
// measures the link; never a longer wait than the default.
void SeedRoundTrip(ENetPeer* peer, uint32_t answerMs) {
    constexpr enet_uint32 kDefault = ENET_PEER_DEFAULT_ROUND_TRIP_TIME;
    if (peer->lastReceiveTime != 0 || answerMs >= kDefault) return;
    const enet_uint32 rtt = std::max<enet_uint32>(answerMs, 1);
    // The transport resends after the round trip and four variations.
    peer->roundTripTime = rtt;
    peer->roundTripTimeVariance = (std::min(3 * rtt, kDefault) - rtt) / 4;
}

// The most a connection may have waiting in the transport (packets that came
// out of order, not yet handed over): far above what a long session's
// history brings through a lossy link, far below what would hurt.
constexpr std::size_t kMaxWaitingBytes = 256 * 1024;

// The kernel drops, before the program ever reads them, datagrams that are
// larger than any this game sends, too short to be the transport's, or name
// a connection slot that does not exist (and, unless `listening`, requests
// to connect): a flood of such costs no time here. The filter sees the UDP
// header (8 bytes), then the transport's: its first 12 bits name the slot,
// all ones asking to connect.
bool FilterDatagrams(ENetSocket socket, std::size_t slots, bool listening) {
    constexpr uint32_t kUdp = 8;
    constexpr uint32_t kShortest = 6;  // the transport's header and one command's
    constexpr uint32_t kConnect = ENET_PROTOCOL_MAXIMUM_PEER_ID;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_LEN, 0),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, kUdp + kDatagramBytes, 6, 0),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kUdp + kShortest, 0, 5),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, kUdp),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, ENET_PROTOCOL_MAXIMUM_PEER_ID),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kConnect, static_cast<uint8_t>(listening ? 1 : 2), 0),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, static_cast<uint32_t>(slots), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

// Whether a datagram is a request to connect: the transport's header naming
// no slot, and its first command CONNECT.
bool AsksToConnect(const uint8_t* data, std::size_t length) {
    if (length < 2) return false;
    const uint16_t header = static_cast<uint16_t>(data[0] << 8 | data[1]);
    if ((header & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return false;
    if (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
    const std::size_t command = header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2;
    return length > command && (data[command] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
}

bool Handshaking(const ENetPeer& peer) {
    return peer.state >= ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && peer.state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

struct ServicingScope {
    ServicingScope(EnetHost* h, std::vector<TransportEvent>* events, std::vector<TransportEvent>*& collecting)
        : collecting_(collecting) {
        servicing = h;
        collecting_ = events;
    }
    ~ServicingScope() {
        servicing = nullptr;
        collecting_ = nullptr;
    }
    std::vector<TransportEvent>*& collecting_;
};

}  // namespace

int EnetHost::Intercept(_ENetHost* host, _ENetEvent*) {
    EnetHost* self = servicing;
    if (!self || self->host_ != host) return 0;
    if (self->Judge(SteadyMs())) return 0;
    ++self->limited_;
    return 1;
}

bool EnetHost::Judge(uint64_t now) {
    const ENetAddress& from = host_->receivedAddress;
    if (!listening_) {
        NoteAnswer();
        HurryRequests();
    }
    Track(now);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const ENetPeer& peer = host_->peers[i];
        if (!slots_[i].taken || peer.address.host != from.host || peer.address.port != from.port) continue;
        if (!slots_[i].limit.Allow(now)) return false;
        if (listening_) HurryAnswer(i);
        return true;
    }
    if (!AllowStranger(from.host, now)) return false;
    if (listening_ && AsksToConnect(host_->receivedData, host_->receivedDataLength)) MakeRoomFor(from.host);
    return true;
}

// A datagram that names its slot comes from a machine that has the answer
// to its request to connect. While that machine's receipt of the answer is
// lost, the transport refuses everything else it sends (its join request
// among them) and would send the answer again only after half a second,
// then one, two, four: the answer goes again now instead, at most once in
// kAnswerGapMs, which also bounds what a forged sender gets sent.
void EnetHost::HurryAnswer(std::size_t i) {
    ENetPeer& peer = host_->peers[i];
    if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || enet_list_empty(&peer.sentReliableCommands) ||
        host_->receivedDataLength < 2)
        return;
    const uint16_t header = static_cast<uint16_t>(host_->receivedData[0] << 8 | host_->receivedData[1]);
    if ((header & ENET_PROTOCOL_MAXIMUM_PEER_ID) != i) return;  // the request to connect again
    auto* answer = reinterpret_cast<ENetOutgoingCommand*>(enet_list_front(&peer.sentReliableCommands));
    const enet_uint32 since = ENET_TIME_DIFFERENCE(host_->serviceTime, answer->sentTime);
    if (since < kAnswerGapMs) return;
    // Due at once; the transport doubles the wait after it as usual.
    answer->roundTripTimeout = since;
    peer.nextTimeout = answer->sentTime + since;
}

// The host refuses what a joining machine sends until the host has the
// receipt of its answer, and the transport here sends each refused message
// again after a wait that doubles every time: the first datagram from the
// host that is not that answer again shows the host ready, and what waits
// for its acknowledgement goes again at once.
void EnetHost::HurryRequests() {
    if (hostReady_ || !server_ || server_->state != ENET_PEER_STATE_CONNECTED) return;
    const std::size_t length = host_->receivedDataLength;
    const uint8_t* data = host_->receivedData;
    if (length < 2) return;
    const uint16_t header = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const std::size_t command = header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2;
    if (length <= command || (data[command] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_VERIFY_CONNECT)
        return;
    hostReady_ = true;
    for (ENetListIterator it = enet_list_begin(&server_->sentReliableCommands);
         it != enet_list_end(&server_->sentReliableCommands); it = enet_list_next(it)) {
        auto* waiting = reinterpret_cast<ENetOutgoingCommand*>(it);
        waiting->roundTripTimeout =
            std::max<enet_uint32>(ENET_TIME_DIFFERENCE(host_->serviceTime, waiting->sentTime), 1);
    }
    if (!enet_list_empty(&server_->sentReliableCommands)) server_->nextTimeout = host_->serviceTime;
}

// A datagram while connecting may be the answer to the request to connect:
// how long since the transport last sent that request.
void EnetHost::NoteAnswer() {
    if (!server_ || server_->state != ENET_PEER_STATE_CONNECTING || enet_list_empty(&server_->sentReliableCommands))
        return;
    const auto* request = reinterpret_cast<const ENetOutgoingCommand*>(enet_list_front(&server_->sentReliableCommands));
    answerMs_ = ENET_TIME_DIFFERENCE(enet_time_get(), request->sentTime);
}

bool EnetHost::AllowStranger(uint32_t address, uint64_t now) {
    auto it = strangers_.find(address);
    if (it == strangers_.end()) {
        if (strangers_.size() >= kMaxTrackedAddresses)
            std::erase_if(strangers_, [&](const auto& s) { return now - s.second.lastMs > kStrangerMemoryMs; });
        if (strangers_.size() < kMaxTrackedAddresses) it = strangers_.emplace(address, Stranger{}).first;
    }
    if (it != strangers_.end()) {
        it->second.lastMs = now;
        if (!it->second.limit.Allow(now)) return false;
    }
    return allStrangers_.Allow(now);
}

// Notes which slots the transport has filled or emptied since the last look.
void EnetHost::Track(uint64_t now) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const ENetPeer& peer = host_->peers[i];
        Slot& slot = slots_[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) {
            if (slot.taken) slot = Slot{};
        } else if (!slot.taken || slot.connectId != peer.connectID) {
            slot = Slot{};
            slot.taken = true;
            slot.connectId = peer.connectID;
            slot.sinceMs = now;
        }
    }
}

// A request to connect from `address` is coming: it gets a slot even when
// every one is held by connections that never finish or never join.
void EnetHost::MakeRoomFor(uint32_t address) {
    const ENetAddress& from = host_->receivedAddress;
    std::optional<std::size_t> oldest, oldestHere;
    int here = 0;
    bool free = false;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const ENetPeer& peer = host_->peers[i];
        if (!slots_[i].taken) {
            free = true;
            continue;
        }
        // The same request again: the transport knows it already.
        if (peer.address.host == from.host && peer.address.port == from.port) return;
        if (slots_[i].admitted) continue;
        // A handshake not finished goes first (a spoofed sender never
        // finishes one), then the oldest.
        auto rank = [&](std::size_t s) { return std::pair(slots_[s].announced, slots_[s].sinceMs); };
        auto older = [&](const std::optional<std::size_t>& than) { return !than || rank(i) < rank(*than); };
        if (older(oldest)) oldest = i;
        if (peer.address.host == address) {
            ++here;
            if (older(oldestHere)) oldestHere = i;
        }
    }
    if (here >= kUnadmittedPerAddress)
        Evict(*oldestHere);
    else if (!free && oldest)
        Evict(*oldest);
}

void EnetHost::Evict(std::size_t i) {
    ENetPeer* peer = &host_->peers[i];
    if (slots_[i].announced) {
        // The owner knows it: it hears that it went, and so does its machine.
        enet_peer_disconnect_now(peer, kCrowdedOut);
        if (collecting_) collecting_->push_back({TransportEvent::Kind::Disconnect, peer, {}, Channel::Ordered, 0});
    } else {
        enet_peer_reset(peer);
    }
    slots_[i] = Slot{};
}

void EnetHost::ForgetLateHandshakes(uint64_t now) {
    if (!listening_) return;
    Track(now);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].taken && !slots_[i].announced && Handshaking(host_->peers[i]) &&
            now - slots_[i].sinceMs > kHandshakeLimitMs)
            Evict(i);
}

void EnetHost::Admit(PeerHandle peer) {
    const auto i = static_cast<std::size_t>(peer - host_->peers);
    if (i < slots_.size()) slots_[i].admitted = true;
}

EnetHost::EnetHost(_ENetHost* host, bool listening) : host_(host), listening_(listening), slots_(host->peerCount) {
    host_->intercept = &EnetHost::Intercept;
    host_->maximumPacketSize = kDatagramBytes;
    host_->maximumWaitingData = kMaxWaitingBytes;
    FilterDatagrams(host_->socket, host_->peerCount, listening);
}

EnetHost::EnetHost(EnetHost&& o) noexcept
    : host_(std::exchange(o.host_, nullptr)),
      server_(std::exchange(o.server_, nullptr)),
      answerMs_(o.answerMs_),
      hostReady_(o.hostReady_),
      listening_(o.listening_),
      slots_(std::move(o.slots_)),
      strangers_(std::move(o.strangers_)),
      allStrangers_(o.allStrangers_),
      limited_(o.limited_) {}

EnetHost& EnetHost::operator=(EnetHost&& o) noexcept {
    if (this != &o) {
        Close();
        host_ = std::exchange(o.host_, nullptr);
        server_ = std::exchange(o.server_, nullptr);
        answerMs_ = o.answerMs_;
        hostReady_ = o.hostReady_;
        listening_ = o.listening_;
        slots_ = std::move(o.slots_);
        strangers_ = std::move(o.strangers_);
        allStrangers_ = o.allStrangers_;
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
    return EnetHost(host, true);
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
    EnetHost owner(host, false);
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
    ServicingScope scope(this, &events, collecting_);
    ForgetLateHandshakes(SteadyMs());
    ENetEvent e;
    int r = enet_host_service(host_, &e, timeoutMs);
    while (r > 0) {
        const std::size_t slot = e.peer ? static_cast<std::size_t>(e.peer - host_->peers) : slots_.size();
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                SetUpLink(e.peer);
                if (e.peer == server_) SeedRoundTrip(e.peer, answerMs_);
                Track(SteadyMs());
                if (slot < slots_.size()) slots_[slot].announced = true;
                events.push_back({TransportEvent::Kind::Connect, e.peer, {}});
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                events.push_back({TransportEvent::Kind::Receive, e.peer,
                                  std::vector<uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength),
                                  e.channelID == 0 ? Channel::Ordered : Channel::Unordered});
                enet_packet_destroy(e.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (slot < slots_.size()) slots_[slot] = Slot{};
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

uint32_t EnetHost::AddressOf(PeerHandle peer) { return peer->address.host; }

}  // namespace net
