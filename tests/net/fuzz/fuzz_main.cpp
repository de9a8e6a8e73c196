// Our own mutation loop over the packet reader, for machines without a
// fuzzing compiler: it starts from a valid packet of every kind and keeps
// mutating (bit flips, boundary values, cuts, insertions, splices), also
// building on mutants that the reader accepted. Stops after --seconds N
// (default 10) or --iterations N; prints what it did.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/wire/protocol.h"

// Feeds the packet reader mutated packets and counts what it makes of them. Each pass copies one
// corpus entry, changes it in a few random ways and hands it to LLVMFuzzerTestOneInput, which
// aborts the process when a check fails. The same bytes are then decoded again here, to either
// grow the corpus or tally the drop reason. All random choices draw on one generator, so their
// order is part of what a seed reproduces.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
    using namespace net;
    JoinRequest join{{'A', 'B', 'C', 'D', '2', '3', '4', '5'}, {'1', '.', '0', '0'}};
    // Covers ticks 1000 to 1003: two keys at 1001, one at 1003, and none at 1000 and 1002, so a
    // run with gaps is among the seeds.
    KeyRun run{1000, 4, {{1001, {{'1', 2}, {0, 72}}}, {1003, {{27, 1}}}}};
    Keys keys;
    keys.seq = 513;
    keys.lossSeen = 7;
    keys.acks[0] = Ack{990, 9};
    keys.acks[2] = Ack{1002, 12};
    keys.sections.push_back({1, 6, run, StateHash{70, 0x0123456789ABCDEFull}});
    // The counterpart of the section above: a run without keys and no state hash, so both forms of
    // the optional field get mutated.
    keys.sections.push_back({3, 9, KeyRun{998, 3, {}}, std::nullopt});
    std::vector<Message> ms{
        {0, kNoPeer, join},
        {77, 0, Welcome{2, 0xDEADBEEF, 35, 6, {35, 0, 20, 0}}},
        {77, 0, Refuse{RefuseReason::Full}},
        {77, 0, PeerList{0b1011, {LinkState{0, 0, 0}, {30, 3, 0}, {45, 0, 12}, {}}}},
        {77, 1, keys},
        {77, 0, History{2, run}},
        {77, 2, Ping{123456, 99}},
        {77, 0, Pong{123456, 100}},
        {77, 0, Leave{2, LeaveReason::Silent, 5000, 100}},
    };
    std::vector<std::vector<uint8_t>> out;
    for (const Message& m : ms) out.push_back(Encode(m));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    uint64_t iterations = UINT64_MAX;
    // Fixed unless given, so a run can be repeated; set --iterations as well, since the time limit
    // stops at a point that varies.
    uint32_t seed = 12345;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (a == "--iterations")
            iterations = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--seed")
            seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: zelko-net-fuzz [--seconds N] [--iterations N] [--seed N]\n");
            return 2;
        }
    }
    std::vector<std::vector<uint8_t>> corpus = Seeds();
    // Taken before the corpus grows: the nine seeds plus at most 4096 accepted mutants bound it at
    // 4105 entries.
    const std::size_t seedCount = corpus.size();
    std::mt19937 rng(seed);
    // An index from 0 to n - 1. n must not be 0, where n - 1 would wrap round; hence the empty
    // checks below.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    static constexpr uint8_t kInteresting[] = {0, 1, 2, 3, 4, 7, 8, 9, 63, 64, 65, 127, 128, 254, 255};

    auto start = std::chrono::steady_clock::now();
    uint64_t done = 0, accepted = 0;
    net::DropCounts drops;
    while (done < iterations) {
        // The clock is read only once every 1024 inputs, starting with the first, so a run may
        // overshoot its time by up to that many.
        if ((done & 1023) == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
        std::vector<uint8_t> b = corpus[pick(corpus.size())];
        int steps = 1 + static_cast<int>(pick(4));
        for (int s = 0; s < steps; ++s) {
            switch (pick(7)) {
                case 0:
                    if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
                    break;
                case 1:
                    if (!b.empty()) b[pick(b.size())] = kInteresting[pick(sizeof kInteresting)];
                    break;
                case 2:
                    // Always shorter, possibly empty, so later steps cannot count on a byte being
                    // there.
                    if (!b.empty()) b.resize(pick(b.size()));
                    break;
                case 3: b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), static_cast<uint8_t>(rng())); break;
                case 4:
                    if (!b.empty()) b.erase(b.begin() + static_cast<long>(pick(b.size())));
                    break;
                case 5: {
                    const auto& other = corpus[pick(corpus.size())];
                    // Keeps the first `at` bytes and appends a tail of the other entry: at 4, with
                    // a 20-byte entry taken from 15, gives 4 + 5 = 9 bytes.
                    std::size_t at = pick(b.size() + 1);
                    b.resize(at);
                    b.insert(b.end(), other.begin() + static_cast<long>(pick(other.size())), other.end());
                    break;
                }
                case 6:
                    for (std::size_t n = pick(64); n > 0; --n) b.push_back(static_cast<uint8_t>(rng()));
                    break;
            }
        }
        // Leaves room for packets over the limit to be tried, yet stops mutants of mutants from
        // growing without end.
        if (b.size() > 2 * net::kMaxPacketBytes) b.resize(2 * net::kMaxPacketBytes);
        LLVMFuzzerTestOneInput(b.data(), b.size());
        // Decoded again because the call above returns 0 whether the input was accepted or
        // dropped.
        net::Decoded d = net::Decode(b);
        if (d.message) {
            ++accepted;
            // Accepted mutants are new ground to mutate from.
            if (corpus.size() < seedCount + 4096) corpus.push_back(std::move(b));
        } else {
            drops.Add(d.drop);
        }
        ++done;
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // "No failure" needs no check here: a failed one would have aborted before this line.
    std::printf("zelko-net-fuzz: %llu inputs in %.1f s, %llu accepted (each re-encoded exactly), no failure\n",
                static_cast<unsigned long long>(done), took, static_cast<unsigned long long>(accepted));
    for (std::size_t i = 0; i < drops.counts.size(); ++i)
        if (drops.counts[i])
            std::printf("  dropped, %s: %llu\n", std::string(net::Describe(static_cast<net::Drop>(i))).c_str(),
                        static_cast<unsigned long long>(drops.counts[i]));
    return 0;
}
