// zelko-web-reference: what the browser tests compare the page with, from
// the headless host and the shared scaler.
//
//   zelko-web-reference menu           the menu once faded in: "dac HEX", then
//                                      "frame HEX" for each different picture
//                                      of its animation
//   zelko-web-reference scale W H IN OUT
//                                      IN: video memory and colour table (64768
//                                      bytes); OUT: the W x H picture the canvas
//                                      must show, RGBA
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/picture/scaler.h"
#include "platform/platform.h"
#include "shell/program.h"
#include "state/game_state.h"

namespace {

// Frames of the menu's animation looked at after the fade-in: several
// rounds of its cursor.
constexpr uint64_t kMenuFrames = 400;

struct Done {};

std::string Hex(const uint8_t* data, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
    return out;
}

int Menu() {
    headless::Reset();
    ResetGameState();
    static std::set<std::string> frames;
    static uint64_t first = 0;
    static std::string dac;
    headless::SetObserver({.onPresent = [](uint64_t frame) {
        // The menu loop presents once a retrace, after the fade-in.
        if (gs.cursorFrame == 0 && first == 0 && std::memcmp(platform::DacTable(), gs.menuPalette, 768) == 0)
            first = frame;
        if (first == 0) return;
        if (dac.empty()) dac = Hex(platform::DacTable(), platform::kDacBytes);
        frames.insert(Hex(platform::VideoMemory(), platform::kScreenBytes));
        if (frame - first >= kMenuFrames) throw Done{};
    }});
    try {
        headless::RunProgram(ZelkoMain);
    } catch (const Done&) {
    } catch (const headless::ScriptExhausted&) {
    }
    if (dac.empty()) {
        std::fprintf(stderr, "zelko-web-reference: the menu never faded in\n");
        return 1;
    }
    std::printf("dac %s\n", dac.c_str());
    for (const std::string& f : frames) std::printf("frame %s\n", f.c_str());
    return 0;
}

int Scale(int width, int height, const char* in, const char* out) {
    std::vector<uint8_t> frame(platform::kScreenBytes + platform::kDacBytes);
    std::ifstream input(in, std::ios::binary);
    if (!input.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
        std::fprintf(stderr, "zelko-web-reference: %s: not a frame\n", in);
        return 1;
    }
    using namespace platform;
    ColourTable colours;
    BuildColourTable(frame.data() + platform::kScreenBytes, {0, 8, 16, 0xFF000000u}, colours);
    SharpScaler scaler;
    scaler.Resize(width, height);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    scaler.Render(frame.data(), colours, 0, platform::kScreenHeight - 1, pixels.data(), width * 4);
    std::ofstream output(out, std::ios::binary);
    output.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return output ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "menu") == 0) return Menu();
    if (argc == 6 && std::strcmp(argv[1], "scale") == 0)
        return Scale(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
    std::fprintf(stderr, "usage: zelko-web-reference menu | scale W H IN OUT\n");
    return 2;
}
