/*
 * Passes UDP datagrams between a joiner and the host through a queue ordered by the time each one
 * is due. The constructor opens both sockets and starts the thread that runs Run, which receives,
 * lets its schedule lambda drop or delay each datagram, and sends what is due. The queue and the
 * random generator belong to that thread alone. Other threads reach it only through the atomic cut
 * times and stop flag, and through the counters under their mutex.
 */
#include "net/wire/link_impairment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <queue>
#include <random>
#include <stdexcept>
#include <vector>

#include "net/wire/enet_host.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int OpenLoopbackSocket() {
    // Run empties each socket until recvfrom fails, so the sockets must not block.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("impaired link: no socket");
    // Port 0 lets the kernel choose a free port.
    sockaddr_in a = Loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        throw std::runtime_error("impaired link: cannot bind 127.0.0.1");
    }
    return fd;
}

struct Pending {
    Clock::time_point due;
    uint64_t order;  // ties keep the sending order
    bool toHost;
    std::vector<uint8_t> bytes;
    // With std::greater this puts the earliest datagram on top of the queue, where the default
    // order would put the latest.
    bool operator>(const Pending& o) const { return due != o.due ? due > o.due : order > o.order; }
};

}  // namespace

ImpairedLink::ImpairedLink(uint16_t hostPort, const Impairment& impairment)
    : impairment_(impairment), hostPort_(hostPort) {
    front_ = OpenLoopbackSocket();
    back_ = OpenLoopbackSocket();
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(front_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because Run uses both sockets at once.
    thread_ = std::thread([this] { Run(); });
}

ImpairedLink::~ImpairedLink() {
    stop_ = true;
    // The thread must be gone before the sockets close, or it could use a closed descriptor.
    // Datagrams still queued are dropped.
    thread_.join();
    close(front_);
    close(back_);
}

void ImpairedLink::CutFor(uint32_t ms, Way way) {
    // UINT32_MAX means for good: the clock never reaches INT64_MAX. A new cut replaces the old
    // one, so 0 ms lifts it.
    const int64_t until = ms == UINT32_MAX ? INT64_MAX
                                           : std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch())
                                                 .count();
    if (way != Way::FromHost) cutToHost_ = until;
    if (way != Way::ToHost) cutFromHost_ = until;
}

LinkStats ImpairedLink::Stats() const {
    std::lock_guard lock(statsMutex_);
    return stats_;
}

void ImpairedLink::Run() {
    // The seed fixes the sequence of draws, but which datagram meets which draw depends on the
    // order of arrival.
    std::mt19937 random(impairment_.seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<uint32_t> jitter(0, impairment_.jitterMs);
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
    uint64_t order = 0;
    sockaddr_in joiner{};
    bool knowJoiner = false;
    const sockaddr_in host = Loopback(hostPort_);

    // The tests run in a fixed order and each one returns, so a dropped datagram counts under one
    // reason only.
    auto schedule = [&](bool toHost, std::vector<uint8_t> bytes) {
        std::lock_guard lock(statsMutex_);
        const int64_t now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        if (now < (toHost ? cutToHost_ : cutFromHost_)) {
            ++stats_.cut;
            return;
        }
        if (impairment_.mtu > 0 && bytes.size() + kUdpIpHeaderBytes > impairment_.mtu) {
            ++stats_.tooLarge;
            return;
        }
        if (chance(random) < impairment_.loss) {
            ++stats_.lost;
            return;
        }
        auto delay = [&] { return std::chrono::milliseconds(impairment_.delayMs + jitter(random)); };
        Clock::time_point due = Clock::now() + delay();
        if (chance(random) < impairment_.reorder) {
            // The second delay comes on top of the first: with 50 ms delay and 10 ms jitter the
            // datagram leaves after 100 to 120 ms, and later ones can pass it.
            due += delay();
            ++stats_.reordered;
        }
        int copies = chance(random) < impairment_.duplicate ? 2 : 1;
        if (copies == 2) ++stats_.duplicated;
        // A second copy is due 1 ms after the first, and each copy sent counts as forwarded.
        for (int i = 0; i < copies; ++i) queue.push({due + std::chrono::milliseconds(i), order++, toHost, bytes});
    };

    std::vector<uint8_t> buffer(65536);
    while (!stop_) {
        // Wake for the next due datagram, and at least every 5 ms to see stop_.
        // To the nanosecond: a wait cut to whole milliseconds would spin
        // through the last one before each datagram is due.
        auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(5));
        // An overdue datagram gives a negative wait, which is raised to zero so that ppoll returns
        // at once.
        if (!queue.empty()) wait = std::clamp<std::chrono::nanoseconds>(queue.top().due - Clock::now(), {}, wait);
        const timespec timeout{0, static_cast<long>(wait.count())};
        pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
        ppoll(fds, 2, &timeout, nullptr);

        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(front_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) break;
            // Only a machine on this one may use the relay.
            if (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
            // The latest sender is the joiner, so replies follow it when its port changes.
            joiner = from;
            knowJoiner = true;
            schedule(true, {buffer.begin(), buffer.begin() + n});
        }
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(back_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) break;
            if (from.sin_addr.s_addr != host.sin_addr.s_addr || from.sin_port != host.sin_port) continue;
            schedule(false, {buffer.begin(), buffer.begin() + n});
        }

        while (!queue.empty() && queue.top().due <= Clock::now()) {
            const Pending& p = queue.top();
            if (p.toHost) {
                // The host sees the back socket as its peer and answers there; the joiner gets its
                // replies from the port it sent to.
                sendto(back_, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&host), sizeof host);
            } else if (knowJoiner) {
                sendto(front_, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&joiner),
                       sizeof joiner);
            }
            {
                std::lock_guard lock(statsMutex_);
                ++stats_.forwarded;
            }
            // Popped only now, because p refers to the top element.
            queue.pop();
        }
    }
}

}  // namespace net
