#include "platform/sdl/netplay.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "net/session/session_link.h"
#include "net/wire/join_code.h"
#include "platform/retrace_grid.h"
#include "platform/sdl/clock.h"
#include "platform/time_of_day.h"
#include "record/recording.h"

namespace platform::sdl::netplay {

namespace {

// Who is in the session is looked at this often, for the title and the terminal.
constexpr uint64_t kStatusIntervalMs = 1000;

struct Session {
    std::optional<net::HostSession> host;
    std::optional<net::JoinSession> join;
    std::unique_ptr<net::Link> link;
    std::unique_ptr<net::Lockstep> lockstep;
    uint32_t firstOwnTick = 0;
    int inputDelay = 0;
    uint64_t startOfDayMicros = 0;
    uint64_t now = 0;
    uint64_t lastStatusMs = 0;
    std::string members;  // who was in the session at the last look
    std::string waiting;  // the wait the title and the terminal last showed
    std::string title;
};
Session* gSession = nullptr;
volatile std::sig_atomic_t gInterrupted = 0;

// The address others reach this machine at: its first IPv4 address that is
// up and not the loopback; the loopback when there is none.
std::string ReachableAddress() {
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN];
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            found = text;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

std::string MachineName(uint8_t peer) { return peer == 0 ? "host" : "machine " + std::to_string(peer + 1); }

std::vector<net::PeerInfo> Peers() { return gSession->host ? gSession->host->Peers() : gSession->join->Peers(); }

uint8_t Me() { return gSession->host ? 0 : gSession->join->Welcomed().yourPeer; }

int Watchers() { return gSession->host ? gSession->host->Watchers() : gSession->join->Watchers(); }

// Who is in the session, with each one's round trip to the host, and how
// many watch.
std::string Members() {
    std::string text;
    for (const net::PeerInfo& p : Peers()) {
        if (!text.empty()) text += ", ";
        text += MachineName(p.peer);
        // The host's list gives each machine's round trip to the host.
        const uint16_t rtt = p.peer == 0 ? 0 : p.link.rttMs;
        if (p.peer == Me())
            text += rtt ? " (you, " + std::to_string(rtt) + " ms)" : " (you)";
        else if (rtt)
            text += " (" + std::to_string(rtt) + " ms)";
    }
    if (const int watchers = Watchers(); watchers > 0) text += ", " + std::to_string(watchers) + " watching";
    return net::IsWatcher(Me()) ? "watching: " + text : text;
}

// The terminal hears at once what the session tells the player (a machine
// left, a long wait and its reason, its end); the title shows a wait while it
// lasts, and otherwise who is in the session, looked at once a second.
void Refresh() {
    if (gSession->lockstep) {
        for (const std::string& line : gSession->lockstep->TakeNotices())
            std::fprintf(stderr, "zelko: %s\n", line.c_str());
        const std::string waiting = gSession->lockstep->Waiting();
        if (waiting != gSession->waiting) {
            gSession->waiting = waiting;
            if (!waiting.empty()) std::fprintf(stderr, "zelko: %s\n", waiting.c_str());
            gSession->lastStatusMs = 0;
        }
    }
    const uint64_t now = net::NowMs();
    if (now - gSession->lastStatusMs < kStatusIntervalMs) return;
    gSession->lastStatusMs = now;
    const std::string members = Members();
    gSession->title = "ZELKO - " + (gSession->waiting.empty() ? members : gSession->waiting);
    std::string who;
    for (const net::PeerInfo& p : Peers()) who += MachineName(p.peer) + ",";
    who += std::to_string(Watchers());
    if (who != gSession->members) {
        gSession->members = who;
        std::fprintf(stderr, "zelko: in the session: %s\n", members.c_str());
    }
}

std::string Host(const Options& options, std::function<bool()> joinable) {
    const std::optional<net::JoinCode> code = net::JoinCode::Random();
    if (!code) return "no random source for a join code";
    const uint32_t start = HundredthsSinceMidnight(LocalTimeOfDay());
    std::string error;
    std::optional<net::HostSession> session =
        net::HostSession::Open({"", *options.hostPort, *code, std::string(record::kGameVersion), start}, error);
    if (!session) return error;
    gSession->host.emplace(std::move(*session));
    gSession->link = std::make_unique<net::HostLink>(*gSession->host, std::move(joinable));
    gSession->startOfDayMicros = start * kMicrosPerHundredth;
    gSession->inputDelay = gSession->link->WantedDelay();
    std::printf("Hosting a network game on port %u, join code %s.\nOn the other machines: zelko --join %s:%u %s\n",
                *options.hostPort, code->ToString().c_str(), ReachableAddress().c_str(), *options.hostPort,
                code->ToString().c_str());
    std::fflush(stdout);
    return {};
}

std::string Join(const JoinTarget& target, bool watch) {
    const std::optional<net::JoinCode> code = net::JoinCode::Parse(target.code);
    if (!code) return "'" + target.code + "' is not a join code";
    std::string error;
    std::optional<net::JoinSession> session = net::JoinSession::Start(
        {target.host, target.port, *code, std::string(record::kGameVersion), net::kOutageLimitMs, watch}, error);
    if (!session) return error;
    // The session gives up by itself when the host does not answer in time.
    while (session->GetState() == net::JoinSession::State::Joining) session->Poll(10);
    const std::string where = target.host + ":" + std::to_string(target.port);
    if (session->GetState() == net::JoinSession::State::Refused)
        return where + " refused to let this machine " + (watch ? "watch: " : "join: ") +
               std::string(net::Describe(session->Refusal()));
    if (session->GetState() != net::JoinSession::State::Joined) return where + ": " + session->Failure();
    gSession->join.emplace(std::move(*session));
    const net::Welcome& welcome = gSession->join->Welcomed();
    gSession->link = std::make_unique<net::JoinLink>(*gSession->join);
    gSession->firstOwnTick = welcome.startTick;
    // Its link is measured by now: the delay fits it from the first key.
    gSession->inputDelay = gSession->link->WantedDelay();
    gSession->startOfDayMicros = welcome.seed * kMicrosPerHundredth % kMicrosPerDay;
    if (watch)
        std::printf("Watching the network game at %s.\n", where.c_str());
    else
        std::printf("Joined the network game at %s as %s.\n", where.c_str(), MachineName(welcome.yourPeer).c_str());
    std::fflush(stdout);
    return {};
}

}  // namespace

std::string Start(const Options& options, std::function<bool()> joinable) {
    if (!options.hostPort && !options.join && !options.watch) return {};
    gSession = new Session;  // lives until the program ends
    std::string error = options.hostPort ? Host(options, std::move(joinable))
                        : options.join   ? Join(*options.join, false)
                                         : Join(*options.watch, true);
    if (!error.empty()) {
        delete gSession;
        gSession = nullptr;
    }
    return error;
}

bool Active() { return gSession != nullptr; }

void Begin(Sleeper sleep) {
    if (!gSession || gSession->lockstep) return;
    // Every wait of the session shows what it waits for as it goes on.
    gSession->lockstep =
        std::make_unique<net::Lockstep>(*gSession->link, gSession->firstOwnTick, gSession->inputDelay,
                                        [sleep = std::move(sleep)](net::Lockstep::RealClock::time_point until) {
                                            sleep(until);
                                            Refresh();
                                        });
    CatchInterrupts();
}

uint64_t Now() { return gSession->now; }

bool AdvanceTo(uint64_t micros) {
    gSession->now = std::max(gSession->now, micros);
    const bool on = gSession->lockstep->AdvanceTo(gSession->now);
    Refresh();
    return on;
}

uint64_t NextRetrace() { return retrace_grid::NextPointMicros(gSession->now); }

bool NextTick() {
    gSession->lockstep->MayChangeDelay();
    const bool on = gSession->lockstep->NextTick();
    gSession->now = std::max(gSession->now, gSession->lockstep->Micros());
    Refresh();
    return on;
}

TimeOfDay TimeOfDayNow() { return TimeOfDayAtMicros(gSession->startOfDayMicros + gSession->now); }

std::string Ended() { return gSession && gSession->lockstep ? gSession->lockstep->Ended() : std::string(); }

bool HostLeft() { return gSession && gSession->lockstep && gSession->lockstep->HostLeft(); }

bool OutOfStep() { return gSession && gSession->lockstep && gSession->lockstep->OutOfStep(); }

std::string ThisMachine() { return gSession ? MachineName(Me()) : std::string(); }

std::string Title() { return gSession ? gSession->title : std::string(); }

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = [](int) { gInterrupted = 1; };
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the parent told us to ignore stays ignored. Any other
        // handler (the terminal's, which puts it back as it was and ends the
        // program) gives way: the game then ends from its next wait, the
        // terminal put back as it leaves.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
    }
}

bool Interrupted() { return gInterrupted != 0; }

int ExitCode(int gameCode) { return !Ended().empty() && (!HostLeft() || OutOfStep()) ? kExitNetwork : gameCode; }

void End() {
    if (!gSession) return;
    if (gSession->host) gSession->host->Close(OutOfStep() ? net::LeaveReason::Desync : net::LeaveReason::HostEnded);
    if (gSession->join) gSession->join->Close(OutOfStep() ? net::LeaveReason::Desync : net::LeaveReason::Quit);
}

}  // namespace platform::sdl::netplay
