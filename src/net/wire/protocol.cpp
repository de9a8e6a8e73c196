#include "net/wire/protocol.h"

#include <numeric>

namespace net {

namespace {

class Writer {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Chars(std::span<const char> s) {
        for (char c : s) U8(static_cast<uint8_t>(c));
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Reads little-endian fields; running past the end only sets a flag, so a
// decoder reads its whole layout and checks once.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint8_t U8() {
        if (pos_ >= bytes_.size()) {
            overrun_ = true;
            return 0;
        }
        return bytes_[pos_++];
    }
    uint16_t U16() {
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | static_cast<uint32_t>(U16()) << 16;
    }
    uint64_t U64() {
        uint64_t lo = U32();
        return lo | static_cast<uint64_t>(U32()) << 32;
    }
    template <std::size_t N>
    std::array<char, N> Chars() {
        std::array<char, N> out{};
        for (char& c : out) c = static_cast<char>(U8());
        return out;
    }
    // Exactly at the end, nothing missing and nothing left over.
    bool Complete() const { return !overrun_ && pos_ == bytes_.size(); }
    bool Overrun() const { return overrun_; }

private:
    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

bool ValidPeer(uint8_t p) { return p < kMaxPeers; }

bool CodeChars(const std::array<char, kCodeChars>& code) {
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// Printable text, then zero padding only.
bool VersionChars(const std::array<char, kVersionChars>& v) {
    std::size_t i = 0;
    while (i < v.size() && v[i] >= 0x21 && v[i] <= 0x7E) ++i;
    if (i == 0) return false;
    for (; i < v.size(); ++i)
        if (v[i] != 0) return false;
    return true;
}

struct BodyWriter {
    Writer& w;
    void operator()(const JoinRequest& m) {
        w.Chars(m.code);
        w.Chars(m.gameVersion);
    }
    void operator()(const Welcome& m) {
        w.U8(m.yourPeer);
        w.U32(m.seed);
        w.U32(m.startTick);
        w.U8(m.inputDelay);
    }
    void operator()(const Refuse& m) { w.U8(static_cast<uint8_t>(m.reason)); }
    void operator()(const PeerList& m) {
        w.U8(m.mask);
        for (uint16_t r : m.rttMs) w.U16(r);
    }
    void operator()(const Inputs& m) {
        w.U32(m.firstTick);
        w.U8(static_cast<uint8_t>(m.ticks.size()));
        for (const auto& keys : m.ticks) {
            w.U8(static_cast<uint8_t>(keys.size()));
            for (auto k : keys) {
                w.U8(k.ascii);
                w.U8(k.scan);
            }
        }
    }
    void operator()(const StateHash& m) {
        w.U32(m.tick);
        w.U64(m.hash);
    }
    void operator()(const Ping& m) {
        w.U32(m.sentMs);
        w.U32(m.tick);
    }
    void operator()(const Pong& m) {
        w.U32(m.echoMs);
        w.U32(m.tick);
    }
    void operator()(const Leave& m) {
        w.U8(m.peer);
        w.U8(static_cast<uint8_t>(m.reason));
    }
};

// Reads one body; nullopt with the reason when a field is out of range.
// The length is judged by the caller from the reader.
std::optional<Body> ReadBody(Type type, Reader& r, Drop& why) {
    why = Drop::BadField;
    switch (type) {
        case Type::JoinRequest: {
            JoinRequest m{r.Chars<kCodeChars>(), r.Chars<kVersionChars>()};
            if (r.Overrun()) break;
            if (!CodeChars(m.code) || !VersionChars(m.gameVersion)) return std::nullopt;
            return m;
        }
        case Type::Welcome: {
            Welcome m;
            m.yourPeer = r.U8();
            m.seed = r.U32();
            m.startTick = r.U32();
            m.inputDelay = r.U8();
            if (r.Overrun()) break;
            if (m.yourPeer == 0 || !ValidPeer(m.yourPeer)) return std::nullopt;
            return m;
        }
        case Type::Refuse: {
            uint8_t reason = r.U8();
            if (r.Overrun()) break;
            if (reason == 0 || reason > kLastRefuseReason) return std::nullopt;
            return Refuse{static_cast<RefuseReason>(reason)};
        }
        case Type::PeerList: {
            PeerList m;
            m.mask = r.U8();
            for (uint16_t& rtt : m.rttMs) rtt = r.U16();
            if (r.Overrun()) break;
            if ((m.mask & 1) == 0 || (m.mask >> kMaxPeers) != 0) return std::nullopt;
            return m;
        }
        case Type::Inputs: {
            Inputs m;
            m.firstTick = r.U32();
            int count = r.U8();
            if (r.Overrun()) break;
            if (count == 0 || count > kMaxTicksPerInputs) return std::nullopt;
            if (uint64_t{m.firstTick} + count > UINT32_MAX) {
                why = Drop::BadTicks;
                return std::nullopt;
            }
            m.ticks.resize(count);
            for (auto& keys : m.ticks) {
                int n = r.U8();
                if (r.Overrun()) {
                    why = Drop::BadLength;
                    return std::nullopt;
                }
                if (n > kMaxKeysPerTick) return std::nullopt;
                keys.resize(n);
                for (auto& k : keys) {
                    k.ascii = r.U8();
                    k.scan = r.U8();
                }
                if (r.Overrun()) {
                    why = Drop::BadLength;
                    return std::nullopt;
                }
            }
            return m;
        }
        case Type::StateHash: {
            StateHash m{r.U32(), r.U64()};
            if (r.Overrun()) break;
            return m;
        }
        case Type::Ping: {
            Ping m{r.U32(), r.U32()};
            if (r.Overrun()) break;
            return m;
        }
        case Type::Pong: {
            Pong m{r.U32(), r.U32()};
            if (r.Overrun()) break;
            return m;
        }
        case Type::Leave: {
            Leave m;
            m.peer = r.U8();
            uint8_t reason = r.U8();
            if (r.Overrun()) break;
            if (!ValidPeer(m.peer) || reason == 0 || reason > kLastLeaveReason) return std::nullopt;
            m.reason = static_cast<LeaveReason>(reason);
            return m;
        }
    }
    why = Drop::BadLength;
    return std::nullopt;
}

}  // namespace

bool Inputs::operator==(const Inputs& o) const {
    if (firstTick != o.firstTick || ticks.size() != o.ticks.size()) return false;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i].size() != o.ticks[i].size()) return false;
        for (std::size_t k = 0; k < ticks[i].size(); ++k)
            if (ticks[i][k].ascii != o.ticks[i][k].ascii || ticks[i][k].scan != o.ticks[i][k].scan) return false;
    }
    return true;
}

std::vector<uint8_t> Encode(const Message& message) {
    Writer w;
    w.U8(kMagic[0]);
    w.U8(kMagic[1]);
    w.U8(kProtocolVersion);
    w.U8(static_cast<uint8_t>(message.body.index() + 1));
    w.U32(message.session);
    w.U8(message.peer);
    std::visit(BodyWriter{w}, message.body);
    return w.Take();
}

Decoded Decode(std::span<const uint8_t> bytes) {
    if (bytes.size() < kHeaderBytes) return {std::nullopt, Drop::TooShort};
    if (bytes.size() > kMaxPacketBytes) return {std::nullopt, Drop::TooLong};
    Reader r(bytes);
    if (r.U8() != kMagic[0] || r.U8() != kMagic[1]) return {std::nullopt, Drop::BadMagic};
    if (r.U8() != kProtocolVersion) return {std::nullopt, Drop::BadVersion};
    uint8_t type = r.U8();
    if (type < static_cast<uint8_t>(Type::JoinRequest) || type > static_cast<uint8_t>(Type::Leave))
        return {std::nullopt, Drop::BadType};
    Message m;
    m.session = r.U32();
    m.peer = r.U8();
    // Only a join request comes from a machine without a number.
    bool joining = static_cast<Type>(type) == Type::JoinRequest;
    if (joining ? (m.peer != kNoPeer || m.session != 0) : !ValidPeer(m.peer)) return {std::nullopt, Drop::BadField};
    Drop why = Drop::BadLength;
    std::optional<Body> body = ReadBody(static_cast<Type>(type), r, why);
    if (!body) return {std::nullopt, why};
    if (!r.Complete()) return {std::nullopt, Drop::BadLength};
    m.body = std::move(*body);
    return {std::move(m), Drop::TooShort};
}

uint64_t DropCounts::Total() const { return std::accumulate(counts.begin(), counts.end(), uint64_t{0}); }

std::string_view Describe(RefuseReason reason) {
    switch (reason) {
        case RefuseReason::WrongCode: return "wrong join code";
        case RefuseReason::Full: return "the session is full (four machines)";
        case RefuseReason::ProtocolVersion: return "different network protocol version";
        case RefuseReason::GameVersion: return "different game version";
        case RefuseReason::NotJoinable: return "the game has left the menu; join before a match starts";
    }
    return "refused";
}

std::string_view Describe(LeaveReason reason) {
    switch (reason) {
        case LeaveReason::Quit: return "quit";
        case LeaveReason::HostEnded: return "the host ended the session";
        case LeaveReason::Silent: return "not heard from for 3 seconds";
        case LeaveReason::Disconnected: return "disconnected";
        case LeaveReason::Desync: return "the games went out of step";
    }
    return "left";
}

std::string_view Describe(Drop drop) {
    static constexpr std::array<std::string_view, static_cast<std::size_t>(Drop::kCount)> names{
        "too short", "too long",        "bad magic",  "bad version", "bad type",  "bad length",
        "bad field", "foreign session", "wrong peer", "unexpected",  "bad ticks", "rate limited"};
    auto i = static_cast<std::size_t>(drop);
    return i < names.size() ? names[i] : "?";
}

}  // namespace net
