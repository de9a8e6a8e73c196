// zelko-netpeer: one machine of a network session, on the headless host, for
// the multi-process tests. It hosts or joins on 127.0.0.1, plays the real
// game in lockstep with the others (paced to real time, or faster), types
// its scripted keys, and prints where the game ended:
//
//   zelko-netpeer --host PORT CODE [--wait-for N] [options]
//   zelko-netpeer --join PORT CODE [options]
//   zelko-netpeer --watch PORT CODE [options]
//   options: --address A     (host there, or join the host there, instead of
//                             127.0.0.1: the network laboratory's
//                             namespaces)
//            --key MS:KEY ... (typed here at the game's virtual time)
//            --speed X        (play X times faster than real time)
//            --record FILE    (keep the session as a recording)
//            --time HH:MM:SS  (host: the time of day the game starts at)
//            --limit SECONDS  (killed by SIGALRM after that long)
//            --autoplay FROM[:TO]  (steer the bats from virtual ms FROM on,
//                             up to TO)
//            --impair DELAY,JITTER,LOSS,DUPLICATE,REORDER[,MTU]
//                             (join: through a bad link of ours; one-way
//                             milliseconds, then shares of datagrams, then
//                             the largest IP packet the path carries)
//            --outage AT:MS[:up|down]  (join, with --impair: from the
//                             game's virtual ms AT on, the link carries
//                             nothing for MS real milliseconds, either way
//                             or only up to the host or down from it)
//            --outage-limit MS (how long a silent machine is waited for;
//                             10000 unless given)
//            --rejoin-window MS (host: how long a place waits for the
//                             machine that left it; 60000 unless given)
//            --stats FROM[:TO] (a second line of figures, over the game's
//                             virtual ms FROM to TO, for the network
//                             benchmark; see below)
//   zelko-netpeer --solo [options]
//                             (the same game, keys and pace to real time,
//                             but no session at all: what the game costs
//                             without network play)
//
// Printed on success: "exit CODE tick T frames F hash H stalls S". Exit code:
// the game's own (0 also when SIGTERM, SIGINT or SIGHUP ended it, at once,
// telling the others); 3 when the session could not start, went out of step
// or lost its link. What the session tells the player (a machine left, a
// wait and its reason) goes to the error stream, one line each.
// With --stats, then: "stats seconds S cpu C delay D delay-end E stalls N
// stalled X longest L sent B received B datagrams-sent N datagrams-received
// N ip-sent B ip-received B", all over the window: its real seconds, this
// thread's CPU seconds in them (the relay of --impair runs on a thread of
// its own and is not counted), the input delay most of its ticks were
// played at and the last one, the stalls, the seconds they took and the
// longest, ENet's traffic (its own headers included, UDP's and IP's not),
// and the bytes on the wire (with UDP's and IPv4's 28 bytes a datagram).
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "autopilot/autopilot.h"
#include "net/game_phase.h"
#include "net/session/session_link.h"
#include "net/wire/link_impairment.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/time_of_day.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "record/state_hash.h"
#include "shell/program.h"

namespace {

constexpr int kExitSession = 3;
// The same version as the game itself, so that the two can play together.
const std::string kVersion(record::kGameVersion);

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "zelko-netpeer: %s\n", why.c_str());
    std::exit(kExitSession);
}

std::pair<uint8_t, uint8_t> ParseKey(const std::string& name) {
    struct Named {
        const char* name;
        uint8_t ascii, scan;
    };
    static const Named kNames[] = {{"esc", 27, 1},  {"enter", 13, 28}, {"space", 32, 57}, {"up", 0, 72},
                                   {"down", 0, 80}, {"left", 0, 75},   {"right", 0, 77}};
    for (const Named& n : kNames)
        if (name == n.name) return {n.ascii, n.scan};
    if (name.size() == 1) return {static_cast<uint8_t>(name[0]), 0};
    Fail("unknown key '" + name + "'");
}

struct Options {
    bool host = false;
    bool watch = false;
    std::string address = "127.0.0.1";
    uint16_t port = 0;
    std::string code;
    int waitFor = 0;
    double speed = 1;
    std::string record;
    platform::TimeOfDay time{12, 0, 0, 0};
    std::vector<std::pair<double, std::pair<uint8_t, uint8_t>>> keys;
    std::optional<double> autoplayFrom;
    std::optional<double> autoplayTo;
    std::optional<net::Impairment> impair;
    struct Outage {
        double atMs = 0;
        uint32_t ms = 0;
        net::Way way = net::Way::Both;
    };
    std::optional<Outage> outage;
    uint32_t outageLimitMs = net::kOutageLimitMs;
    uint32_t rejoinWindowMs = net::kRejoinWindowMs;
    unsigned limit = 0;
    bool stats = false;
    uint64_t statsFrom = 0, statsTo = UINT64_MAX;  // virtual microseconds
    bool solo = false;
};

Options Parse(int argc, char** argv) {
    Options o;
    auto value = [&](int& a) -> std::string {
        if (a + 1 >= argc) Fail(std::string("missing value after ") + argv[a]);
        return argv[++a];
    };
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        try {
            if (arg == "--host" || arg == "--join" || arg == "--watch") {
                o.host = arg == "--host";
                o.watch = arg == "--watch";
                o.port = static_cast<uint16_t>(std::stoi(value(a)));
                o.code = value(a);
            } else if (arg == "--address") {
                o.address = value(a);
            } else if (arg == "--wait-for") {
                o.waitFor = std::stoi(value(a));
            } else if (arg == "--limit") {
                o.limit = static_cast<unsigned>(std::stoul(value(a)));
            } else if (arg == "--speed") {
                o.speed = std::stod(value(a));
            } else if (arg == "--record") {
                o.record = value(a);
            } else if (arg == "--time") {
                unsigned h = 0, m = 0, s = 0;
                if (std::sscanf(value(a).c_str(), "%u:%u:%u", &h, &m, &s) != 3 || h > 23 || m > 59 || s > 59)
                    Fail("bad time");
                o.time = {static_cast<uint16_t>(h), static_cast<uint16_t>(m), static_cast<uint16_t>(s), 0};
            } else if (arg == "--key") {
                const std::string v = value(a);
                const auto colon = v.find(':');
                if (colon == std::string::npos) Fail("bad key '" + v + "'");
                o.keys.push_back({std::stod(v.substr(0, colon)), ParseKey(v.substr(colon + 1))});
            } else if (arg == "--impair") {
                net::Impairment i;
                const int fields = std::sscanf(value(a).c_str(), "%u,%u,%lf,%lf,%lf,%u", &i.delayMs, &i.jitterMs,
                                               &i.loss, &i.duplicate, &i.reorder, &i.mtu);
                if (fields != 5 && fields != 6) Fail("bad --impair");
                i.seed = static_cast<uint32_t>(::getpid());
                o.impair = i;
            } else if (arg == "--outage") {
                Options::Outage cut;
                char way[8] = "";
                if (std::sscanf(value(a).c_str(), "%lf:%u:%7s", &cut.atMs, &cut.ms, way) < 2) Fail("bad --outage");
                const std::string w = way;
                if (w == "up")
                    cut.way = net::Way::ToHost;
                else if (w == "down")
                    cut.way = net::Way::FromHost;
                else if (!w.empty())
                    Fail("bad --outage way '" + w + "'");
                o.outage = cut;
            } else if (arg == "--outage-limit") {
                o.outageLimitMs = static_cast<uint32_t>(std::stoul(value(a)));
            } else if (arg == "--rejoin-window") {
                o.rejoinWindowMs = static_cast<uint32_t>(std::stoul(value(a)));
            } else if (arg == "--stats") {
                const std::string v = value(a);
                const auto colon = v.find(':');
                o.stats = true;
                o.statsFrom = static_cast<uint64_t>(std::stod(v.substr(0, colon)) * 1000);
                if (colon != std::string::npos)
                    o.statsTo = static_cast<uint64_t>(std::stod(v.substr(colon + 1)) * 1000);
            } else if (arg == "--solo") {
                o.solo = true;
            } else if (arg == "--autoplay") {
                const std::string v = value(a);
                const auto colon = v.find(':');
                o.autoplayFrom = std::stod(v.substr(0, colon));
                if (colon != std::string::npos) o.autoplayTo = std::stod(v.substr(colon + 1));
            } else {
                Fail("unknown argument " + arg);
            }
        } catch (const std::logic_error&) {
            Fail("bad number after " + arg);
        }
    }
    if (o.code.empty() != o.solo) Fail("one of --host, --join or --solo is needed");
    if (!(o.speed > 0)) Fail("--speed must be above 0");
    if (o.outage && !o.impair) Fail("--outage needs --impair");
    if (o.impair && o.address != "127.0.0.1") Fail("--impair relays on 127.0.0.1 only");
    return o;
}

// CPU seconds of this thread: the game and its network, not the relay.
double ThreadCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The figures of --stats, over the window of the game's virtual time it
// names (or up to the game's end, if that comes first).
class Meter {
public:
    using Totals = std::function<net::Traffic()>;
    Meter(const Options& o, Totals totals) : from_(o.statsFrom), to_(o.statsTo), totals_(std::move(totals)) {}

    // After each move of the game's clock.
    void At(uint64_t micros, uint32_t tick, int delay, uint64_t stalls, double stalledSeconds) {
        if (!first_ && micros >= from_) {
            first_ = Read(stalls, stalledSeconds);
            counted_ = tick;
        }
        if (first_ && !last_) {
            ticksAt_[delay] += tick - counted_;
            delay_ = delay;
            // Each move's waiting: the longest stall, near enough.
            longest_ = std::max(longest_, stalledSeconds - stalledBefore_);
            if (micros >= to_) last_ = Read(stalls, stalledSeconds);
        }
        counted_ = tick;
        stalledBefore_ = stalledSeconds;
    }

    // At the game's end.
    void Print(uint64_t stalls, double stalledSeconds) {
        if (!first_) first_ = Read(stalls, stalledSeconds);
        if (!last_) last_ = Read(stalls, stalledSeconds);
        int delay = delay_;
        uint64_t most = 0;
        for (const auto& [d, ticks] : ticksAt_)
            if (ticks > most) most = ticks, delay = d;
        const Reading& a = *first_;
        const Reading& b = *last_;
        const uint64_t sent = b.traffic.bytesSent - a.traffic.bytesSent;
        const uint64_t received = b.traffic.bytesReceived - a.traffic.bytesReceived;
        const uint64_t datagramsSent = b.traffic.datagramsSent - a.traffic.datagramsSent;
        const uint64_t datagramsReceived = b.traffic.datagramsReceived - a.traffic.datagramsReceived;
        std::printf("stats seconds %.3f cpu %.4f delay %d delay-end %d stalls %" PRIu64
                    " stalled %.3f longest %.3f sent %" PRIu64 " received %" PRIu64 " datagrams-sent %" PRIu64
                    " datagrams-received %" PRIu64 " ip-sent %" PRIu64 " ip-received %" PRIu64 "\n",
                    std::chrono::duration<double>(b.real - a.real).count(), b.cpu - a.cpu, delay, delay_,
                    b.stalls - a.stalls, b.stalledSeconds - a.stalledSeconds, longest_, sent, received, datagramsSent,
                    datagramsReceived, net::IpBytes(sent, datagramsSent), net::IpBytes(received, datagramsReceived));
    }

private:
    struct Reading {
        std::chrono::steady_clock::time_point real;
        double cpu;
        uint64_t stalls;
        double stalledSeconds;
        net::Traffic traffic;
    };
    Reading Read(uint64_t stalls, double stalledSeconds) const {
        return {std::chrono::steady_clock::now(), ThreadCpuSeconds(), stalls, stalledSeconds,
                totals_ ? totals_() : net::Traffic{}};
    }

    uint64_t from_, to_;
    Totals totals_;
    std::optional<Reading> first_, last_;
    uint32_t counted_ = 0;
    int delay_ = 0;
    std::map<int, uint64_t> ticksAt_;
    double stalledBefore_ = 0, longest_ = 0;
};

void SteerFromAutoplay(const Options& o, headless::Observer& observer) {
    if (!o.autoplayFrom) return;
    const auto from = static_cast<uint64_t>(*o.autoplayFrom * 1000);
    const uint64_t to = o.autoplayTo ? static_cast<uint64_t>(*o.autoplayTo * 1000) : UINT64_MAX;
    observer.onPresent = [from, to](uint64_t frame) {
        if (headless::NowMicros() >= from && headless::NowMicros() <= to) autopilot::Step(frame);
    };
}

void PrintEnd(int code, uint32_t tick, uint64_t stalls) {
    std::printf("exit %d tick %u frames %" PRIu64 " hash %016" PRIX64 " stalls %" PRIu64 "\n", code, tick,
                headless::FramesPresented(), record::StateHash(), stalls);
}

net::Lockstep* gLockstep = nullptr;

// SIGTERM, SIGINT and SIGHUP end the game at once, the way closing its
// window does, so that the others are told. They stay blocked and every
// wait here watches for them.
sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    return set;
}
int gEndSignal = 0;

// Sleeps until `until` at the latest; one of the signals ends the sleep.
void SleepUntil(std::chrono::steady_clock::time_point until) {
    const sigset_t set = EndSignals();
    for (auto now = std::chrono::steady_clock::now(); now < until && !gEndSignal;
         now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
        const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
        const int sig = sigtimedwait(&set, nullptr, &timeout);
        if (sig > 0) gEndSignal = sig;
    }
}

// Before the game: a signal ends the program as it would have unblocked.
void EndIfSignalled() {
    const sigset_t set = EndSignals();
    const timespec now{0, 0};
    const int sig = sigtimedwait(&set, nullptr, &now);
    if (sig <= 0) return;
    std::fprintf(stderr, "zelko-netpeer: %s before the game began\n", strsignal(sig));
    std::exit(128 + sig);
}

bool gEnding = false;
// The session failed under the game (a lost link, machines out of step):
// the game ended as a closed window ends it, the program with kExitSession.
bool gSessionFailed = false;
bool gOutOfStep = false;

// The game ends here as a closed window ends it: the farewell, exit code 0.
// A recording ends there too, and replays to that point.
[[noreturn]] void EndGame() {
    gEnding = true;
    record::WindowClosed();
    if (auto quit = platform::TheMachine().quitHandler) quit();
    platform::SetTextMode();
    platform::Exit(0);
}

// What the session tells the player, each line once; a wait is told again
// when what is known of it changes.
void Tell(net::Lockstep& lockstep) {
    static std::string waiting;
    for (const std::string& line : lockstep.TakeNotices()) std::fprintf(stderr, "zelko-netpeer: %s\n", line.c_str());
    const std::string now = lockstep.Waiting();
    if (now != waiting && !now.empty()) std::fprintf(stderr, "zelko-netpeer: %s\n", now.c_str());
    waiting = now;
}

// The session is over under the game's feet: the host left (the game ends
// the way a closed window ends it), the link to it was lost, or the
// machines disagree.
[[noreturn]] void SessionOver() {
    Tell(*gLockstep);
    std::fprintf(stderr, "zelko-netpeer: %s\n", gLockstep->Ended().c_str());
    if (!gLockstep->HostLeft()) {
        gSessionFailed = true;
        gOutOfStep = gLockstep->OutOfStep();
    }
    EndGame();
}

int Play(net::Link& link, const Options& o, platform::TimeOfDay start, uint32_t firstOwnTick, int delay,
         Meter::Totals totals, net::ImpairedLink* relay) {
    headless::Reset(start);
    if (!o.record.empty() && !record::StartRecording(o.record)) return kExitSession;
    for (const auto& [ms, key] : o.keys) headless::KeyAtMs(ms, key.first, key.second);
    std::unique_ptr<net::Lockstep> owner;
    owner = std::make_unique<net::Lockstep>(link, firstOwnTick, delay, [&owner](auto until) {
        SleepUntil(until);
        Tell(*owner);
        if (gEndSignal) {
            std::fprintf(stderr, "zelko-netpeer: ended by %s\n", strsignal(gEndSignal));
            EndGame();
        }
    });
    net::Lockstep& lockstep = *owner;
    lockstep.SetSpeed(o.speed);
    gLockstep = &lockstep;
    Meter meter(o, std::move(totals));
    headless::Observer observer;
    const bool trace = std::getenv("ZELKO_NETPEER_TRACE") != nullptr;
    std::optional<Options::Outage> outage = o.outage;
    observer.onTime = [&, trace, shown = uint32_t{0}](uint64_t now) mutable {
        // Once the game ends here, its farewell plays without the others.
        if (gEnding) return;
        if (outage && relay && now >= outage->atMs * 1000) {
            relay->CutFor(outage->ms, outage->way);
            outage.reset();
        }
        if (!lockstep.AdvanceTo(now)) SessionOver();
        Tell(lockstep);
        meter.At(now, lockstep.Tick(), lockstep.InputDelay(), lockstep.Stalls(), lockstep.StalledSeconds());
        if (trace && lockstep.Tick() >= shown + 700) {
            shown = lockstep.Tick();
            std::fprintf(stderr, "tick %u delay %d stalls %" PRIu64 " (%.1f s)\n", shown, lockstep.InputDelay(),
                         lockstep.Stalls(), lockstep.StalledSeconds());
        }
    };
    SteerFromAutoplay(o, observer);
    headless::SetObserver(observer);
    headless::SetKeyWait([&] {
        if (gEnding) return headless::AdvanceClockTo(headless::NowMicros() + 1000);
        lockstep.MayChangeDelay();
        if (!lockstep.NextTick()) SessionOver();
        Tell(lockstep);
        headless::AdvanceClockTo(lockstep.Micros());
    });
    int code = headless::RunProgram(ZelkoMain);
    if (gSessionFailed) code = kExitSession;
    PrintEnd(code, lockstep.Tick(), lockstep.Stalls());
    if (o.stats) meter.Print(lockstep.Stalls(), lockstep.StalledSeconds());
    gLockstep = nullptr;
    return code;
}

// The game alone: the same keys, sleeping to the start of every tick in real
// time as lockstep does, but with no network to look at meanwhile.
int PlaySolo(const Options& o) {
    headless::Reset(o.time);
    for (const auto& [ms, key] : o.keys) headless::KeyAtMs(ms, key.first, key.second);
    Meter meter(o, nullptr);
    const auto origin = std::chrono::steady_clock::now();
    uint32_t next = 0;
    auto enterTo = [&](uint64_t micros) {
        for (; net::TickStartMicros(next) <= micros; ++next) {
            const std::chrono::duration<double, std::micro> real(static_cast<double>(net::TickStartMicros(next)) /
                                                                 o.speed);
            std::this_thread::sleep_until(origin +
                                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(real));
        }
        meter.At(micros, next, 0, 0, 0);
    };
    headless::Observer observer;
    observer.onTime = enterTo;
    SteerFromAutoplay(o, observer);
    headless::SetObserver(observer);
    headless::SetKeyWait([&] {
        const uint64_t micros = net::TickStartMicros(next);
        enterTo(micros);
        headless::AdvanceClockTo(micros);
    });
    const int code = headless::RunProgram(ZelkoMain);
    PrintEnd(code, next, 0);
    if (o.stats) meter.Print(0, 0);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    // Blocked before any thread starts, so that only the waits here take them.
    const sigset_t ends = EndSignals();
    pthread_sigmask(SIG_BLOCK, &ends, nullptr);
    // A test that goes wrong never leaves a machine behind.
    if (o.limit) ::alarm(o.limit);
    if (o.solo) return PlaySolo(o);
    const std::optional<net::JoinCode> code = net::JoinCode::Parse(o.code);
    if (!code) Fail("bad join code '" + o.code + "'");
    std::string error;
    if (o.host) {
        std::optional<net::HostSession> session =
            net::HostSession::Open({o.address, o.port, *code, kVersion, platform::HundredthsSinceMidnight(o.time),
                                    o.outageLimitMs, o.rejoinWindowMs},
                                   error);
        if (!session) Fail(error);
        // The test's machines are all in before the game starts when asked.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (static_cast<int>(session->Peers().size()) < o.waitFor + 1) {
            if (std::chrono::steady_clock::now() > until) Fail("the other machines did not join");
            EndIfSignalled();
            session->Poll(10);
        }
        // A moment for the first round trips, which decide the input delay.
        for (const auto measured = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.waitFor ? 600 : 0);
             std::chrono::steady_clock::now() < measured;) {
            EndIfSignalled();
            session->Poll(10);
        }
        net::HostLink link(*session, net::GameInMenus);
        const int exit = Play(
            link, o, o.time, 0, link.WantedDelay(), [&] { return session->Totals(); }, nullptr);
        session->Close(gOutOfStep ? net::LeaveReason::Desync : net::LeaveReason::HostEnded);
        return exit;
    }
    std::optional<net::ImpairedLink> relay;
    if (o.impair) relay.emplace(o.port, *o.impair);
    const uint16_t port = relay ? relay->Port() : o.port;
    std::optional<net::JoinSession> session =
        net::JoinSession::Start({o.address, port, *code, kVersion, o.outageLimitMs, o.watch}, error);
    if (!session) Fail(error);
    while (session->GetState() == net::JoinSession::State::Joining) {
        EndIfSignalled();
        session->Poll(10);
    }
    if (session->GetState() == net::JoinSession::State::Refused)
        Fail("refused: " + std::string(net::Describe(session->Refusal())));
    if (session->GetState() != net::JoinSession::State::Joined) Fail(session->Failure());
    const net::Welcome welcome = session->Welcomed();
    if (o.watch)
        std::fprintf(stderr, "zelko-netpeer: watching\n");
    else
        std::fprintf(stderr, "zelko-netpeer: in as machine %d\n", welcome.yourPeer + 1);
    net::JoinLink link(*session);
    const int exit = Play(
        link, o, platform::TimeOfDayAtMicros(welcome.seed * platform::kMicrosPerHundredth), welcome.startTick,
        link.WantedDelay(), [&] { return session->Totals(); }, relay ? &*relay : nullptr);
    session->Close();
    return exit;
}
