// What the host does with packets that are not what they should be, sent
// over a real connection by a hand-driven client: each is dropped and
// counted under its reason, and the session goes on as if it never came.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "net/net_fixture.h"
#include "net/session/input_delay.h"

namespace zelko_test {
namespace {

// A client that speaks the wire format by hand, joined as a proper machine.
struct RawClient {
    EnetHost transport;
    Welcome welcome;
    uint32_t session = 0;

    static EnetHost ConnectTo(uint16_t port) {
        std::string error;
        auto t = EnetHost::Connect("127.0.0.1", port, error);
        if (!t) throw std::runtime_error(error);
        return std::move(*t);
    }
    explicit RawClient(uint16_t port) : transport(ConnectTo(port)) {}

    void Send(const std::vector<uint8_t>& bytes, Channel channel = Channel::Ordered) {
        transport.Send(transport.Server(), channel, bytes);
        transport.Flush();
    }
    // Waits (polling the host too) for the first message from the host.
    std::optional<Message> Next(Lan& lan, uint64_t ms, std::function<bool(const Message&)> wanted) {
        uint64_t until = NowMs() + ms;
        while (NowMs() < until) {
            lan.PollAll();
            for (auto& e : transport.Service(1)) {
                if (e.kind == TransportEvent::Kind::Connect) continue;
                if (e.kind != TransportEvent::Kind::Receive) return std::nullopt;
                Decoded d = Decode(e.bytes);
                if (d.message && wanted(*d.message)) return d.message;
            }
        }
        return std::nullopt;
    }
    static std::vector<uint8_t> JoinBytes(uint8_t protocolVersion = kProtocolVersion) {
        JoinRequest request{TheCode().Wire(), {}};
        PackVersion(kVersion, request.gameVersion);
        auto bytes = Encode({0, kNoPeer, request});
        bytes[2] = protocolVersion;
        return bytes;
    }
    bool Join(Lan& lan) {
        // The connection comes first; then the request.
        uint64_t until = NowMs() + 2000;
        bool connected = false;
        while (!connected && NowMs() < until) {
            lan.PollAll();
            for (auto& e : transport.Service(1)) connected |= e.kind == TransportEvent::Kind::Connect;
        }
        if (!connected) return false;
        Send(JoinBytes());
        auto m = Next(lan, 2000, [](const Message& m) { return std::holds_alternative<Welcome>(m.body); });
        if (!m) return false;
        welcome = std::get<Welcome>(m->body);
        session = m->session;
        return true;
    }
    Message From(Body body) const { return {session, welcome.yourPeer, std::move(body)}; }
};

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, std::size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// A Keys message as a joined machine sends it: its own keys from its first
// tick, with a state hash, and no acknowledgements.
Keys OwnKeys(const RawClient& c, KeyRun run, std::optional<StateHash> hash = std::nullopt) {
    Keys k;
    k.sections.push_back({c.welcome.yourPeer, 3, std::move(run), hash});
    return k;
}

struct BadPacket {
    const char* name;
    std::function<std::vector<uint8_t>(const RawClient&)> bytes;
    Drop drop;
};

// Offsets in a packet: 0-1 magic, 2 version, 3 type, 4-7 session, 8 peer,
// then the body. Keys with one section and no acknowledgements: 9-10
// sequence, 11 loss, 12 acknowledgement mask, 13 sections, then the
// section: 14 peer (and the hash flag), 15 delay, 16-19 first tick, 20-21
// ticks, 22 ticks with keys, 23-24 the first of them (from the first
// tick), 25 its keys, 26 on the keys. Leave: 9 peer, 10 reason.
std::vector<BadPacket> BadPackets() {
    auto keys = [](const RawClient& c) {
        return Encode(c.From(OwnKeys(c, KeyRun{kJoinedStart, 2, {{kJoinedStart, {{'1', 2}}}}})));
    };
    auto with = [](const RawClient& c, Keys k) { return Encode(c.From(std::move(k))); };
    return {
        {"TooShort",
         [](const RawClient&) {
             return std::vector<uint8_t>{'Z', 'K', kProtocolVersion, 5, 0};
         },
         Drop::TooShort},
        {"TooLong",
         [&](const RawClient& c) {
             auto b = keys(c);
             b.resize(kMaxPacketBytes + 1);
             return b;
         },
         Drop::TooLong},
        {"BadMagic", [&](const RawClient& c) { return Patched(keys(c), 0, 'X'); }, Drop::BadMagic},
        {"FirstProtocolVersion", [&](const RawClient& c) { return Patched(keys(c), 2, 1); }, Drop::BadVersion},
        {"NextProtocolVersion", [&](const RawClient& c) { return Patched(keys(c), 2, kProtocolVersion + 1); },
         Drop::BadVersion},
        {"TypeZero", [&](const RawClient& c) { return Patched(keys(c), 3, 0); }, Drop::BadType},
        {"TypeBeyondLast", [&](const RawClient& c) { return Patched(keys(c), 3, 10); }, Drop::BadType},
        {"BodyOneByteShort",
         [&](const RawClient& c) {
             auto b = keys(c);
             b.pop_back();
             return b;
         },
         Drop::BadLength},
        {"BodyOneByteLong",
         [&](const RawClient& c) {
             auto b = keys(c);
             b.push_back(0);
             return b;
         },
         Drop::BadLength},
        {"PeerNumberBeyondTheWatchers",
         [&](const RawClient& c) { return Patched(keys(c), 8, kFirstWatcher + kMaxWatchers); }, Drop::BadField},
        // The layout of Keys.
        {"AcknowledgesAFifthMachine", [&](const RawClient& c) { return Patched(keys(c), 12, 0x10); }, Drop::BadField},
        {"MoreSectionsThanMachines", [&](const RawClient& c) { return Patched(keys(c), 13, 5); }, Drop::BadField},
        {"SectionsOutOfOrder",
         [&](const RawClient& c) {
             Keys k = OwnKeys(c, KeyRun{kJoinedStart, 1, {}});
             k.sections.insert(k.sections.begin(), Section{2, 3, KeyRun{kJoinedStart, 1, {}}, {}});
             return with(c, k);
         },
         Drop::BadField},
        {"UnknownSectionFlag", [&](const RawClient& c) { return Patched(keys(c), 14, 0x41); }, Drop::BadField},
        {"SectionWithNeitherKeysNorHash",
         [&](const RawClient& c) {
             return with(c, OwnKeys(c, KeyRun{kJoinedStart, 0, {}}));
         },
         Drop::BadField},
        {"MoreTicksWithKeysThanTicks", [&](const RawClient& c) { return Patched(keys(c), 22, 3); }, Drop::BadField},
        {"KeysPastTheRun", [&](const RawClient& c) { return Patched(keys(c), 23, 2); }, Drop::BadField},
        {"TickWithNoKeys", [&](const RawClient& c) { return Patched(keys(c), 25, 0); }, Drop::BadField},
        {"TooManyKeysInATick", [&](const RawClient& c) { return Patched(keys(c), 25, kMaxKeysPerTick + 1); },
         Drop::BadField},
        {"ClaimsMoreKeysThanSent", [&](const RawClient& c) { return Patched(keys(c), 25, 2); }, Drop::BadLength},
        {"TicksWithKeysOutOfOrder",
         [&](const RawClient& c) {
             return with(
                 c, OwnKeys(c, KeyRun{kJoinedStart, 3, {{kJoinedStart + 1, {{'1', 2}}}, {kJoinedStart, {{'2', 3}}}}}));
         },
         Drop::BadField},
        {"RunWrapsTheCounter",
         [&](const RawClient& c) {
             return with(c, OwnKeys(c, KeyRun{0xFFFFFFFF, 2, {}}));
         },
         Drop::BadTicks},
        // Keys that do not fit the session.
        {"KeysOfAnotherMachine",
         [&](const RawClient& c) {
             Keys k;
             k.sections.push_back({static_cast<uint8_t>(c.welcome.yourPeer + 1), 3, KeyRun{kJoinedStart, 1, {}}, {}});
             return with(c, k);
         },
         Drop::WrongPeer},
        {"KeysOfTheHost",
         [&](const RawClient& c) {
             Keys k;
             k.sections.push_back({0, 3, KeyRun{kStart, 1, {}}, {}});
             return with(c, k);
         },
         Drop::WrongPeer},
        {"DelayBeyondAnyLink",
         [&](const RawClient& c) {
             Keys k = OwnKeys(c, KeyRun{kJoinedStart, 1, {}});
             k.sections[0].delay = kMaxInputDelay + 1;
             return with(c, k);
         },
         Drop::BadField},
        {"KeysLeavingAHole",
         [&](const RawClient& c) {
             return with(c, OwnKeys(c, KeyRun{kJoinedStart + 5, 1, {}}));
         },
         Drop::BadTicks},
        {"KeysFarAhead",
         [&](const RawClient& c) {
             return with(c, OwnKeys(c, KeyRun{kJoinedStart, 2 * kMaxInputLead, {}}));
         },
         Drop::BadTicks},
        {"HashOffTheInterval",
         [&](const RawClient& c) {
             return with(c, OwnKeys(c, KeyRun{kJoinedStart, 0, {}}, StateHash{kHashIntervalTicks + 1, 0}));
         },
         Drop::BadTicks},
        {"AcknowledgesItsOwnKeys",
         [&](const RawClient& c) {
             Keys k = OwnKeys(c, KeyRun{kJoinedStart, 1, {}});
             k.acks[c.welcome.yourPeer] = Ack{kJoinedStart, 0};
             return with(c, k);
         },
         Drop::BadField},
        {"AcknowledgesTicksNeverSent",
         [&](const RawClient& c) {
             Keys k = OwnKeys(c, KeyRun{kJoinedStart, 1, {}});
             k.acks[0] = Ack{kStart + 1000, 0};
             return with(c, k);
         },
         Drop::BadTicks},
        // The other messages.
        {"LeaveWithNoReason",
         [&](const RawClient& c) {
             return Patched(Encode(c.From(Leave{c.welcome.yourPeer, LeaveReason::Quit, 0, 0})), 10, 0);
         },
         Drop::BadField},
        {"LeaveOnBehalfOfAnother",
         [&](const RawClient& c) {
             return Encode(c.From(Leave{static_cast<uint8_t>(c.welcome.yourPeer + 1), LeaveReason::Quit, 0, 0}));
         },
         Drop::BadField},
        {"ForeignSession",
         [&](const RawClient& c) {
             Message m = c.From(Ping{1, 2});
             m.session ^= 0x5A5A;
             return Encode(m);
         },
         Drop::ForeignSession},
        {"JoinRequestAgain", [&](const RawClient&) { return RawClient::JoinBytes(); }, Drop::ForeignSession},
        {"PosesAsAnotherPeer",
         [&](const RawClient& c) {
             Message m = c.From(Ping{1, 2});
             m.peer = 3;
             return Encode(m);
         },
         Drop::WrongPeer},
        {"PosesAsTheHost",
         [&](const RawClient& c) {
             Message m = c.From(Ping{1, 2});
             m.peer = 0;
             return Encode(m);
         },
         Drop::WrongPeer},
        {"WelcomeToTheHost",
         [&](const RawClient& c) {
             return Encode(c.From(Welcome{1, 2, 3, 4, {}}));
         },
         Drop::Unexpected},
        {"PeerListToTheHost",
         [&](const RawClient& c) {
             return Encode(c.From(PeerList{1, {}}));
         },
         Drop::Unexpected},
        {"HistoryToTheHost",
         [&](const RawClient& c) {
             return Encode(c.From(History{c.welcome.yourPeer, KeyRun{kJoinedStart, 1, {}}}));
         },
         Drop::Unexpected},
    };
}

TEST(NetPackets, MalformedOrForeignPacketsAreDroppedAndCounted) {
    Lan lan;
    RawClient client(lan.host->Port());
    ASSERT_TRUE(client.Join(lan));
    uint8_t me = client.welcome.yourPeer;
    // Far-ahead keys are judged against where the host's game stands.
    lan.host->SetTick(kStart);
    uint32_t marker = 0;
    for (const BadPacket& bad : BadPackets()) {
        SCOPED_TRACE(bad.name);
        DropCounts before = lan.host->Drops();
        lan.hostEvents.clear();
        client.Send(bad.bytes(client), Channel::Unordered);
        // A ping behind it: once its answer is back, the bad one has been
        // judged.
        ++marker;
        client.Send(Encode(client.From(Ping{marker, 0})), Channel::Unordered);
        ASSERT_TRUE(client.Next(lan, 2000, [&](const Message& m) {
            auto* pong = std::get_if<Pong>(&m.body);
            return pong && pong->echoMs == marker;
        }));
        EXPECT_EQ(lan.host->Drops()[bad.drop], before[bad.drop] + 1) << Describe(bad.drop);
        EXPECT_EQ(lan.host->Drops().Total(), before.Total() + 1);
        EXPECT_TRUE(lan.hostEvents.empty()) << "the bad packet made an event";
    }
    // Still a member in good standing: its proper keys get through.
    client.Send(Encode(client.From(OwnKeys(client, KeyRun{kJoinedStart, 1, {{kJoinedStart, {{'x', 1}}}}}))),
                Channel::Unordered);
    ASSERT_TRUE(lan.PumpUntil([&] { return Has(lan.hostEvents, SessionEvent::Kind::Keys, me); }, 2000));
    EXPECT_EQ(lan.host->Peers().size(), 2u);
}

TEST(NetPackets, StrangerWithoutAJoinGetsNothing) {
    Lan lan;
    lan.JoinAll(1);
    RawClient stranger(lan.host->Port());
    // Connected, but keys instead of a join request, then garbage.
    ASSERT_FALSE(stranger.Next(lan, 300, [](const Message&) { return true; }));
    Keys x;
    x.sections.push_back({1, 3, KeyRun{kJoinedStart, 1, {{kJoinedStart, {{'x', 1}}}}}, {}});
    stranger.Send(Encode({lan.host->Id(), 1, x}), Channel::Unordered);
    stranger.Send({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    lan.PumpFor(200);
    EXPECT_EQ(lan.host->Drops()[Drop::Unexpected], 1u);
    EXPECT_EQ(lan.host->Drops()[Drop::BadMagic], 1u);
    // Its 'x' reaches no one (the joined machine's own empty ticks do).
    for (const auto* events : {&lan.hostEvents, &lan.joinerEvents[0]}) {
        auto ticks = Collect(*events, 1, 0);
        EXPECT_EQ(ticks.size(), kJoinedStart);
        EXPECT_TRUE(std::all_of(ticks.begin(), ticks.end(), [](const auto& keys) { return keys.empty(); }));
    }
    // And it is shown the door once the time for a join request is over.
    bool closed = false;
    uint64_t until = NowMs() + kJoinRequestLimitMs + 1000;
    while (!closed && NowMs() < until) {
        lan.PollAll();
        for (auto& e : stranger.transport.Service(1)) closed |= e.kind == TransportEvent::Kind::Disconnect;
    }
    EXPECT_TRUE(closed);
}

TEST(NetPackets, OtherProtocolVersionIsRefusedWithTheReason) {
    Lan lan;
    RawClient client(lan.host->Port());
    uint64_t until = NowMs() + 2000;
    bool connected = false;
    while (!connected && NowMs() < until) {
        lan.PollAll();
        for (auto& e : client.transport.Service(1)) connected |= e.kind == TransportEvent::Kind::Connect;
    }
    ASSERT_TRUE(connected);
    client.Send(RawClient::JoinBytes(kProtocolVersion + 1));
    auto m = client.Next(lan, 2000, [](const Message& m) { return std::holds_alternative<Refuse>(m.body); });
    ASSERT_TRUE(m);
    EXPECT_EQ(std::get<Refuse>(m->body).reason, RefuseReason::ProtocolVersion);
}

TEST(NetPackets, FloodIsCutToTheAllowanceAndPlayIsNot) {
    Lan lan;
    RawClient client(lan.host->Port());
    ASSERT_TRUE(client.Join(lan));
    // A second of ordinary play: a message every other tick and the pings.
    for (uint32_t t = kJoinedStart; t < kJoinedStart + 70; t += 2) {
        client.Send(Encode(client.From(OwnKeys(client, KeyRun{t, 2, {}}))), Channel::Unordered);
        lan.PumpFor(28);
    }
    EXPECT_EQ(lan.host->Drops()[Drop::RateLimited], 0u);

    // Then a flood of pings, all at once.
    constexpr int kFlood = 3000;
    uint64_t start = NowMs();
    auto ping = Encode(client.From(Ping{0, 0}));
    for (int i = 0; i < kFlood; ++i) client.transport.Send(client.transport.Server(), Channel::Unordered, ping);
    client.transport.Flush();
    uint64_t pongs = 0;
    uint64_t quietSince = NowMs();
    while (NowMs() - quietSince < 200 && NowMs() - start < 3000) {
        lan.PollAll();
        for (auto& e : client.transport.Service(1)) {
            Decoded d = Decode(e.bytes);
            if (d.message && std::holds_alternative<Pong>(d.message->body)) {
                ++pongs;
                quietSince = NowMs();
            }
        }
    }
    double seconds = static_cast<double>(NowMs() - start) / 1000;
    uint64_t limited = lan.host->Drops()[Drop::RateLimited];
    EXPECT_GT(limited, 0u);
    EXPECT_LE(kFlood - limited, kPacketBurst + kPacketsPerSecond * seconds + 1);
    EXPECT_LE(pongs, kFlood - limited);
    // The flooder is still served at the steady rate afterwards.
    lan.PumpFor(500);
    EXPECT_EQ(lan.host->Peers().size(), 2u);
}

struct JunkCase {
    const char* name;
    std::size_t bytes;
    uint8_t first;     // the first byte: with the second, the slot the transport's header names
    bool reachesHost;  // false: the kernel drops it before the program reads it
};

void PrintTo(const JunkCase& c, std::ostream* os) { *os << c.name; }

class NetJunk : public ::testing::TestWithParam<JunkCase> {};

// Junk datagrams from a plain socket on this machine, as fast as it goes:
// what cannot be the transport's never reaches the program; what names a
// slot is cut to a stranger's allowance before the transport reads it.
TEST_P(NetJunk, FloodFromAStrangerIsCutBeforeTheTransport) {
    const JunkCase& c = GetParam();
    Lan lan;
    lan.JoinAll(1);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(lan.host->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    constexpr int kFlood = 2000;
    uint64_t start = NowMs();
    std::vector<uint8_t> junk(c.bytes, 0xA5);
    junk[0] = c.first;
    junk[1] = 0;
    int sent = 0;
    for (int i = 0; i < kFlood; ++i) {
        junk[2] = static_cast<uint8_t>(i);
        sent += sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0;
        // Let the host read as it goes, or the socket's buffer would drop them first.
        if (i % 50 == 0) lan.PollAll();
    }
    close(fd);
    lan.PumpFor(100);
    double seconds = static_cast<double>(NowMs() - start) / 1000;
    uint64_t limited = lan.host->Drops()[Drop::RateLimited];
    if (c.reachesHost) {
        EXPECT_GE(limited + kStrangerBurst + kStrangerDatagramsPerSecond * seconds + 1, static_cast<double>(sent))
            << sent << " sent in " << seconds << " s";
    } else {
        EXPECT_EQ(limited, 0u);
    }
    EXPECT_EQ(lan.host->Drops().Total(), limited);
    // The machine in the session never noticed.
    lan.PumpFor(300);
    EXPECT_EQ(lan.joiners[0]->GetState(), JoinSession::State::Joined);
    EXPECT_EQ(lan.host->Peers().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetJunk,
                         ::testing::Values(JunkCase{"NamesNoSlot", 64, 0x45, false},
                                           JunkCase{"LargerThanAnyDatagramOfTheGame", kDatagramBytes + 1, 0, false},
                                           JunkCase{"TooShortForTheTransport", 5, 0, false},
                                           JunkCase{"NamesTheFirstSlot", 64, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelko_test
