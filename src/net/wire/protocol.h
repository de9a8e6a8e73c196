// The messages that machines of one network session exchange, and their
// exact bytes. Every packet starts with the same header (magic, protocol
// version, type, session id, sending peer); the decoder checks the layout of
// each message to the byte and refuses anything else, so a packet that
// decodes is well formed. Whether it fits the session (its id, its sender,
// its ticks) is the session's check.
//
// Keys travel in Keys messages, which may be lost, repeated or overtaken:
// each carries every tick of each machine's keys that its receiver has not
// acknowledged yet, and the acknowledgements of what its sender has, so
// the next one makes up for one that was lost. Only what is rare goes
// reliably and in order: joining, who is in the session, leaving, and the
// keys of the session so far that a joining machine is sent (History).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/machine.h"

namespace net {

inline constexpr uint8_t kProtocolVersion = 4;
inline constexpr std::array<uint8_t, 2> kMagic{'Z', 'K'};
inline constexpr std::size_t kHeaderBytes = 9;
// Every datagram fits a path of 576-byte IP packets (60 bytes of IP header
// at most, 8 of UDP): the transport never sends a larger one.
inline constexpr std::size_t kDatagramBytes = 508;
// The largest message, with room in its datagram for the transport's own
// headers.
inline constexpr std::size_t kMaxPacketBytes = 480;

inline constexpr int kMaxPeers = 4;       // peer 0 is the host
inline constexpr uint8_t kNoPeer = 0xFF;  // a joiner before it has a number
// Machines that watch have the numbers after the players': they send no
// keys, so no stream of keys is theirs.
inline constexpr uint8_t kFirstWatcher = kMaxPeers;
inline constexpr int kMaxWatchers = 16;
inline bool IsWatcher(uint8_t peer) { return peer >= kFirstWatcher && peer < kFirstWatcher + kMaxWatchers; }
// Keystrokes one machine may add in one tick; far more than fingers type.
inline constexpr int kMaxKeysPerTick = 8;
// The ticks one run of keys may span (its count is 16 bits on the wire).
inline constexpr uint32_t kMaxRunTicks = 0xFFFF;
inline constexpr std::size_t kCodeChars = 8;
inline constexpr std::size_t kVersionChars = 8;

enum class Type : uint8_t {
    JoinRequest = 1,
    Welcome,
    Refuse,
    PeerList,
    Keys,
    History,
    Ping,
    Pong,
    Leave,
};

enum class RefuseReason : uint8_t {
    WrongCode = 1,
    Full,
    ProtocolVersion,
    GameVersion,
    NotJoinable,  // the game is past its menu
    Guessing,     // too many wrong codes from that address lately
    PlaceGone,    // the game is under way, and the place of a machine that left waits no longer
    NoRoomToWatch,
};
inline constexpr uint8_t kLastRefuseReason = static_cast<uint8_t>(RefuseReason::NoRoomToWatch);

enum class LeaveReason : uint8_t {
    Quit = 1,      // the player ended the game on that machine
    HostEnded,     // the host ended the session for everyone
    Silent,        // the host heard nothing from that machine for its outage limit
    Disconnected,  // the connection went away without a word
    Desync,
    KeysMissing,  // it answered, but its keys stopped coming for the outage limit
};
inline constexpr uint8_t kLastLeaveReason = static_cast<uint8_t>(LeaveReason::KeysMissing);

std::string_view Describe(RefuseReason reason);
std::string_view Describe(LeaveReason reason);

// One machine's keys over the ticks [first, first + count): the ticks that
// had keys, in order; every other tick of the run had none.
struct TickKeys {
    uint32_t tick = 0;
    std::vector<platform::Keystroke> keys;  // 1 to kMaxKeysPerTick
    bool operator==(const TickKeys& o) const;
};
struct KeyRun {
    uint32_t first = 0;
    uint32_t count = 0;
    std::vector<TickKeys> keyed;
    uint64_t End() const { return uint64_t{first} + count; }
    bool operator==(const KeyRun&) const = default;
};

struct StateHash {
    uint32_t tick = 0;
    uint64_t hash = 0;
    bool operator==(const StateHash&) const = default;
};

struct JoinRequest {
    std::array<char, kCodeChars> code{};
    std::array<char, kVersionChars> gameVersion{};  // zero-padded
    bool watch = false;                             // to watch, not to play
    bool operator==(const JoinRequest&) const = default;
};
struct Welcome {
    uint8_t yourPeer = 0;  // a player's number, or a watcher's
    uint32_t seed = 0;
    uint32_t startTick = 0;
    uint8_t inputDelay = 0;  // the host's, when it took this machine in
    // How far each machine's keys go in the History messages that follow:
    // the newcomer plays no tick before it has them.
    std::array<uint32_t, kMaxPeers> historyEnds{};
    bool operator==(const Welcome&) const = default;
};
struct Refuse {
    RefuseReason reason = RefuseReason::WrongCode;
    bool operator==(const Refuse&) const = default;
};
// How the host's link to one machine stands.
struct LinkState {
    uint16_t rttMs = 0;
    uint8_t loss = 0;          // share of datagrams lost, the worse way, in 256ths
    uint8_t silentTenths = 0;  // tenths of a second since the host last heard it (at most 255)
    bool operator==(const LinkState&) const = default;
};
// Who is in the session and how each one's link to the host stands.
struct PeerList {
    uint8_t mask = 0;  // bit p: peer p is connected
    std::array<LinkState, kMaxPeers> links{};
    uint8_t watchers = 0;  // how many machines watch
    bool operator==(const PeerList&) const = default;
};
// What a machine has of a stream of keys: every tick before `next`; and the
// most ticks that the stream's keys took lately from being scheduled to
// being at hand here (0: nothing measured yet), so that their machine can
// choose an input delay that suits everyone.
struct Ack {
    uint32_t next = 0;
    uint8_t transit = 0;
    bool operator==(const Ack&) const = default;
};
// One machine's keys that the receiver has not acknowledged, with the input
// delay that machine plays at and, for a few messages after it was taken,
// its latest state hash.
struct Section {
    uint8_t peer = 0;
    uint8_t delay = 0;
    KeyRun run;
    std::optional<StateHash> hash;
    bool operator==(const Section&) const = default;
};
struct Keys {
    uint16_t seq = 0;      // counts this sender's Keys messages to this receiver
    uint8_t lossSeen = 0;  // share of the receiver's Keys messages lost on the way here, in 256ths
    std::array<std::optional<Ack>, kMaxPeers> acks;  // by stream
    std::vector<Section> sections;                   // by ascending peer, at most one each
    bool operator==(const Keys&) const = default;
};
// Keys of the session so far, sent reliably to a machine that joins (and
// the newcomer's empty past to the others).
struct History {
    uint8_t peer = 0;
    KeyRun run;
    bool operator==(const History&) const = default;
};
struct Ping {
    uint32_t sentMs = 0;  // the sender's clock, echoed back
    uint32_t tick = 0;    // where the sender's game stands
    bool operator==(const Ping&) const = default;
};
struct Pong {
    uint32_t echoMs = 0;
    uint32_t tick = 0;
    bool operator==(const Pong&) const = default;
};
struct Leave {
    uint8_t peer = 0;  // who left
    LeaveReason reason = LeaveReason::Quit;
    // Its keys end here: every machine plays its keys up to this tick and
    // none after. The slot stays free for another machine.
    uint32_t endTick = 0;
    uint16_t silentTenths = 0;  // Silent: how long the host heard nothing from it
    bool operator==(const Leave&) const = default;
};

using Body = std::variant<JoinRequest, Welcome, Refuse, PeerList, Keys, History, Ping, Pong, Leave>;

struct Message {
    uint32_t session = 0;    // 0 until the host has given one
    uint8_t peer = kNoPeer;  // the sender
    Body body;
    bool operator==(const Message&) const = default;
};

std::vector<uint8_t> Encode(const Message& message);

// The bytes a run takes in a message: how a sender cuts runs to fit.
std::size_t RunBytes(const KeyRun& run);
inline constexpr std::size_t kRunBytes = 7;                  // a run without keys
inline constexpr std::size_t kSectionBytes = 2 + kRunBytes;  // a section without its keys and hash
inline constexpr std::size_t kSectionHashBytes = 12;         // the hash, when one comes with it
inline constexpr std::size_t kKeysBytes = 5;                 // a Keys message without its acks and sections
inline constexpr std::size_t kAckBytes = 5;
inline constexpr std::size_t kHistoryBytes = 1 + kRunBytes;  // a History message without its keys

// Why a packet was dropped; each reason has its own counter.
enum class Drop : uint8_t {
    TooShort,
    TooLong,
    BadMagic,
    BadVersion,
    BadType,
    BadLength,  // the body's size does not match what it declares
    BadField,   // a value out of its range (peer number, reason, count, text)
    ForeignSession,
    WrongPeer,   // the header names a peer other than the sender
    Unexpected,  // a message this side never takes, or not in this state
    BadTicks,    // a tick range that cannot follow what came before, or far outside the window
    RateLimited,
    kCount
};
std::string_view Describe(Drop drop);

struct Decoded {
    std::optional<Message> message;
    Drop drop = Drop::TooShort;  // why, when there is no message
};
Decoded Decode(std::span<const uint8_t> bytes);

struct DropCounts {
    std::array<uint64_t, static_cast<std::size_t>(Drop::kCount)> counts{};
    void Add(Drop d) { ++counts[static_cast<std::size_t>(d)]; }
    uint64_t operator[](Drop d) const { return counts[static_cast<std::size_t>(d)]; }
    uint64_t Total() const;
};

}  // namespace net
