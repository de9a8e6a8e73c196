// zelko-lab-bridge: the bad links of the network laboratory, for kernels
// without netem. Run inside a network namespace of its own, it joins the
// veth ends given to it like a switch (Ethernet frames over AF_PACKET raw
// sockets, forwarded by learned address, flooded when unknown) and impairs
// every frame to and from each machine's port as asked: a delay each way,
// jitter, loss, duplicates, frames held back behind later ones. The host's
// port is not impaired: each other machine's link to the host is its own
// port's. It stops by itself after the seconds given, or on SIGTERM/SIGINT.
//
//   zelko-lab-bridge --seconds N --port IF[:DELAY,JITTER,LOSS,DUPLICATE,REORDER] ...
//     DELAY, JITTER: one-way milliseconds (jitter: uniform 0..JITTER more);
//     LOSS, DUPLICATE, REORDER: shares of the frames (0 to 1); a frame held
//     back waits a further delay, 30 ms at least. A port without figures is
//     not impaired.
//
// Prints, when it stops, one line per port: frames in, out, lost,
// duplicated, held back.
//
// A veth hands over what its namespace sent with the UDP checksum not yet
// filled in (the kernel leaves it to the card); the switch fills it in
// before passing the frame on, as a real card would have, since the machine
// at the other end checks it.
#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Impairment {
    double delayMs = 0, jitterMs = 0, loss = 0, duplicate = 0, reorder = 0;
};

struct Port {
    std::string name;
    int index = 0;
    int fd = -1;
    bool impaired = false;
    Impairment impair;
    uint64_t in = 0, out = 0, lost = 0, duplicated = 0, reordered = 0;
};

struct Frame {
    Clock::time_point due;
    uint64_t order;
    int to;  // port, or -1: every port but `from`
    int from;
    std::vector<uint8_t> bytes;
    bool operator>(const Frame& o) const { return due != o.due ? due > o.due : order > o.order; }
};

volatile std::sig_atomic_t gStop = 0;

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "zelko-lab-bridge: %s\n", why.c_str());
    std::exit(2);
}

Port Open(const std::string& text) {
    Port p;
    const auto colon = text.find(':');
    p.name = text.substr(0, colon);
    if (colon != std::string::npos) {
        Impairment& i = p.impair;
        const char* figures = text.c_str() + colon + 1;
        int used = 0;
        if (std::sscanf(figures, "%lf,%lf,%lf,%lf,%lf%n", &i.delayMs, &i.jitterMs, &i.loss, &i.duplicate, &i.reorder,
                        &used) != 5 ||
            figures[used] != '\0' || i.delayMs > 60000 || i.jitterMs > 60000 || i.delayMs < 0 || i.jitterMs < 0 ||
            i.loss < 0 || i.loss > 1 || i.duplicate < 0 || i.duplicate > 1 || i.reorder < 0 || i.reorder > 1)
            Fail("bad figures for port " + text);
        p.impaired = true;
    }
    p.index = static_cast<int>(if_nametoindex(p.name.c_str()));
    if (p.index == 0) Fail("no interface " + p.name);
    p.fd = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (p.fd < 0) Fail("no raw socket (root, in a namespace of its own?): " + std::string(std::strerror(errno)));
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_ALL);
    at.sll_ifindex = p.index;
    if (bind(p.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) Fail("cannot bind to " + p.name);
    // Every frame on the wire, whatever its address: this is a switch.
    packet_mreq promisc{};
    promisc.mr_ifindex = p.index;
    promisc.mr_type = PACKET_MR_PROMISC;
    setsockopt(p.fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &promisc, sizeof promisc);
    // Tells which frames still lack their checksum.
    const int on = 1;
    if (setsockopt(p.fd, SOL_PACKET, PACKET_AUXDATA, &on, sizeof on) != 0) Fail("no PACKET_AUXDATA on " + p.name);
    return p;
}

// Fills in the checksum of an IPv4 UDP or TCP frame (Ethernet header first)
// whose sender left it to the card.
void FillChecksum(std::vector<uint8_t>& frame) {
    constexpr std::size_t kEth = 14;
    if (frame.size() < kEth + 20 || frame[12] != 0x08 || frame[13] != 0x00) return;
    const uint8_t* ip = frame.data() + kEth;
    const std::size_t header = (ip[0] & 0x0F) * 4u;
    const std::size_t total = (std::size_t{ip[2]} << 8) | ip[3];
    const uint8_t protocol = ip[9];
    const std::size_t field = protocol == IPPROTO_UDP ? 6 : protocol == IPPROTO_TCP ? 16 : 0;
    if (field == 0 || header < 20 || total > frame.size() - kEth || total < header + field + 2) return;
    uint8_t* segment = frame.data() + kEth + header;
    const std::size_t length = total - header;
    segment[field] = segment[field + 1] = 0;
    uint32_t sum = protocol + static_cast<uint32_t>(length);
    for (std::size_t i = 12; i < 20; i += 2) sum += (ip[i] << 8) | ip[i + 1];  // the addresses
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += (segment[i] << 8) | segment[i + 1];
    if (length % 2) sum += segment[length - 1] << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    uint16_t checksum = static_cast<uint16_t>(~sum);
    if (checksum == 0 && protocol == IPPROTO_UDP) checksum = 0xFFFF;  // 0 would mean "none"
    segment[field] = static_cast<uint8_t>(checksum >> 8);
    segment[field + 1] = static_cast<uint8_t>(checksum);
}

using Mac = std::array<uint8_t, 6>;

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    std::vector<Port> ports;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--help" || arg == "-h") {
            std::puts("usage: zelko-lab-bridge --seconds N --port IF[:DELAY,JITTER,LOSS,DUPLICATE,REORDER] ...");
            return 0;
        }
        if (a + 1 >= argc) Fail("missing value after " + arg);
        if (arg == "--seconds") {
            char* end = nullptr;
            seconds = std::strtod(argv[++a], &end);
            if (*end != '\0') seconds = 0;
        } else if (arg == "--port") {
            ports.push_back(Open(argv[++a]));
        } else {
            Fail("unknown argument " + arg);
        }
    }
    if (!(seconds > 0) || seconds > 24 * 3600) Fail("--seconds wants a number of seconds up to a day");
    if (ports.size() < 2) Fail("two ports at least");
    for (int sig : {SIGTERM, SIGINT}) std::signal(sig, [](int) { gStop = 1; });

    std::mt19937 random(static_cast<uint32_t>(getpid()));
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::priority_queue<Frame, std::vector<Frame>, std::greater<>> queue;
    std::map<Mac, int> where;  // learned: which port each address is behind
    uint64_t order = 0;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));

    // A frame from port `from` to port `to` (or flooded): the impaired side
    // of the two decides its fate and its delay.
    auto schedule = [&](int from, int to, const std::vector<uint8_t>& bytes) {
        static const Impairment kNone;
        const Impairment& i = ports[from].impaired            ? ports[from].impair
                              : to >= 0 && ports[to].impaired ? ports[to].impair
                                                              : kNone;
        Port& counted = ports[from];
        if (chance(random) < i.loss) {
            ++counted.lost;
            return;
        }
        auto delay = [&] {
            return std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(i.delayMs + chance(random) * i.jitterMs));
        };
        Clock::time_point due = Clock::now() + delay();
        if (chance(random) < i.reorder) {
            // Long enough for the next frames to overtake it on any link.
            due += std::max<Clock::duration>(delay(), std::chrono::milliseconds(30));
            ++counted.reordered;
        }
        const int copies = chance(random) < i.duplicate ? 2 : 1;
        if (copies == 2) ++counted.duplicated;
        for (int c = 0; c < copies; ++c)
            queue.push({due + std::chrono::microseconds(100 * c), order++, to, from, bytes});
    };

    std::vector<uint8_t> buffer(65536);
    std::vector<pollfd> fds;
    for (const Port& p : ports) fds.push_back({p.fd, POLLIN, 0});
    while (!gStop && Clock::now() < end) {
        auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(50));
        if (!queue.empty())
            wait =
                std::clamp<std::chrono::nanoseconds>(queue.top().due - Clock::now(), std::chrono::nanoseconds(0), wait);
        const timespec timeout{0, static_cast<long>(wait.count())};
        ppoll(fds.data(), fds.size(), &timeout, nullptr);
        for (std::size_t from = 0; from < ports.size(); ++from) {
            for (;;) {
                sockaddr_ll src{};
                alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(tpacket_auxdata))> control{};
                iovec io{buffer.data(), buffer.size()};
                msghdr message{};
                message.msg_name = &src;
                message.msg_namelen = sizeof src;
                message.msg_iov = &io;
                message.msg_iovlen = 1;
                message.msg_control = control.data();
                message.msg_controllen = control.size();
                const ssize_t n = recvmsg(ports[from].fd, &message, 0);
                if (n < 0) break;
                // Our own frames, going out of this port, are seen here too.
                if (src.sll_pkttype == PACKET_OUTGOING || n < 14) continue;
                ++ports[from].in;
                std::vector<uint8_t> frame(buffer.begin(), buffer.begin() + n);
                for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level != SOL_PACKET || c->cmsg_type != PACKET_AUXDATA) continue;
                    tpacket_auxdata aux;
                    std::memcpy(&aux, CMSG_DATA(c), sizeof aux);
                    if (aux.tp_status & TP_STATUS_CSUMNOTREADY) FillChecksum(frame);
                }
                Mac dst, source;
                std::copy_n(frame.begin(), 6, dst.begin());
                std::copy_n(frame.begin() + 6, 6, source.begin());
                where[source] = static_cast<int>(from);
                const auto known = where.find(dst);
                const int to = known != where.end() && known->second != static_cast<int>(from) ? known->second : -1;
                schedule(static_cast<int>(from), to, frame);
            }
        }
        while (!queue.empty() && queue.top().due <= Clock::now()) {
            const Frame& f = queue.top();
            for (std::size_t p = 0; p < ports.size(); ++p) {
                if (static_cast<int>(p) == f.from || (f.to >= 0 && static_cast<int>(p) != f.to)) continue;
                sockaddr_ll to{};
                to.sll_family = AF_PACKET;
                to.sll_ifindex = ports[p].index;
                to.sll_halen = 6;
                std::copy_n(f.bytes.begin(), 6, to.sll_addr);
                if (sendto(ports[p].fd, f.bytes.data(), f.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to) > 0)
                    ++ports[p].out;
            }
            queue.pop();
        }
    }
    for (const Port& p : ports)
        std::printf("port %s in %llu out %llu lost %llu duplicated %llu held-back %llu\n", p.name.c_str(),
                    static_cast<unsigned long long>(p.in), static_cast<unsigned long long>(p.out),
                    static_cast<unsigned long long>(p.lost), static_cast<unsigned long long>(p.duplicated),
                    static_cast<unsigned long long>(p.reordered));
    for (const Port& p : ports) close(p.fd);
    return 0;
}
