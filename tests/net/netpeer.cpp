// zelko-netpeer: one machine of a network session, on the headless host, for
// the multi-process tests. It hosts or joins on 127.0.0.1, plays the real
// game in lockstep with the others (paced to real time, or faster), types
// its scripted keys, and prints where the game ended:
//
//   zelko-netpeer --host PORT CODE [--wait-for N] [options]
//   zelko-netpeer --join PORT CODE [options]
//   options: --key MS:KEY ... (typed here at the game's virtual time)
//            --speed X        (play X times faster than real time)
//            --record FILE    (keep the session as a recording)
//            --time HH:MM:SS  (host: the time of day the game starts at)
//            --limit SECONDS  (killed by SIGALRM after that long)
//            --autoplay FROM[:TO]  (steer the bats from virtual ms FROM on,
//                             up to TO)
//            --impair DELAY,JITTER,LOSS,DUPLICATE,REORDER
//                             (join: through a bad link of ours; one-way
//                             milliseconds, then shares of datagrams)
//
// Printed on success: "exit CODE tick T frames F hash H stalls S". Exit code:
// the game's own; 3 when the session could not start or went out of step.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "autopilot/autopilot.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/net/game_phase.h"
#include "platform/net/link_impairment.h"
#include "platform/net/session_link.h"
#include "platform/record/session.h"
#include "platform/record/state_hash.h"
#include "shell/program.h"

namespace {

constexpr int kExitSession = 3;
constexpr const char* kVersion = "1.00";

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "zelko-netpeer: %s\n", why.c_str());
    std::exit(kExitSession);
}

std::pair<uint8_t, uint8_t> ParseKey(const std::string& name) {
    struct Named {
        const char* name;
        uint8_t ascii, scan;
    };
    static const Named kNames[] = {{"esc", 27, 1}, {"enter", 13, 28}, {"space", 32, 57}, {"up", 0, 72},
                                   {"down", 0, 80}, {"left", 0, 75},  {"right", 0, 77}};
    for (const Named& n : kNames)
        if (name == n.name) return {n.ascii, n.scan};
    if (name.size() == 1) return {static_cast<uint8_t>(name[0]), 0};
    Fail("unknown key '" + name + "'");
}

struct Options {
    bool host = false;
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
    unsigned limit = 0;
};

Options Parse(int argc, char** argv) {
    Options o;
    auto value = [&](int& a) -> std::string {
        if (a + 1 >= argc) Fail(std::string("missing value after ") + argv[a]);
        return argv[++a];
    };
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--host" || arg == "--join") {
            o.host = arg == "--host";
            o.port = static_cast<uint16_t>(std::stoi(value(a)));
            o.code = value(a);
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
            if (std::sscanf(value(a).c_str(), "%u,%u,%lf,%lf,%lf", &i.delayMs, &i.jitterMs, &i.loss, &i.duplicate,
                            &i.reorder) != 5)
                Fail("bad --impair");
            i.seed = static_cast<uint32_t>(::getpid());
            o.impair = i;
        } else if (arg == "--autoplay") {
            const std::string v = value(a);
            const auto colon = v.find(':');
            o.autoplayFrom = std::stod(v.substr(0, colon));
            if (colon != std::string::npos) o.autoplayTo = std::stod(v.substr(colon + 1));
        } else {
            Fail("unknown argument " + arg);
        }
    }
    if (o.code.empty()) Fail("--host or --join is needed");
    return o;
}

uint32_t Hundredths(platform::TimeOfDay t) { return ((t.hour * 60u + t.minute) * 60u + t.second) * 100u + t.hundredths; }

platform::TimeOfDay TimeOf(uint32_t h) {
    return {static_cast<uint16_t>(h / 360000 % 24), static_cast<uint16_t>(h / 6000 % 60),
            static_cast<uint16_t>(h / 100 % 60), static_cast<uint16_t>(h % 100)};
}

net::Lockstep* gLockstep = nullptr;

// The session is over under the game's feet: the host left (the game ends
// the way a closed window ends it), or the machines disagree.
[[noreturn]] void SessionOver() {
    std::fprintf(stderr, "zelko-netpeer: %s\n", gLockstep->Ended().c_str());
    if (gLockstep->HostLeft()) {
        if (auto quit = platform::TheMachine().quitHandler) quit();
        platform::SetTextMode();
        platform::Exit(0);
    }
    platform::Exit(kExitSession);
}

int Play(net::Link& link, const Options& o, platform::TimeOfDay start, uint32_t firstOwnTick, int delay) {
    headless::Reset(start);
    if (!o.record.empty() && !record::StartRecording(o.record)) return kExitSession;
    for (const auto& [ms, key] : o.keys) headless::KeyAtMs(ms, key.first, key.second);
    net::Lockstep lockstep(link, firstOwnTick, delay, [](auto until) { std::this_thread::sleep_until(until); });
    lockstep.SetSpeed(o.speed);
    gLockstep = &lockstep;
    headless::Observer observer;
    const bool trace = std::getenv("ZELKO_NETPEER_TRACE") != nullptr;
    observer.onTime = [&, trace, shown = uint32_t{0}](uint64_t now) mutable {
        if (!lockstep.AdvanceTo(now)) SessionOver();
        if (trace && lockstep.Tick() >= shown + 700) {
            shown = lockstep.Tick();
            std::fprintf(stderr, "tick %u delay %d stalls %" PRIu64 " (%.1f s)\n", shown, lockstep.InputDelay(),
                         lockstep.Stalls(), lockstep.StalledSeconds());
        }
    };
    if (o.autoplayFrom) {
        const auto from = static_cast<uint64_t>(*o.autoplayFrom * 1000);
        const uint64_t to = o.autoplayTo ? static_cast<uint64_t>(*o.autoplayTo * 1000) : UINT64_MAX;
        observer.onPresent = [from, to](uint64_t frame) {
            if (headless::NowMicros() >= from && headless::NowMicros() <= to) autopilot::Step(frame);
        };
    }
    headless::SetObserver(observer);
    headless::SetKeyWait([&] {
        lockstep.MayChangeDelay();
        if (!lockstep.NextTick()) SessionOver();
        headless::AdvanceClockTo(lockstep.Micros());
    });
    const int code = headless::RunProgram(ZelkoMain);
    std::printf("exit %d tick %u frames %" PRIu64 " hash %016" PRIX64 " stalls %" PRIu64 "\n", code, lockstep.Tick(),
                headless::FramesPresented(), record::StateHash(), lockstep.Stalls());
    gLockstep = nullptr;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    // A test that goes wrong never leaves a machine behind.
    if (o.limit) ::alarm(o.limit);
    const std::optional<net::JoinCode> code = net::JoinCode::Parse(o.code);
    if (!code) Fail("bad join code '" + o.code + "'");
    std::string error;
    if (o.host) {
        std::optional<net::HostSession> session =
            net::HostSession::Open({"127.0.0.1", o.port, *code, kVersion, Hundredths(o.time)}, error);
        if (!session) Fail(error);
        // The test's machines are all in before the game starts when asked.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (static_cast<int>(session->Peers().size()) < o.waitFor + 1) {
            if (std::chrono::steady_clock::now() > until) Fail("the other machines did not join");
            session->Poll(10);
        }
        // A moment for the first round trips, which decide the input delay.
        for (const auto measured = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.waitFor ? 600 : 0);
             std::chrono::steady_clock::now() < measured;)
            session->Poll(10);
        net::HostLink link(*session, net::GameInMenus);
        const int exit = Play(link, o, o.time, 0, link.WantedDelay());
        session->Close();
        return exit;
    }
    std::optional<net::ImpairedLink> relay;
    if (o.impair) relay.emplace(o.port, *o.impair);
    const uint16_t port = relay ? relay->Port() : o.port;
    std::optional<net::JoinSession> session = net::JoinSession::Start({"127.0.0.1", port, *code, kVersion}, error);
    if (!session) Fail(error);
    while (session->GetState() == net::JoinSession::State::Joining) session->Poll(10);
    if (session->GetState() == net::JoinSession::State::Refused)
        Fail("refused: " + std::string(net::Describe(session->Refusal())));
    if (session->GetState() != net::JoinSession::State::Joined) Fail(session->Failure());
    const net::Welcome welcome = session->Welcomed();
    net::JoinLink link(*session);
    const int exit = Play(link, o, TimeOf(welcome.seed), welcome.startTick, welcome.inputDelay);
    session->Close();
    return exit;
}
