// zelko-bench: what a frame of ZELKO costs and how well the window keeps
// the original pace, all in one run. From the build folder:
//
//     ./bench/zelko-bench [--window-seconds N] [--window-size WxH] [--no-window]
//
// (or `cmake --build build --target bench`). It prints one table of figures
// against their targets and exits 1 if any target is missed:
//   - a composed rally frame (steps 1 to 13) for 2 and 4 bats, with and
//     without the bonus target, against two plain 64000-byte copies;
//   - one frame shown at 1280 x 960: colour table, sharp scale, and the whole
//     path into a real window;
//   - headless throughput: rally frames per second of a whole match played
//     by scripted keys on the headless host;
//   - 60 s of rally in a real 1280 x 960 window (under its own Xvfb when
//     DISPLAY is unset): pacing against the 70.086 Hz grid, CPU, system
//     calls and context switches per frame, the X server's CPU, memory, and
//     how long a key takes from the X server to the frame that reads it;
//     then 20 s of the main menu with nobody at the keys: the same costs.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "match/field/bats.h"
#include "match/rally.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/picture/scaler.h"
#include "rally_frames.h"
#include "shell/program.h"
#include "state/game_state.h"
#include "support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGridMs = 1000.0 / platform::kRetraceHz;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The least of several batch means: the figure least disturbed by the other
// work on a shared machine.
template <class Work>
double NsPerCall(Work work, int perBatch, int batches = 15) {
    for (int k = 0; k < perBatch; ++k) work();  // warm caches and branch predictors
    double best = 1e300;
    for (int b = 0; b < batches; ++b) {
        const auto t0 = Clock::now();
        for (int k = 0; k < perBatch; ++k) work();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / perBatch;
        best = std::min(best, ns);
    }
    return best;
}

// --- the report ----------------------------------------------------------------

struct Row {
    std::string what, figure, target;
    int verdict;  // 1 met, 0 missed, -1 no target
};
std::vector<Row> gRows;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

void Report(std::string what, std::string figure, std::string target = "", int verdict = -1) {
    gRows.push_back({std::move(what), std::move(figure), std::move(target), verdict});
    std::fprintf(stderr, "  %s: %s\n", gRows.back().what.c_str(), gRows.back().figure.c_str());
}

std::string Machine() {
    std::string cpu = "unknown CPU";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    utsname os{};
    uname(&os);
    return Format("%s, %ld cores, Linux %s", cpu.c_str(), sysconf(_SC_NPROCESSORS_ONLN), os.release);
}

// --- 1. composed frames against the copy floor ------------------------------------

// Frames and the copy floor are timed in alternating batches, so that both
// see the same machine when other work shares it.
void MeasureComposition() {
    std::vector<uint8_t> screen(kPictureBytes);
    auto floorCopies = [&] {
        std::memcpy(gs.backBuffer, gs.backdrop, kPictureBytes);
        std::memcpy(screen.data(), gs.backBuffer, kPictureBytes);
        asm volatile("" ::"r"(screen.data()) : "memory");
    };
    struct Case {
        int bats;
        bench::Bonus bonus;
        const char* name;
    };
    const Case cases[] = {{2, bench::Bonus::kOff, "rally frame, 2 bats"},
                          {2, bench::Bonus::kOn, "rally frame, 2 bats + bonus target"},
                          {4, bench::Bonus::kOff, "rally frame, 4 bats"},
                          {4, bench::Bonus::kOn, "rally frame, 4 bats + bonus target"}};
    double floorNs = 1e300;
    double frameNs[4];
    for (int k = 0; k < 4; ++k) {
        const Case& c = cases[k];
        bench::StartRally(c.bats, c.bonus);
        frameNs[k] = 1e300;
        for (int round = 0; round < 20; ++round) {
            floorNs = std::min(floorNs, NsPerCall(floorCopies, 500, 1));
            frameNs[k] = std::min(frameNs[k], NsPerCall(
                                                  [&] {
                                                      bench::KeepRallyGoing(c.bonus);
                                                      ComposeRallyFrame();
                                                  },
                                                  500, 1));
        }
    }
    Report("floor: two 64000-byte copies", Format("%.2f us", floorNs / 1000));
    for (int k = 0; k < 4; ++k)
        Report(std::string("composed ") + cases[k].name + " (steps 1-13)",
               Format("%.2f us = %.2fx floor", frameNs[k] / 1000, frameNs[k] / floorNs), "<= 3x floor",
               frameNs[k] <= 3 * floorNs);
}

// --- 2. one frame through the colour table and the scaler ---------------------

void MeasureScaler() {
    using namespace platform;
    constexpr int kW = 1280, kH = 960;
    SharpScaler scaler;
    scaler.Resize(kW, kH);
    const PixelLayout layout{16, 8, 0, 0xFF000000u};
    ColourTable colours{};
    const double tableNs = NsPerCall([&] { BuildColourTable(gs.gamePalette, layout, colours); }, 2000);
    std::vector<uint32_t> out(static_cast<std::size_t>(kW) * kH);
    const double scaleNs = NsPerCall(
        [&] { scaler.Render(gs.backdrop, colours, 0, 199, reinterpret_cast<uint8_t*>(out.data()), kW * 4); }, 20);
    Report("colour table rebuilt (256 entries)", Format("%.2f us", tableNs / 1000));
    Report("whole frame scaled to 1280x960 (no window)", Format("%.3f ms", scaleNs / 1e6), "< 1 ms", scaleNs < 1e6);
    // A rally frame changes a few rows: the ball, the bats, the panel.
    const double bandNs = NsPerCall(
        [&] { scaler.Render(gs.backdrop, colours, 90, 110, reinterpret_cast<uint8_t*>(out.data()), kW * 4); }, 200);
    Report("21 source rows scaled to 1280 wide (no window)", Format("%.3f ms", bandNs / 1e6));
}

// --- 3. a whole match on the headless host ------------------------------------------

// Plays the match as four players would who follow the ball, each bat's key
// pressed when its bat should start, stop or turn. After kTrackFrames of a
// rally they let go, so that every rally ends.
struct Autopilot {
    std::vector<uint8_t> menuPicture;
    uint16_t lastFrameCount = 0;
    uint64_t rallyFrames = 0;
    uint64_t frameInRally = 0;
    int rounds = 0;
    bool matchPlayed = false;
} gPilot;

constexpr uint64_t kTrackFrames = 3000;

bool DacBlack() {
    const uint8_t* dac = platform::DacTable();
    return std::all_of(dac, dac + platform::kDacBytes, [](uint8_t v) { return v == 0; });
}

void Steer(uint64_t frame) {
    if (platform::KeyWaiting()) return;
    const int bat = static_cast<int>(frame % (gs.lastPaddle + 1u));
    const float ball = bat < 2 ? gs.ballX : gs.ballY;
    const float gap = ball - gs.paddlePos[bat];
    const int want = gap < -6 ? -1 : gap > 6 ? 1 : 0;
    const int now = gs.paddleTarget[bat] < 0 ? -1 : gs.paddleTarget[bat] > 0 ? 1 : 0;
    if (want == now) return;
    // One press of a direction key starts the bat that way, or stops it if
    // it already goes that way.
    const bool less = want < 0 || (want == 0 && now < 0);
    const BatKey& key = kBatKeys[bat][less ? 0 : 1];
    headless::KeyAtFrame(frame, key.ascii, key.scan);
}

void OnPresent(uint64_t frame) {
    if (DacBlack()) {
        const bool menu = std::equal(gPilot.menuPicture.begin(), gPilot.menuPicture.end(), platform::VideoMemory());
        if (menu) {
            if (gPilot.rounds > 0 && !gPilot.matchPlayed) {
                gPilot.matchPlayed = true;
                headless::KeyAtMs(static_cast<double>(headless::NowMicros()) / 1000 + 8000, 'q');
            }
        } else {
            // A round's first frame; the key after it is for the round's end.
            ++gPilot.rounds;
            gPilot.frameInRally = 0;
            gPilot.lastFrameCount = gs.frameCount;
            headless::KeyAtFrame(frame + 1'000'000'000, ' ');
        }
        return;
    }
    if (gPilot.rounds == 0 || gPilot.matchPlayed || gs.frameCount == gPilot.lastFrameCount) return;
    // The pulse counter moves once in every rally frame and nowhere else.
    gPilot.lastFrameCount = gs.frameCount;
    ++gPilot.rallyFrames;
    if (++gPilot.frameInRally < kTrackFrames) Steer(frame);
}

void MeasureHeadlessMatch() {
    std::ifstream pic("ZELKO.PIC", std::ios::binary);
    gPilot = Autopilot{};
    gPilot.menuPicture.resize(kPictureBytes);
    pic.read(reinterpret_cast<char*>(gPilot.menuPicture.data()), kPictureBytes);
    ResetGameState();
    headless::Reset({10, 0, 0, 0});
    headless::SetObserver({.onPresent = OnPresent});
    // Options: four players, a limit of 50; then play.
    double at = 8000;
    auto type = [&at](uint8_t ascii, uint8_t scan = 0) {
        headless::KeyAtMs(at, ascii, scan);
        at += 100;
    };
    type('o');
    type(' ');
    type(' ');
    type(0, 80);
    for (int k = 0; k < 4; ++k) type(' ');
    type(27);
    type('p');
    const auto t0 = Clock::now();
    const int code = headless::RunProgram(ZelkoMain);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    headless::SetObserver({});
    const double fps = static_cast<double>(gPilot.rallyFrames) / seconds;
    Report("headless match (4 players to 50)",
           Format("%d rounds, %llu rally frames, %llu frames shown, %.2f s virtual, exit %d", gPilot.rounds,
                  static_cast<unsigned long long>(gPilot.rallyFrames),
                  static_cast<unsigned long long>(headless::FramesPresented()),
                  static_cast<double>(headless::NowMicros()) / 1e6, code));
    Report("headless rally frames per second (whole match, wall time)", Format("%.0f /s", fps), ">= 20000 /s",
           fps >= 20000 && code == 0);
}

// --- 4. the real window ----------------------------------------------------------------

// Key presses as a real keyboard makes them, through the XTEST extension
// that xdotool uses; the library is opened at run time so that no headers
// of it are needed.
class KeySender {
public:
    explicit KeySender(Display* display) : display_(display) {
        if (void* lib = dlopen("libXtst.so.6", RTLD_NOW))
            fake_ = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
        code_ = XKeysymToKeycode(display_, XK_x);
    }
    bool Real() const { return fake_ != nullptr; }
    // Returns the steady-clock time at which the press left for the server.
    int64_t Press(Window window) {
        int64_t sent;
        if (fake_) {
            sent = NowNs();
            fake_(display_, code_, True, 0);
            fake_(display_, code_, False, 0);
        } else {
            XKeyEvent key{};
            key.type = KeyPress;
            key.display = display_;
            key.window = window;
            key.root = DefaultRootWindow(display_);
            key.keycode = code_;
            key.same_screen = True;
            sent = NowNs();
            XSendEvent(display_, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
            key.type = KeyRelease;
            XSendEvent(display_, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
        }
        XFlush(display_);
        return sent;
    }

private:
    using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
    Display* display_;
    FakeKey fake_ = nullptr;
    KeyCode code_ = 0;
};

// Lines from the child, one at a time, waiting at most until `deadline`.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // 1 a line, 0 time is up, -1 the child closed its end.
    int Next(std::string& line, int64_t deadlineNs) {
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return 1;
            }
            const int64_t left = deadlineNs - NowNs();
            if (left <= 0) return 0;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<int64_t>(left / 1'000'000 + 1, 1000))) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return -1;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p / 100 * static_cast<double>(v.size() - 1) + 0.5))];
}

// Processor time a process has used so far, in seconds: the scheduler's own
// account in nanoseconds where the kernel keeps it, else the clock ticks of
// its stat line. Negative when the process cannot be read.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    if (double ns = 0; schedstat >> ns) return ns / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return -1;
    // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::atof(field.c_str());
        if (k == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X server's processor time over one phase of the run.
struct ServerShare {
    double cpu0 = -1, wall0 = 0, share = -1;
    void Begin(pid_t server) {
        cpu0 = server > 0 ? ProcessCpuSeconds(server) : -1;
        wall0 = static_cast<double>(NowNs()) / 1e9;
    }
    void End(pid_t server) {
        const double cpu1 = server > 0 ? ProcessCpuSeconds(server) : -1;
        if (cpu0 >= 0 && cpu1 >= 0) share = 100 * (cpu1 - cpu0) / (static_cast<double>(NowNs()) / 1e9 - wall0);
    }
};

std::string PerFrame(double figure) { return figure < 0 ? std::string("not counted") : Format("%.2f", figure); }

void MeasureWindow(const std::string& self, double seconds, int width, int height) {
    std::optional<zelko_test::Xvfb> xvfb;
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        xvfb.emplace();
        if (xvfb->DisplayName().empty()) {
            Report("window", "Xvfb did not start", "runs", 0);
            return;
        }
        setenv("DISPLAY", xvfb->DisplayName().c_str(), 1);
        Report("window display", xvfb->DisplayName() + " (own Xvfb, 1280x1024x24)");
    } else {
        Report("window display", std::getenv("DISPLAY"));
    }
    const pid_t server = xvfb ? xvfb->Pid() : -1;
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        Report("window", "cannot open the display", "runs", 0);
        xvfb.reset();
        return;
    }
    KeySender keys(x);

    int out[2];
    if (pipe(out) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        // Keys come through the window only, never from our terminal.
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const std::string program = self.substr(0, self.rfind('/') + 1) + "zelko-bench-window";
        const std::string secs = Format("%g", seconds), w = std::to_string(width), h = std::to_string(height);
        execl(program.c_str(), program.c_str(), secs.c_str(), w.c_str(), h.c_str(), static_cast<char*>(nullptr));
        std::perror(program.c_str());
        _exit(127);
    }
    close(out[1]);
    LineReader lines(out[0]);

    std::map<std::string, double> figures;
    std::vector<int64_t> sent;
    std::vector<std::pair<int64_t, int64_t>> reads;
    Window window = 0;
    std::string line;
    bool rally = false, idle = false, done = false;
    ServerShare serverRally, serverMenu;
    uint32_t jitter = 12345;
    int64_t nextKey = 0, idleKey = 0;
    // The rally, the key wait and a menu a third as long as the rally.
    const int64_t giveUp = NowNs() + static_cast<int64_t>((seconds * 4 / 3 + 60) * 1e9);
    while (!done && NowNs() < giveUp) {
        const int64_t deadline = rally ? nextKey : idle ? idleKey : giveUp;
        const int got = lines.Next(line, deadline);
        if (got < 0) break;
        if (got == 0) {
            if (rally) {
                sent.push_back(keys.Press(window));
                // Presses 150 to 280 ms apart, at no fixed phase to the frames.
                jitter = jitter * 1103515245u + 12345u;
                nextKey = NowNs() + 150'000'000 + static_cast<int64_t>(jitter >> 8) % 130'000'000;
            } else if (idle) {
                keys.Press(window);
                idle = false;
            }
            continue;
        }
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "window") {
            int w = 0, h = 0;
            words >> window >> w >> h;
            XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
            XSync(x, False);
            Report("window size", Format("%dx%d", w, h));
        } else if (name == "rally") {
            serverRally.Begin(server);
            rally = true;
            nextKey = NowNs() + 500'000'000;
        } else if (name == "idle") {
            serverRally.End(server);
            rally = false;
            idle = true;
            idleKey = NowNs() + 5'000'000'000;
        } else if (name == "key") {
            int64_t read = 0, before = 0;
            words >> read >> before;
            reads.emplace_back(read, before);
        } else if (name == "menu") {
            serverMenu.Begin(server);
        } else if (name == "menu_over") {
            serverMenu.End(server);
        } else if (name == "done") {
            done = true;
        } else {
            double value = 0;
            words >> value;
            figures[name] = value;
        }
    }
    close(out[0]);
    if (!done) kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(x);
    xvfb.reset();
    if (!done) {
        Report("window run", "did not finish", "finishes", 0);
        return;
    }

    // The game's own cost of a whole new frame, in processor time; the wall
    // time also holds the X server's copy of it, which the game waits for.
    const double showCpu = figures["show_cpu_us"] / 1000;
    Report(Format("whole frame shown in the %dx%d window: game's CPU time", width, height), Format("%.3f ms", showCpu),
           "< 1 ms", showCpu < 1.0);
    Report("  the same, wall time until the X server has it",
           Format("%.3f ms median, %.3f ms p99", figures["show_median_us"] / 1000, figures["show_p99_us"] / 1000));
    Report("rally frame shown (Present, only changed rows)",
           Format("%.3f ms median, %.3f ms p99, %.3f ms max", figures["present_median_us"] / 1000,
                  figures["present_p99_us"] / 1000, figures["present_max_us"] / 1000));
    const double mean = figures["mean_interval_ms"];
    const double error = (mean - kGridMs) / kGridMs * 100;
    Report(Format("mean frame interval, %.0f frames in %.1f s", figures["frames"], figures["seconds"]),
           Format("%.5f ms (grid %.5f ms, %+.4f %%)", mean, kGridMs, error), "within 0.1 %", std::fabs(error) <= 0.1);
    const double drift = figures["lag_last_tenth_ms"] - figures["lag_first_tenth_ms"];
    Report("drift: median wake lag, last tenth minus first", Format("%+.4f ms", drift), "none (< 0.1 ms)",
           std::fabs(drift) < 0.1);
    Report("deviation from the grid",
           Format("%.3f ms median, %.3f ms p99, %.3f ms max", figures["deviation_p50_ms"], figures["deviation_p99_ms"],
                  figures["deviation_max_ms"]),
           "p99 < 0.5 ms", figures["deviation_p99_ms"] < 0.5);
    Report("missed retraces", Format("%.0f", figures["missed"]), "0", figures["missed"] == 0);
    Report("CPU during the rally (whole process, getrusage)", Format("%.2f %% of one core", figures["cpu_percent"]),
           "<= 1.5 %", figures["cpu_percent"] <= 1.5);
    const double calls = figures["rally_syscalls_per_frame"];
    Report("system calls per rally frame (whole process)", PerFrame(calls), "<= 6", calls < 0 ? -1 : calls <= 6);
    Report("context switches per rally frame (of them forced)",
           Format("%.2f (%.2f)", figures["rally_switches_per_frame"], figures["rally_forced_switches_per_frame"]));
    Report("the host's sleeps per rally frame", Format("%.2f", figures["rally_sleeps_per_frame"]));
    if (serverRally.share >= 0)
        Report("X server's CPU during the rally", Format("%.2f %% of one core", serverRally.share), "<= 0.95 %",
               serverRally.share <= 0.95);
    else
        Report("X server's CPU during the rally", "not measured (not our own X server)");
    Report(Format("CPU in the main menu, %.0f frames (whole process)", figures["menu_frames"]),
           Format("%.2f %% of one core", figures["menu_cpu_percent"]), "<= 1.0 %", figures["menu_cpu_percent"] <= 1.0);
    Report(
        "system calls and context switches per menu frame",
        Format("%s, %.2f", PerFrame(figures["menu_syscalls_per_frame"]).c_str(), figures["menu_switches_per_frame"]));
    if (serverMenu.share >= 0)
        Report("X server's CPU in the main menu", Format("%.2f %% of one core", serverMenu.share));
    Report("CPU in a round-end key wait",
           Format("%.3f %% of one core over %.1f s", figures["idle_cpu_percent"], figures["idle_seconds"]),
           "near 0 (< 0.5 %)", figures["idle_cpu_percent"] < 0.5);
    Report("peak memory (RSS)", Format("%.1f MB", figures["peak_rss_kb"] / 1024), "< 32 MB",
           figures["peak_rss_kb"] < 32 * 1024);

    // Each key against the frame that read it. A key sent after one frame's
    // key read should be taken by the next one.
    std::vector<double> latency;
    double latencySum = 0;
    int nextFrame = 0, later = 0;
    double worstMiss = 0;
    const std::size_t n = std::min(sent.size(), reads.size());
    for (std::size_t k = 0; k < n; ++k) {
        latency.push_back(static_cast<double>(reads[k].first - sent[k]) / 1e6);
        latencySum += latency.back();
        if (sent[k] >= reads[k].second) {
            ++nextFrame;
        } else {
            ++later;
            worstMiss = std::max(worstMiss, static_cast<double>(reads[k].second - sent[k]) / 1e6);
        }
    }
    const double meanLatency = latency.empty() ? 0 : latencySum / static_cast<double>(latency.size());
    Report(Format("key latency, %zu presses via %s (sent to read)", n, keys.Real() ? "XTEST" : "XSendEvent"),
           Format("%.2f ms mean, %.2f ms median, %.2f ms p99, %.2f ms max", meanLatency, Percentile(latency, 50),
                  Percentile(latency, 99), Percentile(latency, 100)),
           "mean <= 7.5 ms", !latency.empty() && meanLatency <= 7.5);
    Report("keys read by the first key read after they were sent",
           Format("%d of %zu%s", nextFrame, n,
                  later ? Format(" (%d sent at most %.2f ms before a read)", later, worstMiss).c_str() : ""),
           "all, bar presses sent < 1 ms before a read",
           n > 0 && sent.size() == reads.size() && (later == 0 || worstMiss < 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    double windowSeconds = 60;
    bool window = true;
    int width = 1280, height = 960;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--no-window") == 0)
            window = false;
        else if (std::strcmp(argv[k], "--window-seconds") == 0 && k + 1 < argc)
            windowSeconds = std::atof(argv[++k]);
        else if (std::strcmp(argv[k], "--window-size") == 0 && k + 1 < argc &&
                 std::sscanf(argv[++k], "%dx%d", &width, &height) == 2 && width >= 320 && height >= 240)
            continue;
        else {
            std::fprintf(stderr, "usage: %s [--window-seconds N] [--window-size WxH] [--no-window]\n", argv[0]);
            return 2;
        }
    }
    if (access("ZELKO.PIC", R_OK) != 0 && chdir(ZELKO_BUILD_DIR) != 0) {
        std::fprintf(stderr, "zelko-bench: no ZELKO.PIC here or in %s\n", ZELKO_BUILD_DIR);
        return 2;
    }
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) std::strcpy(self, argv[0]);

    std::fprintf(stderr, "measuring...\n");
    headless::Reset();
    bench::LoadGame();
    MeasureComposition();
    MeasureScaler();
    ReleaseBuffers();
    MeasureHeadlessMatch();
    if (window) MeasureWindow(self, windowSeconds, width, height);

    std::printf("ZELKO benchmark on %s\n\n", Machine().c_str());
    std::size_t w0 = 0, w1 = 0;
    for (const Row& r : gRows) {
        w0 = std::max(w0, r.what.size());
        w1 = std::max(w1, r.figure.size());
    }
    bool allMet = true;
    for (const Row& r : gRows) {
        const char* verdict = r.verdict < 0 ? "" : r.verdict ? "ok" : "MISSED";
        std::printf("%-*s  %-*s  %-14s %s\n", static_cast<int>(w0), r.what.c_str(), static_cast<int>(w1),
                    r.figure.c_str(), r.target.c_str(), verdict);
        allMet &= r.verdict != 0;
    }
    std::printf("\n%s\n", allMet ? "every target met" : "some targets missed");
    return allMet ? 0 : 1;
}
