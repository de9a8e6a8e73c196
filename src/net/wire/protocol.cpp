/*
 * Turns messages into bytes and back. Encode writes the header and lets BodyWriter append the
 * body; it checks no field, so the caller must keep values within what the wire can hold. Decode
 * checks size and header first, then ReadBody reads the fields in the order they were written and
 * refuses values out of range, and last the reader must stand exactly at the end. No table joins
 * the two sides: a change in BodyWriter or WriteRun needs the same change in ReadBody or ReadRun,
 * and in RunBytes and the size constants.
 */
#include "net/wire/protocol.h"

#include <numeric>

namespace net {

namespace {

// Appends fields low byte first, whatever the machine's own byte order: U16(0x1234) gives 34 12.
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
    // Moves the bytes out, so it is the last call on a writer.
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
        // The low byte is read in a statement of its own, because the operands of | have no fixed
        // order of evaluation.
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    uint32_t U32() {
        uint32_t lo = U16();
        // The cast comes before the shift, so that a high bit does not land in the sign of an int.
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
// Players 0 to 3 and watchers 4 to 19 pass; kNoPeer does not.
bool ValidSender(uint8_t p) { return ValidPeer(p) || IsWatcher(p); }

// In a section's first byte, beside the peer: a state hash comes with it.
constexpr uint8_t kHashFlag = 0x80;

// Wider than the alphabet of the join codes: I, L, O and U pass here, but match no code that was
// generated or typed. Lower case and zero bytes are refused.
bool CodeChars(const std::array<char, kCodeChars>& code) {
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// Printable text, then zero padding only.
bool VersionChars(const std::array<char, kVersionChars>& v) {
    // "1.2" and five zeros pass, and so do eight printable characters with no zero at all. An
    // empty version, a space, or text after a zero fails.
    std::size_t i = 0;
    while (i < v.size() && v[i] >= 0x21 && v[i] <= 0x7E) ++i;
    if (i == 0) return false;
    for (; i < v.size(); ++i)
        if (v[i] != 0) return false;
    return true;
}

// The count has 16 bits on the wire and the number of keyed ticks 8, so the caller must cut a run
// to at most kMaxRunTicks ticks and 255 keyed ones. Larger values would be truncated here without
// an error.
void WriteRun(Writer& w, const KeyRun& run) {
    w.U32(run.first);
    w.U16(static_cast<uint16_t>(run.count));
    w.U8(static_cast<uint8_t>(run.keyed.size()));
    for (const TickKeys& t : run.keyed) {
        // Ticks travel as offsets from the start of the run, two bytes instead of four: tick 1005
        // in a run from 1000 is written as 5. No tick may lie before the run's first.
        w.U16(static_cast<uint16_t>(t.tick - run.first));
        w.U8(static_cast<uint8_t>(t.keys.size()));
        for (auto k : t.keys) {
            w.U8(k.ascii);
            w.U8(k.scan);
        }
    }
}

// Has one overload for each alternative of Body; std::visit does not compile if one is missing. It
// holds the writer by reference, so the body lands behind the header that Encode has already
// written.
struct BodyWriter {
    Writer& w;
    void operator()(const JoinRequest& m) {
        w.Chars(m.code);
        w.Chars(m.gameVersion);
        w.U8(m.watch ? 1 : 0);
    }
    void operator()(const Welcome& m) {
        w.U8(m.yourPeer);
        w.U32(m.seed);
        w.U32(m.startTick);
        w.U8(m.inputDelay);
        for (uint32_t end : m.historyEnds) w.U32(end);
    }
    void operator()(const Refuse& m) { w.U8(static_cast<uint8_t>(m.reason)); }
    void operator()(const PeerList& m) {
        w.U8(m.mask);
        for (const LinkState& l : m.links) {
            w.U16(l.rttMs);
            w.U8(l.loss);
            w.U8(l.silentTenths);
        }
        w.U8(m.watchers);
    }
    void operator()(const Keys& m) {
        w.U16(m.seq);
        w.U8(m.lossSeen);
        // The mask tells the reader which acks follow, and absent ones take no bytes: acks for
        // streams 0 and 2 give mask 5 and then two acks of 5 bytes each.
        uint8_t mask = 0;
        for (std::size_t p = 0; p < m.acks.size(); ++p)
            if (m.acks[p]) mask |= static_cast<uint8_t>(1u << p);
        w.U8(mask);
        for (const auto& ack : m.acks) {
            if (!ack) continue;
            w.U32(ack->next);
            w.U8(ack->transit);
        }
        w.U8(static_cast<uint8_t>(m.sections.size()));
        for (const Section& s : m.sections) {
            // Peer numbers stay below 4, so the top bit is free for the flag: peer 2 with a hash
            // is written as 0x82.
            w.U8(static_cast<uint8_t>(s.peer | (s.hash ? kHashFlag : 0)));
            w.U8(s.delay);
            WriteRun(w, s.run);
            if (s.hash) {
                w.U32(s.hash->tick);
                w.U64(s.hash->hash);
            }
        }
    }
    void operator()(const History& m) {
        w.U8(m.peer);
        WriteRun(w, m.run);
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
        w.U32(m.endTick);
        w.U16(m.silentTenths);
    }
};

// Reads a run of keys: ticks in order inside the run, each with 1 to
// kMaxKeysPerTick keys, and no run past the last tick. `minTicks`: the
// fewest ticks it may span.
std::optional<KeyRun> ReadRun(Reader& r, uint32_t minTicks, Drop& why) {
    KeyRun run;
    run.first = r.U32();
    run.count = r.U16();
    const int keyed = r.U8();
    if (r.Overrun()) {
        why = Drop::BadLength;
        return std::nullopt;
    }
    // From here a plain return reports a bad field; the other reasons are set just before their
    // returns.
    why = Drop::BadField;
    if (run.count < minTicks || static_cast<uint32_t>(keyed) > run.count) return std::nullopt;
    // End is computed in 64 bits, so the sum cannot wrap: a run from 0xFFFFFFF0 may span 15 ticks,
    // and 16 are refused.
    if (run.End() > UINT32_MAX) {
        why = Drop::BadTicks;
        return std::nullopt;
    }
    run.keyed.resize(keyed);
    // Starts below zero so that offset 0 can come first. Each offset must then exceed the last,
    // which refuses repeated ticks as well as unordered ones.
    int64_t last = -1;
    for (TickKeys& t : run.keyed) {
        const uint16_t offset = r.U16();
        const int n = r.U8();
        if (r.Overrun()) {
            why = Drop::BadLength;
            return std::nullopt;
        }
        // The number of keys is checked before the resize, so a packet cannot ask for more than
        // kMaxKeysPerTick.
        if (offset <= last || offset >= run.count || n == 0 || n > kMaxKeysPerTick) return std::nullopt;
        last = offset;
        t.tick = run.first + offset;
        t.keys.resize(n);
        for (auto& k : t.keys) {
            k.ascii = r.U8();
            k.scan = r.U8();
        }
        if (r.Overrun()) {
            why = Drop::BadLength;
            return std::nullopt;
        }
    }
    return run;
}

// Reads one body; nullopt with the reason when a field is out of range.
// The length is judged by the caller from the reader.
std::optional<Body> ReadBody(Type type, Reader& r, Drop& why) {
    // Returning nullopt inside a case reports this reason, or the one ReadRun has set. Breaking
    // out of the switch reports a bad length instead, so each case tests for an overrun before it
    // judges values, which read as zero past the end.
    why = Drop::BadField;
    switch (type) {
        case Type::JoinRequest: {
            // A braced list is evaluated from left to right, so these reads follow the order of
            // the wire. Function arguments in parentheses would not promise that.
            JoinRequest m{r.Chars<kCodeChars>(), r.Chars<kVersionChars>()};
            const uint8_t watch = r.U8();
            if (r.Overrun()) break;
            if (!CodeChars(m.code) || !VersionChars(m.gameVersion) || watch > 1) return std::nullopt;
            m.watch = watch == 1;
            return m;
        }
        case Type::Welcome: {
            Welcome m;
            m.yourPeer = r.U8();
            m.seed = r.U32();
            m.startTick = r.U32();
            m.inputDelay = r.U8();
            for (uint32_t& end : m.historyEnds) end = r.U32();
            if (r.Overrun()) break;
            // Peer 0 is the host and cannot be a newcomer's number; a watcher's number is allowed.
            if (m.yourPeer == 0 || !ValidSender(m.yourPeer)) return std::nullopt;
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
            for (LinkState& l : m.links) {
                l.rttMs = r.U16();
                l.loss = r.U8();
                l.silentTenths = r.U8();
            }
            m.watchers = r.U8();
            if (r.Overrun()) break;
            // The host's own bit must be set and no bit above the last peer: mask 0x05 passes,
            // 0x04 and 0x11 are refused.
            if ((m.mask & 1) == 0 || (m.mask >> kMaxPeers) != 0 || m.watchers > kMaxWatchers) return std::nullopt;
            return m;
        }
        case Type::Keys: {
            Keys m;
            m.seq = r.U16();
            m.lossSeen = r.U8();
            const uint8_t mask = r.U8();
            if (r.Overrun()) break;
            if ((mask >> kMaxPeers) != 0) return std::nullopt;
            for (std::size_t p = 0; p < m.acks.size(); ++p)
                if (mask & (1u << p)) m.acks[p] = Ack{r.U32(), r.U8()};
            const int sections = r.U8();
            if (r.Overrun()) break;
            // Checked before the resize, and no more sections could be valid, since each peer has
            // at most one.
            if (sections > kMaxPeers) return std::nullopt;
            m.sections.resize(sections);
            int lastPeer = -1;
            for (Section& s : m.sections) {
                const uint8_t peer = r.U8();
                s.delay = r.U8();
                // Leaves only the loop; the overrun test behind the loop then leaves the switch.
                if (r.Overrun()) break;
                s.peer = peer & static_cast<uint8_t>(~kHashFlag);
                // Strictly ascending peers also mean that no stream comes twice.
                if (!ValidPeer(s.peer) || s.peer <= lastPeer) return std::nullopt;
                lastPeer = s.peer;
                const bool hashed = peer & kHashFlag;
                // A section brings keys, a hash, or both.
                std::optional<KeyRun> run = ReadRun(r, hashed ? 0 : 1, why);
                if (!run) return std::nullopt;
                s.run = std::move(*run);
                if (hashed) s.hash = StateHash{r.U32(), r.U64()};
            }
            if (r.Overrun()) break;
            return m;
        }
        case Type::History: {
            History m;
            m.peer = r.U8();
            if (r.Overrun()) break;
            if (!ValidPeer(m.peer)) return std::nullopt;
            std::optional<KeyRun> run = ReadRun(r, 1, why);
            if (!run) return std::nullopt;
            m.run = std::move(*run);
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
            m.endTick = r.U32();
            m.silentTenths = r.U16();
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

bool TickKeys::operator==(const TickKeys& o) const {
    // The sizes are compared first, so the index below stays inside both lists. KeyRun's defaulted
    // comparison, and so that of whole messages, rests on this one.
    if (tick != o.tick || keys.size() != o.keys.size()) return false;
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (keys[k].ascii != o.keys[k].ascii || keys[k].scan != o.keys[k].scan) return false;
    return true;
}

std::size_t RunBytes(const KeyRun& run) {
    std::size_t bytes = kRunBytes;
    // Each keyed tick takes 2 bytes of offset, 1 of count and 2 for each key, as WriteRun lays
    // them out. Two ticks with one and two keys make 7 + 5 + 7 = 19 bytes.
    for (const TickKeys& t : run.keyed) bytes += 3 + 2 * t.keys.size();
    return bytes;
}

std::vector<uint8_t> Encode(const Message& message) {
    Writer w;
    w.U8(kMagic[0]);
    w.U8(kMagic[1]);
    w.U8(kProtocolVersion);
    // The type is the position in Body plus one, so the variant must list its alternatives in the
    // order of Type: JoinRequest is 0 and becomes 1, Leave is 8 and becomes 9.
    w.U8(static_cast<uint8_t>(message.body.index() + 1));
    w.U32(message.session);
    w.U8(message.peer);
    std::visit(BodyWriter{w}, message.body);
    return w.Take();
}

Decoded Decode(std::span<const uint8_t> bytes) {
    // With the whole header present, none of the header reads below can overrun.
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
    // A join request must carry kNoPeer and session 0. Every other type needs a player's or
    // watcher's number, while its session id is left to the caller.
    if (joining ? (m.peer != kNoPeer || m.session != 0) : !ValidSender(m.peer)) return {std::nullopt, Drop::BadField};
    Drop why = Drop::BadLength;
    std::optional<Body> body = ReadBody(static_cast<Type>(type), r, why);
    if (!body) return {std::nullopt, why};
    // Bytes left over after a valid body are refused too.
    if (!r.Complete()) return {std::nullopt, Drop::BadLength};
    m.body = std::move(*body);
    // The reason has no meaning beside a message, so callers test the message first.
    return {std::move(m), Drop::TooShort};
}

// The 64-bit zero sets the type of the sum; a plain 0 would add up in an int.
uint64_t DropCounts::Total() const { return std::accumulate(counts.begin(), counts.end(), uint64_t{0}); }

std::string_view Describe(RefuseReason reason) {
    switch (reason) {
        case RefuseReason::WrongCode: return "wrong join code";
        case RefuseReason::Full: return "the session is full (four machines)";
        case RefuseReason::ProtocolVersion: return "different network protocol version";
        case RefuseReason::GameVersion: return "different game version";
        case RefuseReason::NotJoinable:
            return "the game has left the menu; join before a match starts, or watch it with --watch";
        case RefuseReason::Guessing:
            return "too many wrong join codes from this address; check the code and try again in a minute";
        case RefuseReason::PlaceGone:
            return "the game is under way, and the place of the machine that left waits for it no longer";
        case RefuseReason::NoRoomToWatch: return "no room for more machines to watch (sixteen)";
    }
    // Reached only by a value that is none of the enumerators.
    return "refused";
}

std::string_view Describe(LeaveReason reason) {
    switch (reason) {
        case LeaveReason::Quit: return "quit";
        case LeaveReason::HostEnded: return "the host ended the session";
        case LeaveReason::Silent: return "the host heard nothing from it";
        case LeaveReason::Disconnected: return "disconnected";
        case LeaveReason::Desync: return "the games went out of step";
        case LeaveReason::KeysMissing: return "its keys stopped coming";
    }
    return "left";
}

std::string_view Describe(Drop drop) {
    // Names stand in the order of Drop. A reason added there without a name here would leave an
    // empty string at the end.
    static constexpr std::array<std::string_view, static_cast<std::size_t>(Drop::kCount)> names{
        "too short", "too long",        "bad magic",  "bad version", "bad type",  "bad length",
        "bad field", "foreign session", "wrong peer", "unexpected",  "bad ticks", "rate limited"};
    auto i = static_cast<std::size_t>(drop);
    // kCount and anything above it have no name and give a question mark.
    return i < names.size() ? names[i] : "?";
}

}  // namespace net
