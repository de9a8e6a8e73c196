// zelko-shot: runs the game on the headless host with a key script and
// writes PNG screenshots of chosen moments. It reads ZELKO.PIC where the
// game does: the current folder, its own folder (build/), the installed one.
//
//   ./zelko-shot --key 8000:p --autoplay f80 --shot 22000:field.png --shot f400:later.png
//
// Moments are virtual milliseconds since start ("8000" or "8000ms"), frame
// numbers ("f400": after the 400th presented frame), or events of a match:
// "target" (the bonus target well away from the centre), "burst" (the
// middle of a burst), "scoreboard" (the final scoreboard). Keys are one character
// or a name: esc, enter, space, up, down, left, right, backspace, tab.
// "--autoplay f700:f3000" steers the bats towards the ball from frame 700 to
// frame 3000, "--autoplay f700" from frame 700 on (start it once the match is
// on: in the menu the bat keys would act as menu keys). It also serves after
// each rally, so a match goes on past its first rally. "--replay FILE" plays
// a recording instead of a key script.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "autopilot/autopilot.h"
#include "picture/monitor_rgb.h"
#include "platform/headless/headless.h"
#include "platform/picture/png_file.h"
#include "platform/platform.h"
#include "record/recorder.h"
#include "record/recording_file.h"
#include "shell/program.h"
#include "state/game_state.h"

namespace {

enum class Event { None, Target, Burst, Scoreboard };

struct Moment {
    bool byFrame = false;
    uint64_t value = 0;  // frame number or microseconds
    Event event = Event::None;
};

struct Shot {
    Moment at;
    std::string file;
    bool taken = false;
};

struct AllShotsTaken {};

std::vector<Shot> shots;
int scale = 3;
uint64_t autoplayFrom = 1, autoplayTo = 0;  // presented frames

constexpr const char* kUsage =
    "usage: zelko-shot [--time HH:MM:SS] [--scale N] [--autoplay fFROM[:fTO]] [--key AT:KEY]...\n"
    "                  [--replay FILE]\n"
    "                  --shot AT:FILE.png...\n"
    "  AT is virtual milliseconds (8000), a frame number (f400), or for a shot\n"
    "  target, burst or scoreboard; KEY is one character or esc, enter, space,\n"
    "  backspace, tab, up, down, left, right; N is 1 to 8.\n"
    "Runs ZELKO headless with the keys (or a recording) and writes the shots.\n"
    "ZELKO.PIC is read from the current folder, else from the program's\n"
    "folder, else from the folder the game was installed with.\n";

[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr, "zelko-shot: %s\n%s", why.c_str(), kUsage);
    std::exit(2);
}

Moment ParseMoment(const std::string& s) {
    if (s == "target") return {true, 0, Event::Target};
    if (s == "burst") return {true, 0, Event::Burst};
    if (s == "scoreboard") return {true, 0, Event::Scoreboard};
    try {
        if (!s.empty() && s[0] == 'f') return {true, std::stoull(s.substr(1))};
        return {false, static_cast<uint64_t>(std::stod(s) * 1000.0)};
    } catch (const std::exception&) {
        Usage("bad moment '" + s + "'");
    }
}

// (ascii, scan) of a key name.
std::pair<uint8_t, uint8_t> ParseKey(const std::string& name) {
    struct Named {
        const char* name;
        uint8_t ascii, scan;
    };
    static const Named kNames[] = {
        {"esc", 27, 1}, {"enter", 13, 28}, {"space", 32, 57}, {"backspace", 8, 14}, {"tab", 9, 15},
        {"up", 0, 72},  {"down", 0, 80},   {"left", 0, 75},   {"right", 0, 77},
    };
    for (const Named& n : kNames)
        if (name == n.name) return {n.ascii, n.scan};
    if (name.size() == 1) return {static_cast<uint8_t>(name[0]), 0};
    Usage("unknown key '" + name + "'");
}

bool EventShown(Event e) {
    switch (e) {
        case Event::Target: return gs.bonusState == 2 && (gs.bonusScale >= 30 || gs.bonusScale <= -30);
        case Event::Burst: return gs.bonusState == 10;
        case Event::Scoreboard:
            // The scoreboard's top row stands at (56, 54) of the frame.
            return std::memcmp(platform::VideoMemory() + 54 * 320 + 56, gs.spriteSheet + 216, 104) == 0;
        case Event::None: break;
    }
    return false;
}

void TakeShots(bool atPresent) {
    const uint64_t frame = headless::FramesPresented();
    if (atPresent && frame >= autoplayFrom && frame <= autoplayTo) autopilot::Step(frame);
    bool all = true;
    for (Shot& s : shots) {
        if (!s.taken) {
            bool due = s.at.event != Event::None ? atPresent && EventShown(s.at.event)
                       : s.at.byFrame            ? atPresent && headless::FramesPresented() >= s.at.value
                                                 : headless::NowMicros() >= s.at.value;
            if (due) {
                int w = 0, h = 0;
                auto rgb = monitor_rgb::IndexedToRgb43(platform::VideoMemory(), platform::kScreenWidth,
                                                       platform::kScreenHeight, platform::DacTable(), scale, &w, &h);
                if (!platform::WritePngFile(s.file, w, h, rgb)) {
                    std::fprintf(stderr, "zelko-shot: cannot write %s\n", s.file.c_str());
                    std::exit(1);
                }
                std::printf("%s: frame %llu, %.3f s\n", s.file.c_str(),
                            static_cast<unsigned long long>(headless::FramesPresented()),
                            static_cast<double>(headless::NowMicros()) / 1e6);
                s.taken = true;
            }
        }
        all = all && s.taken;
    }
    if (all) throw AllShotsTaken{};
}

}  // namespace

int main(int argc, char** argv) {
    platform::TimeOfDay start{12, 0, 0, 0};
    std::vector<std::pair<Moment, std::string>> keys;
    std::string replay;
    for (int a = 1; a < argc; ++a) {
        std::string opt = argv[a];
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        if (a + 1 >= argc) Usage("missing value after " + opt);
        std::string val = argv[++a];
        if (opt == "--time") {
            unsigned h = 0, m = 0, s = 0;
            if (std::sscanf(val.c_str(), "%u:%u:%u", &h, &m, &s) != 3) Usage("bad time");
            start = {static_cast<uint16_t>(h), static_cast<uint16_t>(m), static_cast<uint16_t>(s), 0};
        } else if (opt == "--scale") {
            scale = std::atoi(val.c_str());
            if (scale < 1 || scale > 8) Usage("scale must be 1..8");
        } else if (opt == "--autoplay") {
            // Without an end it steers until the run is over.
            const auto colon = val.find(':');
            const Moment from = ParseMoment(val.substr(0, colon));
            const Moment to =
                colon == std::string::npos ? Moment{true, UINT64_MAX} : ParseMoment(val.substr(colon + 1));
            if (!from.byFrame || !to.byFrame || from.event != Event::None || to.event != Event::None)
                Usage("--autoplay takes frame numbers, e.g. f700:f3000 or f700");
            autoplayFrom = from.value;
            autoplayTo = to.value;
        } else if (opt == "--replay") {
            replay = val;
        } else if (opt == "--key" || opt == "--shot") {
            auto colon = val.find(':');
            if (colon == std::string::npos) Usage("expected AT:VALUE, got " + val);
            Moment at = ParseMoment(val.substr(0, colon));
            if (opt == "--key")
                keys.emplace_back(at, val.substr(colon + 1));
            else
                shots.push_back({at, val.substr(colon + 1)});
        } else {
            Usage("unknown option " + opt);
        }
    }
    if (shots.empty()) Usage("no --shot given");
    if (!replay.empty() && !keys.empty()) Usage("--key and --replay cannot be used together");
    record::Decoded recording;
    if (!replay.empty()) {
        recording = record::LoadRecording(replay);
        if (recording.error.empty()) recording.error = record::CheckCompatibleHere(recording.recording);
        if (!recording.error.empty()) {
            std::fprintf(stderr, "zelko-shot: %s: %s\n", replay.c_str(), recording.error.c_str());
            return 2;
        }
    }

    headless::Reset(start);
    for (const auto& [at, name] : keys) {
        auto [ascii, scan] = ParseKey(name);
        if (at.byFrame)
            headless::KeyAtFrame(at.value, ascii, scan);
        else
            headless::KeyAtMs(static_cast<double>(at.value) / 1000.0, ascii, scan);
    }
    headless::SetObserver(
        {.onPresent = [](uint64_t) { TakeShots(true); }, .onTime = [](uint64_t) { TakeShots(false); }});
    ResetGameState();
    if (!replay.empty()) record::StartReplay(std::move(recording.recording));
    try {
        int code = headless::RunProgram(ZelkoMain);
        std::printf("the game ended with exit code %d\n", code);
    } catch (const AllShotsTaken&) {
        return 0;
    } catch (const headless::ScriptExhausted& e) {
        std::printf("the game waits for a key: %s\n", e.what());
    } catch (const record::ReplayFailure& e) {
        std::printf("the replay cannot go on: %s\n", e.what());
    }
    for (const Shot& s : shots)
        if (!s.taken) std::fprintf(stderr, "zelko-shot: %s was never reached\n", s.file.c_str());
    return 1;
}
