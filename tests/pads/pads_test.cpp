// Pads as players, through SDL's own event system: virtual game controllers
// plugged into the window host, and the key bytes the game then reads from
// the keyboard buffer, read the way the game reads them. Each test runs in a
// process of its own, so every one starts with a fresh host and no pads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/input/pad_mappings.h"
#include "virtual_pad.h"

namespace {

using zelko_test::VirtualPad;
using Keys = std::vector<std::string>;

constexpr auto kUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr auto kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr auto kLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr auto kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;

// The host looks at its events whenever the game tests for a key.
void Look() { platform::KeyPressed(); }

std::string Name(uint8_t ascii) {
    switch (ascii) {
        case 13: return "Enter";
        case 27: return "Esc";
        case 32: return "Space";
        default: return std::string(1, static_cast<char>(ascii));
    }
}

std::string ExtendedName(uint8_t scan) {
    switch (scan) {
        case 72: return "Up";
        case 80: return "Down";
        case 75: return "Left";
        case 77: return "Right";
        default: return "scan " + std::to_string(scan);
    }
}

// Every key waiting, read as the rally and the menus read them: a key test,
// then a byte, and for an extended key its scan code at once.
Keys Read() {
    Keys keys;
    while (platform::KeyPressed()) {
        const uint8_t ascii = platform::ReadKey();
        keys.push_back(ascii == 0 ? ExtendedName(platform::ReadKey()) : Name(ascii));
    }
    return keys;
}

Keys Sorted(Keys k) {
    std::sort(k.begin(), k.end());
    return k;
}

// Presses or lets go, then lets the host see it, then reads what came.
Keys Press(VirtualPad& pad, SDL_GameControllerButton button, bool down = true) {
    pad.Button(button, down);
    Look();
    return Read();
}
Keys Release(VirtualPad& pad, SDL_GameControllerButton button) { return Press(pad, button, false); }

class PadTest : public testing::Test {
protected:
    void SetUp() override {
        Look();  // the host starts, and with it the pads
        ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER)) << "the host did not start game controller support";
    }
    // Plugs in `n` pads; they take P1, P2, ... in this order.
    void Plug(int n) {
        for (int i = 0; i < n; ++i) pads_.push_back(std::make_unique<VirtualPad>());
        Look();
        ASSERT_EQ(Read(), Keys{});
    }
    VirtualPad& P(int player) { return *pads_[player - 1]; }

    std::vector<std::unique_ptr<VirtualPad>> pads_;
};

// Every bat, both ways: a push is the bat's key, letting go the same key
// again; up and down are the menu arrows too, except the left bat's down (P
// is Play in the main menu); across a bat's line, up and down are only the
// arrows, and left and right nothing.
TEST_F(PadTest, HoldAndLetGoOnEveryBat) {
    Plug(4);
    struct Row {
        int player;
        SDL_GameControllerButton button;
        Keys pressed, released;
    };
    const Row rows[] = {
        {1, kLeft, {"1"}, {"1"}},
        {1, kRight, {"2"}, {"2"}},
        {2, kLeft, {"Left"}, {"Left"}},
        {2, kRight, {"Right"}, {"Right"}},
        {3, kUp, {"0", "Up"}, {"0"}},
        {3, kDown, {"p"}, {"p"}},
        {4, kUp, {"g", "Up"}, {"g"}},
        {4, kDown, {"v", "Down"}, {"v"}},
        {1, kUp, {"Up"}, {}},
        {2, kDown, {"Down"}, {}},
        {3, kLeft, {}, {}},
        {4, kRight, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("P" + std::to_string(row.player) + " " + SDL_GameControllerGetStringForButton(row.button));
        EXPECT_EQ(Press(P(row.player), row.button), row.pressed);
        EXPECT_EQ(Release(P(row.player), row.button), row.released);
    }
}

// The stick: pushed from half-way out, let go inside a quarter, so readings
// that wander about either edge put nothing in; straight from one side to
// the other puts in the other direction's key only.
TEST_F(PadTest, StickDeadZoneHysteresisAndReversal) {
    Plug(3);
    struct Row {
        int player;
        SDL_GameControllerAxis axis;
        int16_t value;
        Keys keys;
    };
    constexpr auto X = SDL_CONTROLLER_AXIS_LEFTX, Y = SDL_CONTROLLER_AXIS_LEFTY;
    const Row rows[] = {
        {1, X, 15000, {}},
        {1, X, 16000, {}},
        {1, X, 16384, {"2"}},
        {1, X, 9000, {}},
        {1, X, 16800, {}},
        {1, X, 8300, {}},
        {1, X, 16500, {}},
        {1, X, 8191, {"2"}},
        {1, X, 9000, {}},
        {1, X, 15000, {}},
        {1, X, 0, {}},
        {1, X, -16384, {"1"}},
        {1, X, -8500, {}},
        {1, X, -30000, {}},
        {1, X, 32767, {"2"}},
        {1, X, -32768, {"1"}},
        {1, X, 0, {"1"}},
        {3, Y, 20000, {"p"}},
        {3, Y, -20000, {"0", "Up"}},
        {3, Y, -100, {"0"}},
        // Right stick and triggers play no part.
        {1, SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},
        {1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("P" + std::to_string(row.player) + " " + SDL_GameControllerGetStringForAxis(row.axis) + " " +
                     std::to_string(row.value));
        P(row.player).Stick(row.axis, row.value);
        Look();
        EXPECT_EQ(Read(), row.keys);
    }
}

// The d-pad wins over the stick while it is pressed; the stick takes over
// again when it lets go.
TEST_F(PadTest, DpadAndStickOnOneLine) {
    Plug(1);
    P(1).Stick(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    Look();
    EXPECT_EQ(Read(), Keys{"2"});
    EXPECT_EQ(Press(P(1), kLeft), Keys{"1"});
    EXPECT_EQ(Release(P(1), kLeft), Keys{"2"});
}

// Four players at once, in one look at the events.
TEST_F(PadTest, FourPadsAtOnce) {
    Plug(4);
    P(1).Button(kRight, true);
    P(2).Button(kRight, true);
    P(3).Button(kDown, true);
    P(4).Button(kDown, true);
    Look();
    EXPECT_EQ(Sorted(Read()), Sorted({"2", "Right", "p", "v", "Down"}));
    for (int p = 1; p <= 4; ++p) P(p).Button(p <= 2 ? kRight : kDown, false);
    Look();
    EXPECT_EQ(Sorted(Read()), Sorted({"2", "Right", "p", "v"}));
}

// Bats go in connect order; a pad that leaves frees its bat (and lets go of
// what it held), the next one takes the lowest free bat; a fifth waits for
// one. A joystick SDL has no mapping for takes no bat and is named once.
TEST_F(PadTest, ConnectOrderAndBats) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto a = std::make_unique<VirtualPad>("Pad A");
    VirtualPad plain("Plain Stick", false);
    auto b = std::make_unique<VirtualPad>("Pad B");
    auto c = std::make_unique<VirtualPad>("Pad C");
    Look();
    b->Unplug();
    Look();
    VirtualPad d("Pad D");
    Look();
    VirtualPad e("Pad E");
    VirtualPad f("Pad F");
    Look();
    EXPECT_EQ(Read(), Keys{});
    // D plays the bottom bat, and leaving lets go of it.
    EXPECT_EQ(Press(d, kRight), Keys{"Right"});
    d.Unplug();
    Look();
    EXPECT_EQ(Read(), Keys{"Right"});
    a->Unplug();
    Look();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Pad connected: Pad A plays P1, the top bat\n"
              "Pad connected: Pad B plays P2, the bottom bat\n"
              "Pad connected: Pad C plays P3, the left bat\n"
              "Pad disconnected: P2\n"
              "Pad connected: Pad D plays P2, the bottom bat\n"
              "Pad connected: Pad E plays P4, the right bat\n"
              "Pad not used: Pad F (every bat has a pad)\n"
              "Pad disconnected: P2\n"
              "Pad connected: Pad F plays P2, the bottom bat\n"
              "Pad disconnected: P1\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zelko: Plain Stick is not a game controller SDL knows; its mapping can go in gamecontrollerdb.txt\n");
}

// Menus: A and Start are Enter, B and Back are Esc, other buttons nothing.
// No button and no direction on any pad is N, the options screen's hidden key.
TEST_F(PadTest, MenuButtons) {
    Plug(4);
    struct Row {
        SDL_GameControllerButton button;
        Keys keys;
    };
    const Row rows[] = {
        {SDL_CONTROLLER_BUTTON_A, {"Enter"}},
        {SDL_CONTROLLER_BUTTON_START, {"Enter"}},
        {SDL_CONTROLLER_BUTTON_B, {"Esc"}},
        {SDL_CONTROLLER_BUTTON_BACK, {"Esc"}},
        {SDL_CONTROLLER_BUTTON_X, {}},
        {SDL_CONTROLLER_BUTTON_Y, {}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}},
        {SDL_CONTROLLER_BUTTON_GUIDE, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(row.button));
        EXPECT_EQ(Press(P(2), row.button), row.keys);
        EXPECT_EQ(Release(P(2), row.button), Keys{});
    }
    Keys all;
    for (int p = 1; p <= 4; ++p)
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            for (const auto& k : Press(P(p), static_cast<SDL_GameControllerButton>(b))) all.push_back(k);
            for (const auto& k : Release(P(p), static_cast<SDL_GameControllerButton>(b))) all.push_back(k);
        }
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(std::count(all.begin(), all.end(), "n") + std::count(all.begin(), all.end(), "N"), 0);
}

// A wait for any key (a read no key test announced: the round end, the match
// end): any button is a key, directions put nothing in, and a direction held
// into the wait is not a key when it is let go after it (the new round's bats
// stand still).
TEST_F(PadTest, WaitForAnyKey) {
    Plug(2);
    EXPECT_EQ(Press(P(2), kRight), Keys{"Right"});  // the bottom bat moving in the rally

    P(1).AtNextLooks({[&] { P(1).Button(kLeft, true); }, [&] { P(1).Button(SDL_CONTROLLER_BUTTON_X, true); }});
    EXPECT_EQ(Name(platform::ReadKey()), "Space");
    EXPECT_EQ(Read(), Keys{});

    EXPECT_EQ(Release(P(2), kRight), Keys{});
    EXPECT_EQ(Release(P(1), kLeft), Keys{});
    EXPECT_EQ(Release(P(1), SDL_CONTROLLER_BUTTON_X), Keys{});
    // And after the wait the pads play as before.
    EXPECT_EQ(Press(P(2), kRight), Keys{"Right"});
}

// B in a wait is Esc (back to the menu after a round), A is Enter.
TEST_F(PadTest, WaitButtonsKeepTheirKeys) {
    Plug(1);
    for (auto [button, name] :
         {std::pair{SDL_CONTROLLER_BUTTON_B, "Esc"}, std::pair{SDL_CONTROLLER_BUTTON_A, "Enter"}}) {
        P(1).AtNextLooks({[&, button = button] { P(1).Button(button, true); }});
        EXPECT_EQ(Name(platform::ReadKey()), name);
        EXPECT_EQ(Release(P(1), button), Keys{});
    }
}

// Keyboard and pads fill the one buffer: 15 keys, the 16th is dropped,
// whichever sent it.
TEST_F(PadTest, SharesTheBufferWithTheKeyboard) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::SetGraphicsMode();  // a window (that shows nowhere) takes the keyboard
    Plug(1);
    for (int i = 0; i < 12; ++i) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.state = SDL_PRESSED;
        key.key.keysym.sym = SDLK_x;
        key.key.keysym.scancode = SDL_SCANCODE_X;
        SDL_PushEvent(&key);
    }
    Look();
    for (bool down : {true, false, true, false}) {
        P(1).Button(kLeft, down);
        Look();
    }
    Keys expected(12, "x");
    for (const char* k : {"1", "1", "1"}) expected.push_back(k);
    EXPECT_EQ(Read(), expected);
    EXPECT_EQ(Press(P(1), kRight), Keys{"2"});
}

// The name in SDL's mapping for a controller id, or "" if it has none.
std::string MappingName(const char* id) {
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(id));
    if (!mapping) return "";
    std::string text = mapping;
    SDL_free(mapping);
    const auto first = text.find(',');
    return text.substr(first + 1, text.find(',', first + 1) - first - 1);
}

// Mapping files: good lines are SDL's from then on, lines for another
// platform are skipped, bad lines give one error line for the file, and the
// file is no worse for them.
TEST(PadMappings, FileLinesAndErrors) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    constexpr const char* kHere = "03000000123400005678000001000000";
    constexpr const char* kElsewhere = "03000000123400009abc000001000000";
    ASSERT_EQ(MappingName(kHere), "");

    const auto folder = std::filesystem::path(testing::TempDir()) / ("zelko-pads-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "gamecontrollerdb.txt";
    std::ofstream(file) << "# pads for the game\n"
                        << "\n"
                        << "not a mapping at all\n"
                        << kHere << ",Plain Stick,a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n"
                        << kElsewhere << ",Elsewhere,a:b0,platform:Windows,\n"
                        << "xyz,Short Id,a:b0,\n";
    EXPECT_EQ(platform::sdl::LoadMappingFile(file),
              file.string() + ": line 3 is not a controller mapping (it has no fields); 1 more such lines skipped");
    EXPECT_EQ(MappingName(kHere), "Plain Stick");
    EXPECT_EQ(MappingName(kElsewhere), "");

    EXPECT_EQ(platform::sdl::LoadMappingFile(folder / "none.txt"), std::nullopt);
    EXPECT_EQ(platform::sdl::LoadMappingFile(folder), folder.string() + ": cannot read it (it is a folder)");
    std::filesystem::remove_all(folder);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// SDL_GAMECONTROLLERCONFIG: its mappings count, and its bad lines are
// reported the way a file's are, when the host starts.
TEST(PadMappings, EnvironmentVariable) {
    setenv("SDL_GAMECONTROLLERCONFIG", "03000000123400005678000001000000,Env Pad,a:b0,\nnot a mapping\n", 1);
    testing::internal::CaptureStderr();
    Look();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zelko: SDL_GAMECONTROLLERCONFIG: line 2 is not a controller mapping (it has no fields)\n");
    EXPECT_EQ(MappingName("03000000123400005678000001000000"), "Env Pad");
}

}  // namespace
