// zelko-net-attacker: a hostile machine for the network tests, built from
// the game's own transport and messages. Each way of attacking is one mode:
//
//   zelko-net-attacker half-open PORT COUNT FROM [SECONDS]
//       COUNT requests to connect from as many ports of address FROM, whose
//       handshakes are never finished; held (and asked again as the host
//       forgets them) for SECONDS (default 10)
//   zelko-net-attacker hash-flood PORT CODE SECONDS
//       joins, keeps up with the session's keys, and sends state hashes for
//       ever new ticks as fast as the transport takes them, then leaves
//   zelko-net-attacker withhold PORT CODE SECONDS
//       joins and answers every ping, but never sends a key
//   zelko-net-attacker forge PORT CODE SECONDS
//       joins, keeps up with the session's keys, and sends one false state
//       hash for a tick a little ahead
//   zelko-net-attacker flood PORT RATE LARGEST SECONDS
//       RATE datagrams a second from 64 ports, of random bytes, most of
//       them small (up to 600 bytes), each sixteenth up to LARGEST, each
//       eighth shaped as the transport's, naming its first connection
//   zelko-net-attacker fake-host PORT delay-0|far-start|silent SECONDS
//       hosts: welcomes whoever asks with that Welcome, then answers pings
//       and sends nothing else
//
// Prints one line per thing worth knowing ("joined as machine 2", "dropped:
// ..."); exit code 0 unless it could not do what it was asked.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/lockstep.h"
#include "net/session/session.h"
#include "net/wire/enet_host.h"
#include "net/wire/join_code.h"
#include "net/wire/protocol.h"
#include "record/recording.h"

namespace {

using namespace net;

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "zelko-net-attacker: %s\n", why.c_str());
    std::exit(2);
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Handshakes left unfinished: one transport host a port, connecting and then
// never read again, so the game's host never hears the last step.
int HalfOpen(uint16_t port, int count, const std::string& from, double seconds) {
    if (enet_initialize() != 0) Fail("no network library");
    ENetAddress host{};
    enet_address_set_host(&host, "127.0.0.1");
    host.port = port;
    ENetAddress bind{};
    enet_address_set_host(&bind, from.c_str());
    std::vector<ENetHost*> knocking;
    auto knock = [&] {
        for (ENetHost* h : knocking) enet_host_destroy(h);
        knocking.clear();
        for (int i = 0; i < count; ++i) {
            ENetHost* h = enet_host_create(&bind, 1, kChannels, 0, 0);
            if (!h) Fail("cannot open a socket on " + from);
            enet_host_connect(h, &host, kChannels, 0);
            enet_host_flush(h);
            knocking.push_back(h);
        }
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        knock();
        // Asked again before the host would forget them.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    Say("knocked " + std::to_string(count) + " times from " + from);
    for (ENetHost* h : knocking) enet_host_destroy(h);
    enet_deinitialize();
    return 0;
}

int Flood(uint16_t port, double rate, std::size_t largest, double seconds) {
    constexpr int kPorts = 64;
    std::vector<int> sockets;
    for (int i = 0; i < kPorts; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) Fail("no socket");
        sockets.push_back(fd);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 random(7);
    std::vector<uint8_t> junk(std::max<std::size_t>(largest, 600));
    for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
    const auto begin = std::chrono::steady_clock::now();
    uint64_t sent = 0;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (elapsed >= seconds) break;
        for (; sent < elapsed * rate; ++sent) {
            const std::size_t size = 1 + random() % (sent % 16 == 0 ? largest : 600);
            junk[0] = static_cast<uint8_t>(random());
            junk[1] = static_cast<uint8_t>(random());
            if (sent % 8 == 0) junk[0] = junk[1] = 0;
            sendto(sockets[sent % kPorts], junk.data(), size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int fd : sockets) close(fd);
    Say("sent " + std::to_string(sent) + " datagrams");
    return 0;
}

// A machine in the session that plays along as far as it must.
class Member {
public:
    Member(uint16_t port, const std::string& code) {
        std::string error;
        auto t = EnetHost::Connect("127.0.0.1", port, error);
        if (!t) Fail(error);
        transport_.emplace(std::move(*t));
        const auto parsed = JoinCode::Parse(code);
        if (!parsed) Fail("bad code");
        code_ = *parsed;
    }

    void Join() {
        const uint64_t until = NowMs() + 5000;
        while (!welcomed_ && NowMs() < until) Pump(10);
        if (!welcomed_) Fail("not let in");
        Say("joined as machine " + std::to_string(me_ + 1));
    }

    // Handles what came: answers pings, notes where the host's game stands.
    void Pump(uint32_t ms) {
        for (TransportEvent& e : transport_->Service(ms)) {
            if (e.kind == TransportEvent::Kind::Connect) {
                JoinRequest request{code_.Wire(), {}};
                PackVersion(std::string(record::kGameVersion), request.gameVersion);
                Send(Channel::Ordered, {0, kNoPeer, request});
            } else if (e.kind == TransportEvent::Kind::Disconnect) {
                Say("dropped: farewell " + std::to_string(e.data & 0xFF) + " " +
                    std::string(Describe(LeaveReasonFrom(e.data))));
                std::exit(0);
            } else if (Decoded d = Decode(e.bytes); d.message) {
                Take(*d.message);
            }
        }
    }

    // Its keys (none) up to a little past where the host's game stands,
    // every time from its first tick: a lost message leaves no hole.
    void KeepUp() {
        if (NowMs() - lastKeysMs_ < 28) return;
        lastKeysMs_ = NowMs();
        next_ = std::max(next_, hostTick_ + 10);
        Keys k;
        k.sections.push_back({me_, 3, KeyRun{start_, next_ - start_, {}}, {}});
        Send(Channel::Unordered, {id_, me_, k});
    }

    void SendHash(StateHash hash, Channel channel) {
        Keys k;
        k.sections.push_back({me_, 3, KeyRun{next_, 0, {}}, hash});
        Send(channel, {id_, me_, k});
    }
    void Ping() { Send(Channel::Unordered, {id_, me_, net::Ping{static_cast<uint32_t>(NowMs()), 0}}); }
    void Flush() { transport_->Flush(); }

    uint32_t Next() const { return next_; }
    uint32_t HostTick() const { return hostTick_; }

private:
    void Send(Channel channel, const Message& m) { transport_->Send(transport_->Server(), channel, Encode(m)); }

    void Take(const Message& m) {
        if (auto* w = std::get_if<Welcome>(&m.body)) {
            welcomed_ = true;
            me_ = w->yourPeer;
            id_ = m.session;
            start_ = next_ = w->startTick;
        } else if (auto* r = std::get_if<Refuse>(&m.body)) {
            Fail("refused: " + std::string(Describe(r->reason)));
        } else if (auto* p = std::get_if<net::Ping>(&m.body)) {
            hostTick_ = std::max(hostTick_, p->tick);
            Send(Channel::Unordered, {id_, me_, Pong{p->sentMs, hostTick_}});
        } else if (auto* p = std::get_if<Pong>(&m.body)) {
            hostTick_ = std::max(hostTick_, p->tick);
        }
    }

    std::optional<EnetHost> transport_;
    JoinCode code_;
    bool welcomed_ = false;
    uint8_t me_ = kNoPeer;
    uint32_t id_ = 0, start_ = 0, next_ = 0, hostTick_ = 0;
    uint64_t lastKeysMs_ = 0;
};

int Joined(const std::string& mode, uint16_t port, const std::string& code, double seconds) {
    Member m(port, code);
    m.Join();
    const uint64_t end = NowMs() + static_cast<uint64_t>(seconds * 1000);
    // Far beyond any tick the session will reach, one after the other.
    uint32_t hashTick = 1000000;
    std::optional<uint32_t> forged;
    uint64_t sent = 0, lastPingMs = 0;
    while (NowMs() < end) {
        m.Pump(1);
        if (NowMs() - lastPingMs >= 300) {
            lastPingMs = NowMs();
            m.Ping();
        }
        if (mode != "withhold") m.KeepUp();
        if (mode == "hash-flood") {
            // As many as the transport carries: ordered messages are not
            // held to the allowance of the unordered ones.
            for (int i = 0; i < 40; ++i, ++sent) m.SendHash({hashTick++, 0x5EED}, Channel::Ordered);
        } else if (mode == "forge" && !forged && m.HostTick() > 0) {
            // A tick of the hash interval that its keys reach, which the
            // host's game has not played yet.
            const uint32_t t = (m.HostTick() / kHashIntervalTicks + 1) * kHashIntervalTicks;
            if (t < m.Next()) {
                forged = t;
                for (int i = 0; i < 3; ++i) m.SendHash({t, 0xBAD}, Channel::Unordered);
                Say("forged the hash of tick " + std::to_string(t));
            }
        }
        m.Flush();
    }
    if (mode == "hash-flood") Say("sent " + std::to_string(sent) + " hashes");
    Say("leaving");
    return 0;
}

int FakeHost(uint16_t port, const std::string& kind, double seconds) {
    std::string error;
    auto t = EnetHost::Listen("127.0.0.1", port, 4, error);
    if (!t) Fail(error);
    EnetHost& host = *t;
    const uint64_t end = NowMs() + static_cast<uint64_t>(seconds * 1000);
    std::vector<PeerHandle> welcomed;
    uint64_t lastPingMs = 0;
    constexpr uint32_t kSession = 0x5EED;
    while (NowMs() < end) {
        for (TransportEvent& e : host.Service(5)) {
            if (e.kind != TransportEvent::Kind::Receive) continue;
            Decoded d = Decode(e.bytes);
            if (!d.message) continue;
            if (std::holds_alternative<JoinRequest>(d.message->body)) {
                Welcome w{1, 12345, 1000, 3, {930, 1000, 0, 0}};
                if (kind == "delay-0") w.inputDelay = 0;
                if (kind == "far-start") w = Welcome{1, 12345, 4000000000u, 3, {3999999930u, 4000000000u, 0, 0}};
                host.Send(e.peer, Channel::Ordered, Encode({kSession, 0, w}));
                welcomed.push_back(e.peer);
            } else if (auto* p = std::get_if<net::Ping>(&d.message->body)) {
                host.Send(e.peer, Channel::Unordered, Encode({kSession, 0, Pong{p->sentMs, 0}}));
            }
        }
        // Heard from, so never silent; but not a key of anyone's.
        if (NowMs() - lastPingMs >= 200) {
            lastPingMs = NowMs();
            for (PeerHandle p : welcomed)
                host.Send(p, Channel::Unordered, Encode({kSession, 0, net::Ping{static_cast<uint32_t>(NowMs()), 0}}));
        }
        host.Flush();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto arg = [&](int i) -> std::string {
        if (i >= argc) Fail("usage: see the top of tests/net/attacker/attacker.cpp");
        return argv[i];
    };
    const std::string mode = arg(1);
    const auto port = static_cast<uint16_t>(std::stoi(arg(2)));
    if (mode == "half-open") return HalfOpen(port, std::stoi(arg(3)), arg(4), argc > 5 ? std::stod(arg(5)) : 10);
    if (mode == "flood") return Flood(port, std::stod(arg(3)), std::stoul(arg(4)), std::stod(arg(5)));
    if (mode == "fake-host") return FakeHost(port, arg(3), std::stod(arg(4)));
    if (mode == "hash-flood" || mode == "withhold" || mode == "forge")
        return Joined(mode, port, arg(3), std::stod(arg(4)));
    Fail("unknown mode " + mode);
}
