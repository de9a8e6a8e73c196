/*
 * Turns two state snapshots into a list of text lines, one helper per part of the state. Each
 * helper compares its part and appends to a shared vector only when something differs, so the
 * order of calls in DescribeDifferences is the order of the report. Large parts are condensed:
 * arrays to a few named elements and a count, video memory to its first difference and a bounding
 * box, colours to a count and the first entry. The helpers keep no state between calls.
 */
#include "replay/state_diff.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace replay_tool {

namespace {

// Elements named one by one in a field; the rest are counted.
constexpr std::size_t kElementsNamed = 3;

// Text beyond 159 characters is cut off, not overrun. The compiler may not check the arguments
// against the format here, so each must match its specifier exactly.
std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Wider types are copied out with memcpy, since a byte pointer into the state promises neither
// alignment nor the right type for a direct read.
std::string ValueAt(const uint8_t* at, record::GameField::Type type) {
    using Type = record::GameField::Type;
    switch (type) {
        case Type::U8: return std::to_string(*at);
        case Type::I8: return std::to_string(static_cast<int8_t>(*at));
        case Type::U16: {
            uint16_t v;
            std::memcpy(&v, at, sizeof v);
            return std::to_string(v);
        }
        case Type::I16: {
            int16_t v;
            std::memcpy(&v, at, sizeof v);
            return std::to_string(v);
        }
        case Type::F32: {
            float v;
            std::memcpy(&v, at, sizeof v);
            // Nine significant digits tell any two different finite floats apart: 0.1f prints as
            // 0.100000001.
            return Format("%.9g", static_cast<double>(v));
        }
    }
    return "?";
}

void GameFields(const GameState& a, const GameState& b, std::vector<std::string>& out) {
    const auto* bytesA = reinterpret_cast<const uint8_t*>(&a);
    const auto* bytesB = reinterpret_cast<const uint8_t*>(&b);
    for (const record::GameField& f : record::GameFields()) {
        // The size covers the whole array: 12 bytes with a count of 3 gives elements of 4. A count
        // of 0 would divide by zero.
        const std::size_t width = f.size / f.count;
        std::size_t differing = 0;
        for (std::size_t e = 0; e < f.count; ++e) {
            const std::size_t at = f.offset + e * width;
            // Bytes are compared, not values, so 0.0 and -0.0 count as different.
            if (std::memcmp(bytesA + at, bytesB + at, width) == 0) continue;
            // Counts before it skips, so elements past the limit still reach the total: with 5
            // differing, 3 are named and the last line says 2 more.
            if (++differing > kElementsNamed) continue;
            std::string name = std::string("gs.") + f.name;
            if (f.count > 1) name += "[" + std::to_string(e) + "]";
            out.push_back(name + ": A " + ValueAt(bytesA + at, f.type) + ", B " + ValueAt(bytesB + at, f.type));
        }
        if (differing > kElementsNamed)
            out.push_back(
                Format("gs.%s: %zu more of its %zu elements differ", f.name, differing - kElementsNamed, f.count));
    }
}

void Video(const record::StateSnapshot& a, const record::StateSnapshot& b, std::vector<std::string>& out) {
    std::size_t count = 0, first = 0;
    // The box starts inside out, so the first differing byte sets all four edges.
    int left = platform::kScreenWidth, right = -1, top = platform::kScreenHeight, bottom = -1;
    // The index runs over a's size and is used for b too, so b must be at least as large.
    for (std::size_t at = 0; at < a.vram.size(); ++at) {
        if (a.vram[at] == b.vram[at]) continue;
        if (count++ == 0) first = at;
        const int x = static_cast<int>(at % platform::kScreenWidth), y = static_cast<int>(at / platform::kScreenWidth);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    if (count == 0) return;
    out.push_back(Format(
        "video memory: %zu %s, the first at offset %zu (x %zu, y %zu: A %u, B %u); all "
        "within x %d..%d, y %d..%d",
        count, count == 1 ? "byte differs" : "bytes differ", first, first % platform::kScreenWidth,
        first / platform::kScreenWidth, unsigned{a.vram[first]}, unsigned{b.vram[first]}, left, right, top, bottom));
}

void Colours(const record::StateSnapshot& a, const record::StateSnapshot& b, std::vector<std::string>& out) {
    std::size_t count = 0, first = 0;
    // Three bytes make one colour: entry 2 is bytes 6 to 8.
    for (std::size_t entry = 0; entry < a.dac.size() / 3; ++entry) {
        if (std::memcmp(&a.dac[3 * entry], &b.dac[3 * entry], 3) == 0) continue;
        if (count++ == 0) first = entry;
    }
    if (count > 0) {
        const uint8_t* ca = &a.dac[3 * first];
        const uint8_t* cb = &b.dac[3 * first];
        out.push_back(
            Format("colour table: %zu of its 256 colours differ, the first colour %zu (red, green, blue: A "
                   "%u %u %u, B %u %u %u)",
                   count, first, ca[0], ca[1], ca[2], cb[0], cb[1], cb[2]));
    }
    // Checked apart from the colours, as the write position can differ while the table is equal.
    if (a.dacIndex != b.dacIndex || a.dacComponent != b.dacComponent)
        out.push_back(Format("colour table write position (colour.component): A %u.%u, B %u.%u", a.dacIndex,
                             a.dacComponent, b.dacIndex, b.dacComponent));
}

std::string KeyName(platform::Keystroke k) {
    switch (k.ascii) {
        // Keys without a character, such as the arrows, can be told apart only by scan code: ascii
        // 0 with scan 72 gives "scan 72".
        case 0: return "scan " + std::to_string(k.scan);
        case 13: return "Enter";
        case 27: return "Esc";
        default:
            if (k.ascii >= 32 && k.ascii < 127) return Format("'%c'", k.ascii);
            return "ascii " + std::to_string(k.ascii);
    }
}

std::string Keys(const std::vector<platform::Keystroke>& keys) {
    if (keys.empty()) return "empty";
    std::string text;
    for (const platform::Keystroke& k : keys) text += (text.empty() ? "" : " ") + KeyName(k);
    return text;
}

bool SameKeys(const std::vector<platform::Keystroke>& a, const std::vector<platform::Keystroke>& b) {
    // Given both ends, std::equal also returns false for different lengths, so a buffer that is
    // merely the start of the other is not the same.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](platform::Keystroke x, platform::Keystroke y) {
        return x.ascii == y.ascii && x.scan == y.scan;
    });
}

}  // namespace

std::vector<std::string> DescribeDifferences(const record::StateSnapshot& a, const record::StateSnapshot& b) {
    std::vector<std::string> out;
    GameFields(a.game, b.game, out);
    Video(a, b, out);
    Colours(a, b, out);
    if (a.randSeed != b.randSeed)
        out.push_back(Format("random seed: A %08" PRIX32 ", B %08" PRIX32, a.randSeed, b.randSeed));
    if (!SameKeys(a.keys, b.keys)) out.push_back("keyboard buffer: A " + Keys(a.keys) + "; B " + Keys(b.keys));
    if (a.pendingScan != b.pendingScan)
        out.push_back(
            Format("scan code owed by the last key read: A %d, B %d (-1: none)", a.pendingScan, b.pendingScan));
    if (a.graphicsMode != b.graphicsMode)
        out.push_back(std::string("screen mode: A ") + (a.graphicsMode ? "graphics" : "text") + ", B " +
                      (b.graphicsMode ? "graphics" : "text"));
    return out;
}

}  // namespace replay_tool
