// Keys typed at the terminal before the window opens, and the terminal's
// settings coming back on every way out.
#include "platform/sdl/input/terminal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "child.h"
#include "platform/platform.h"

namespace {

using platform::Keystroke;
using platform::sdl::EscapeDecoder;
using zelko_test::ChildOutcome;
using zelko_test::RunInChild;

// One input and the two places its keys may come out: keys gathers what Feed returns over all the
// bytes, flushed what a single Flush returns after the last one.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<Keystroke> keys;     // as the bytes arrive
    std::vector<Keystroke> flushed;  // when nothing more comes
};

constexpr Keystroke kEsc{27, 1};
// A key without a character has ascii 0 and is told apart by its scan code alone: Up is {0, 72}.
Keystroke Ext(uint8_t scan) { return {0, scan}; }

// Writes both numbers of each key, so that control characters stay readable in a failure: {'q',
// 16} becomes "(113,16)".
std::string Show(const std::vector<Keystroke>& keys) {
    std::string s;
    for (auto k : keys) s += "(" + std::to_string(k.ascii) + "," + std::to_string(k.scan) + ")";
    return s;
}

TEST(EscapeDecoder, TurnsTerminalBytesIntoKeystrokes) {
    // Modifiers are expected to make no difference: Ctrl+Up gives the same key as Up. When adding
    // a case, mind that \x takes in every hex digit that follows; after \x1b a digit or a letter
    // from a to f needs a split literal.
    const DecodeCase cases[] = {
        {"letter", "a", {{'a', 30}}, {}},
        {"capital", "Q", {{'Q', 16}}, {}},
        {"digit", "7", {{'7', 8}}, {}},
        {"Enter as CR", "\r", {{13, 28}}, {}},
        {"Enter as LF", "\n", {{13, 28}}, {}},
        {"Backspace as DEL", "\x7f", {{8, 14}}, {}},
        {"Tab and Space", "\t ", {{9, 15}, {32, 57}}, {}},
        {"other printable keys are ignored", "!,.", {}, {}},
        {"lone Esc waits for what follows", "\x1b", {}, {kEsc}},
        {"two Escs", "\x1b\x1b", {kEsc}, {kEsc}},
        {"Esc then a letter", "\x1bq", {kEsc, {'q', 16}}, {}},
        {"Up", "\x1b[A", {Ext(72)}, {}},
        {"Down", "\x1b[B", {Ext(80)}, {}},
        {"Right", "\x1b[C", {Ext(77)}, {}},
        {"Left", "\x1b[D", {Ext(75)}, {}},
        {"Up, application mode", "\x1bOA", {Ext(72)}, {}},
        {"Left, application mode", "\x1bOD", {Ext(75)}, {}},
        {"Ctrl+Up", "\x1b[1;5A", {Ext(72)}, {}},
        {"Home", "\x1b[H", {Ext(71)}, {}},
        {"End", "\x1b[F", {Ext(79)}, {}},
        {"Home, application mode", "\x1bOH", {Ext(71)}, {}},
        {"Home, VT220", "\x1b[1~", {Ext(71)}, {}},
        {"End, VT220", "\x1b[4~", {Ext(79)}, {}},
        {"Home, rxvt", "\x1b[7~", {Ext(71)}, {}},
        {"Ins", "\x1b[2~", {Ext(82)}, {}},
        {"Del", "\x1b[3~", {Ext(83)}, {}},
        {"Shift+Del", "\x1b[3;2~", {Ext(83)}, {}},
        {"PgUp", "\x1b[5~", {Ext(73)}, {}},
        {"PgDn", "\x1b[6~", {Ext(81)}, {}},
        {"F1", "\x1bOP", {Ext(59)}, {}},
        {"F4", "\x1bOS", {Ext(62)}, {}},
        {"Shift+F1", "\x1b[1;2P", {Ext(59)}, {}},
        {"F1, VT220", "\x1b[11~", {Ext(59)}, {}},
        {"F1, Linux console", "\x1b[[A", {Ext(59)}, {}},
        {"F5, Linux console", "\x1b[[E", {Ext(63)}, {}},
        {"F5", "\x1b[15~", {Ext(63)}, {}},
        {"F6", "\x1b[17~", {Ext(64)}, {}},
        {"F10", "\x1b[21~", {Ext(68)}, {}},
        {"F11 is not the game's", "\x1b[23~", {}, {}},
        {"F12 is not the game's", "\x1b[24~", {}, {}},
        {"Shift+Tab is swallowed whole", "\x1b[Z", {}, {}},
        {"paste marker is swallowed whole", "\x1b[200~", {}, {}},
        {"terminal report is swallowed whole", "\x1b[?1;2c", {}, {}},
        {"keypad Enter, application mode", "\x1bOM", {{13, 28}}, {}},
        {"keypad 0, application mode", "\x1bOp", {{'0', 11}}, {}},
        {"keys after a sequence", "\x1b[Ax\x1b[Bq", {Ext(72), {'x', 45}, Ext(80), {'q', 16}}, {}},
        {"a sequence cut short is not Esc", "\x1b[", {}, {}},
        {"Esc inside a sequence starts a new one", "\x1b[1\x1b[C", {Ext(77)}, {}},
    };
    for (const auto& c : cases) {
        // A new decoder for each case, so that an unfinished sequence cannot spill into the next
        // one.
        EscapeDecoder decoder;
        std::vector<Keystroke> keys, flushed;
        for (char byte : c.bytes) {
            auto batch = decoder.Feed(static_cast<uint8_t>(byte));
            // Only the first count entries are valid. One byte can bring several keys: in "\x1bq"
            // the Esc gives nothing at first, then q brings both Esc and q.
            keys.insert(keys.end(), batch.keys.begin(), batch.keys.begin() + batch.count);
        }
        // Stands for the silence after the last byte. It turns a waiting Esc into a key, but a
        // sequence cut short, such as "\x1b[", gives none.
        auto batch = decoder.Flush();
        flushed.assign(batch.keys.begin(), batch.keys.begin() + batch.count);
        EXPECT_EQ(Show(keys), Show(c.keys)) << c.name;
        EXPECT_EQ(Show(flushed), Show(c.flushed)) << c.name;
        EXPECT_FALSE(decoder.Pending()) << c.name;
    }
}

// Starts the host and checks that the terminal now hands over keys at once,
// unechoed, with Ctrl+C still working.
void StartHost() {
    // The tests look for this exact text at the start of the child's output, so a scenario must
    // not print anything earlier.
    platform::ConsoleWrite("ZELKO 1.00\n");
    termios now{};
    tcgetattr(STDIN_FILENO, &now);
    // No case expects exit code 90, so a wrong terminal mode cannot pass for a proper way out.
    // _exit leaves at once, without running exit handlers.
    if ((now.c_lflag & (ICANON | ECHO)) != 0 || (now.c_lflag & ISIG) == 0) _exit(90);
}

// A case ends either by exit code or by signal: signal 0 means exitCode counts, otherwise exitCode
// is not looked at. The scenario is a plain function pointer, so its lambda cannot capture
// anything.
struct WayOut {
    const char* name;
    void (*scenario)();
    int exitCode;  // or -1
    int signal;    // or 0
};

TEST(Terminal, SettingsComeBackOnEveryWayOut) {
    const WayOut cases[] = {
        {"normal end",
         [] {
             StartHost();
             // Unlike _exit, this runs the exit handlers.
             std::exit(0);
         },
         0, 0},
        {"Exit",
         [] {
             StartHost();
             platform::Exit(3);
         },
         3, 0},
        {"run-time error",
         [] {
             StartHost();
             platform::RuntimeError(2, "ZELKO.PIC: not found", nullptr);
         },
         2, 0},
        {"Ctrl+C",
         [] {
             StartHost();
             // The child must really die of the signal, not turn it into an exit code; the parent
             // checks this with WIFSIGNALED.
             raise(SIGINT);
         },
         -1, SIGINT},
        {"terminate",
         [] {
             StartHost();
             raise(SIGTERM);
         },
         -1, SIGTERM},
        {"hang-up",
         [] {
             StartHost();
             raise(SIGHUP);
         },
         -1, SIGHUP},
        {"crash",
         [] {
             rlimit none{0, 0};
             // The crash is deliberate, so it should leave no core file behind.
             setrlimit(RLIMIT_CORE, &none);
             StartHost();
             raise(SIGSEGV);
         },
         -1, SIGSEGV},
        {"no display for the window",
         [] {
             // All three go: the first two name a display, and the third could make SDL choose a
             // driver that needs none.
             unsetenv("DISPLAY");
             unsetenv("WAYLAND_DISPLAY");
             unsetenv("SDL_VIDEODRIVER");
             StartHost();
             platform::SetGraphicsMode();
         },
         1, 0},
    };
    // A sanitizer build handles crashes itself; the host then leaves them alone.
    struct sigaction segv {};
    // With a null new action this only asks for the current handler and changes nothing.
    sigaction(SIGSEGV, nullptr, &segv);
    const bool crashesAreOurs = segv.sa_handler == SIG_DFL;
    for (const auto& c : cases) {
        if (c.signal == SIGSEGV && !crashesAreOurs) continue;
        ChildOutcome o = RunInChild(c.scenario, true);
        if (c.signal) {
            EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == c.signal) << c.name << " status " << o.status;
        } else {
            EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == c.exitCode)
                << c.name << " status " << o.status << ": " << o.err;
        }
        // The local flags hold ICANON, ECHO and ISIG. VMIN is compared separately because it lives
        // among the control characters and could stay changed while the flags look right.
        EXPECT_EQ(o.after.c_lflag, o.before.c_lflag) << c.name;
        EXPECT_EQ(o.after.c_cc[VMIN], o.before.c_cc[VMIN]) << c.name;
        EXPECT_EQ(o.out.rfind("ZELKO 1.00\n", 0), 0u) << c.name << ": " << o.out;
    }
}

TEST(Terminal, RunTimeErrorReportsOnBothStreams) {
    ChildOutcome o = RunInChild(
        [] {
            StartHost();
            // The address shows how it is split for printing: the high 16 bits, 1234, then the low
            // 16 bits, ABCD.
            platform::RuntimeError(2, "ZELKO.PIC: No such file or directory",
                                   reinterpret_cast<const void*>(0x1234ABCDu));
        },
        true);
    // Both streams are compared whole: the number and address go to standard output, the text to
    // standard error, and neither may appear twice.
    EXPECT_EQ(o.out, "ZELKO 1.00\nRuntime error 2 at 1234:ABCD.\n");
    EXPECT_EQ(o.err, "zelko: ZELKO.PIC: No such file or directory\n");
}

// Where the program started without a display puts its temporary files.
std::string gNoDisplayTemp;

TEST(Terminal, WithoutADisplayTheGamesOwnLineIsAllThatIsSaid) {
    // No display of any kind, nor a session's runtime folder (a plain
    // console, a remote shell): the libraries SDL asks say nothing before
    // the game's line, and nothing is left behind.
    char folder[] = "/tmp/zelko-no-display-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The lambda below captures nothing, so the path reaches it through this global, which must be
    // set before the child starts.
    gNoDisplayTemp = folder;
    ChildOutcome o = RunInChild(
        [] {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"})
                unsetenv(name);
            // Temporary files are steered into a folder that starts empty, so that leftovers can
            // be noticed at the end.
            setenv("TMPDIR", gNoDisplayTemp.c_str(), 1);
            // On success the real program takes the child's place and the next line is never
            // reached. If it cannot be started, 127 fails the check for exit code 1.
            execl(ZELKO_PROGRAM, ZELKO_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        },
        true);
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 1) << o.status << ": " << o.err;
    EXPECT_EQ(o.out.rfind("ZELKO 1.00\n", 0), 0u) << o.out;
    // Compared whole, so a single extra line from a library fails the test.
    EXPECT_EQ(o.err, "zelko: no display to open the window on (is DISPLAY set?)\n");
    // rmdir removes only an empty folder, so it both cleans up and proves that no file was left.
    EXPECT_EQ(rmdir(folder), 0) << "the program left files in " << folder;
}

TEST(Terminal, KeysTypedBeforeTheStartReachTheBuffer) {
    // Down, q, Esc on its own: typed while the program was still loading.
    ChildOutcome o = RunInChild(
        [] {
            StartHost();
            std::string got;
            // Four reads for three keys: Down has no character and takes two, 0 and then its scan
            // code 80. Then come 113 for q and 27 for Esc.
            for (int i = 0; i < 4; ++i) got += std::to_string(platform::ReadKey()) + " ";
            // Nothing may be left over; a stray byte of the arrow's sequence would show up as
            // "more".
            got += platform::KeyPressed() ? "more" : "end";
            platform::ConsoleWrite(got + "\n");
            platform::Exit(0);
        },
        true, "\x1b[Bq\x1b");
    EXPECT_EQ(o.out, "ZELKO 1.00\n0 80 113 27 end\n");
    EXPECT_EQ(o.after.c_lflag, o.before.c_lflag);
}

}  // namespace
