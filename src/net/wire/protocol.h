// The messages that machines of one network session exchange, and their
// exact bytes. Every packet starts with the same header (magic, protocol
// version, type, session id, sending peer); the decoder checks the layout of
// each message to the byte and refuses anything else, so a packet that
// decodes is well formed. Whether it fits the session (its id, its sender,
// its ticks) is the session's check.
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

inline constexpr uint8_t kProtocolVersion = 1;
inline constexpr std::array<uint8_t, 2> kMagic{'Z', 'K'};
inline constexpr std::size_t kHeaderBytes = 9;
// The largest message (a full input range) stays below one datagram.
inline constexpr std::size_t kMaxPacketBytes = 1200;

inline constexpr int kMaxPeers = 4;       // peer 0 is the host
inline constexpr uint8_t kNoPeer = 0xFF;  // a joiner before it has a number
inline constexpr int kMaxTicksPerInputs = 64;
// Keystrokes one machine may add in one tick; far more than fingers type.
inline constexpr int kMaxKeysPerTick = 8;
inline constexpr std::size_t kCodeChars = 8;
inline constexpr std::size_t kVersionChars = 8;

enum class Type : uint8_t {
    JoinRequest = 1,
    Welcome,
    Refuse,
    PeerList,
    Inputs,
    StateHash,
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
};
inline constexpr uint8_t kLastRefuseReason = static_cast<uint8_t>(RefuseReason::NotJoinable);

enum class LeaveReason : uint8_t {
    Quit = 1,      // the player ended the game on that machine
    HostEnded,     // the host ended the session for everyone
    Silent,        // nothing heard for the silence limit
    Disconnected,  // the connection went away without a word
    Desync,
};
inline constexpr uint8_t kLastLeaveReason = static_cast<uint8_t>(LeaveReason::Desync);

std::string_view Describe(RefuseReason reason);
std::string_view Describe(LeaveReason reason);

struct JoinRequest {
    std::array<char, kCodeChars> code{};
    std::array<char, kVersionChars> gameVersion{};  // zero-padded
    bool operator==(const JoinRequest&) const = default;
};
struct Welcome {
    uint8_t yourPeer = 0;
    uint32_t seed = 0;
    uint32_t startTick = 0;
    uint8_t inputDelay = 0;
    bool operator==(const Welcome&) const = default;
};
struct Refuse {
    RefuseReason reason = RefuseReason::WrongCode;
    bool operator==(const Refuse&) const = default;
};
// Who is in the session and how far away each one is from the host.
struct PeerList {
    uint8_t mask = 0;  // bit p: peer p is connected
    std::array<uint16_t, kMaxPeers> rttMs{};
    bool operator==(const PeerList&) const = default;
};
// The keystrokes one machine added to the keyboard buffer at each tick of
// [firstTick, firstTick + ticks.size()).
struct Inputs {
    uint32_t firstTick = 0;
    std::vector<std::vector<platform::Keystroke>> ticks;
    bool operator==(const Inputs&) const;
};
struct StateHash {
    uint32_t tick = 0;
    uint64_t hash = 0;
    bool operator==(const StateHash&) const = default;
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
    bool operator==(const Leave&) const = default;
};

using Body = std::variant<JoinRequest, Welcome, Refuse, PeerList, Inputs, StateHash, Ping, Pong, Leave>;

struct Message {
    uint32_t session = 0;    // 0 until the host has given one
    uint8_t peer = kNoPeer;  // the sender
    Body body;
    bool operator==(const Message&) const = default;
};

std::vector<uint8_t> Encode(const Message& message);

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
    BadTicks,    // a tick range that cannot follow what came before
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
