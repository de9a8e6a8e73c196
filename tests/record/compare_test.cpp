// zelko-replay --compare on pairs of real recordings: two headless games
// with the same keys, the second with one keystroke more (or its window
// closed) at a known frame. The tool must name exactly the frame at which
// the games first differ and what differs there, and refuse bad files with
// one line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/machine.h"
#include "record/recorder.h"
#include "record/recording_file.h"
#include "support/harness.h"

using namespace zelko_test;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

ToolRun CompareTool(const std::string& a, const std::string& b) {
    const std::string tool = (fs::path(ZELKO_BUILD_DIR) / "zelko-replay").string();
    FILE* pipe = popen((tool + " --compare '" + a + "' '" + b + "' 2>err.txt").c_str(), "r");
    ToolRun run;
    if (!pipe) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> err = ReadFileBytes("err.txt");
    run.err.assign(err.begin(), err.end());
    return run;
}

// A two-player match: the top bat set moving and stopped, then Esc in the
// rally, which ends the program.
constexpr uint64_t kEscFrame = 400;
void Keys() {
    headless::KeyAtMs(8000, 'p');
    headless::KeyAtFrame(250, '1');
    headless::KeyAtFrame(280, '1');
    headless::KeyAtFrame(kEscFrame, 27);
}

// Records the game into `path`; `everyFrame` may add to it.
void RecordGame(const std::string& path, const headless::Observer& observer = {}) {
    headless::Reset({18, 30, 0, 0});
    Keys();
    ASSERT_TRUE(record::StartRecording(path));
    headless::SetObserver(observer);
    RunZelko();
    headless::SetObserver({});
}

// The round's first frame: the field drawn, still black, the fade in to come.
uint64_t RoundStart() {
    uint64_t first = 0;
    RecordGame("probe.zrec", {.onPresent = [&](uint64_t frame) {
                   if (first == 0 && gs.cursorFrame == kMenuPlay) first = frame;
               }});
    return first;
}

class CompareTest : public ::testing::Test {
protected:
    void SetUp() override { fs::copy_file(BuiltPic(), dir_.path() / "ZELKO.PIC"); }
    void TearDown() override {
        record::EndRecorder();
        ResetGameState();
    }
    ScopedWorkDir dir_;
};

TEST_F(CompareTest, NamesTheFrameAndWhatDiffersThere) {
    const uint64_t round = RoundStart();
    ASSERT_GT(round, 0u);
    RecordGame("a.zrec");
    const uint64_t frames = record::LoadRecording("a.zrec").recording.frames;
    ASSERT_EQ(frames, kEscFrame);

    // B: the same game with a keystroke pushed as frame `at` is presented
    // (the menu and the rally read keys after showing a frame), or with the
    // window closed on the way to the frame after `at`.
    auto keyAt = [](uint64_t at, uint8_t ascii, uint8_t scan = 0) {
        return [=] {
            RecordGame("b.zrec", {.onPresent = [=](uint64_t frame) {
                           if (frame == at) platform::PushKeystroke(ascii, scan);
                       }});
        };
    };
    auto closeAfter = [](uint64_t at) {
        return [=] {
            RecordGame("b.zrec", {.onTime = [=](uint64_t) {
                           if (headless::FramesPresented() < at) return;
                           record::WindowClosed();
                           if (auto quit = platform::TheMachine().quitHandler) quit();
                           platform::SetTextMode();
                           platform::Exit(0);
                       }});
        };
    };
    const auto frame = [](uint64_t n) { return "first difference: frame " + std::to_string(n) + " "; };
    const std::string none = "no difference";
    struct Case {
        const char* name;
        std::function<void()> makeB;
        int exitCode;
        std::vector<std::string> said;    // parts of the output
        std::vector<std::string> unsaid;  // must not be in it
        std::string error;                // the error stream
    };
    const Case cases[] = {
        {"the same keys",
         [] { RecordGame("b.zrec"); },
         0,
         {"no difference: the games agree at all " + std::to_string(frames) + " frames and at the end"},
         {"note"},
         ""},
        // The cursor moves at once: the cursor field and its picture.
        {"Down in the menu",
         keyAt(round - 10, 0, kScanDown),
         3,
         {frame(round - 9), "gs.cursor: A 0, B 1", "video memory: ", "all within x "},
         {"keyboard buffer", none},
         ""},
        // A bat key only sets the bat's target; it moves from the next frame.
        {"a bat key in the rally",
         keyAt(round + 100, '2'),
         3,
         {frame(round + 101), "gs.paddleTarget[0]: A 0, B ", "gs.menuKey: A "},
         {"keyboard buffer", "video memory", none},
         ""},
        // During the fade the game reads no keys: the key waits in the
        // buffer, seen at the rally's first frame, and nothing else differs.
        {"a key waiting through the fade",
         keyAt(round, 'x'),
         3,
         {frame(round + 1), "keyboard buffer: A empty; B 'x'"},
         {"gs.", "video memory", "colour table", none},
         ""},
        // One machine left early: they agree as far as both went.
        {"a window closed early",
         closeAfter(round + 50),
         0,
         {"no difference up to frame " + std::to_string(round + 50) + ", the end of the shorter replay"},
         {"first difference"},
         ""},
        // The games agree, but B's replay is not what B's machine showed:
        // the comparison cannot vouch for that machine.
        {"a recording whose own check differs",
         [] {
             record::Recording r = record::LoadRecording("a.zrec").recording;
             r.checks.back() ^= 1;
             WriteFileBytes("b.zrec", record::Encode(r));
         },
         1,
         {"no difference: the games agree at all " + std::to_string(frames) + " frames"},
         {},
         "zelko-replay: b.zrec: differs from the recording at frame " +
             std::to_string(frames / record::kCheckInterval * record::kCheckInterval)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.makeB();
        const ToolRun run = CompareTool("a.zrec", "b.zrec");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        if (c.error.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        for (const std::string& part : c.said)
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        for (const std::string& part : c.unsaid)
            EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
}

// Two machines whose ZELKO.PIC files differ by a pixel of the menu picture
// go out of step as soon as the menu is drawn. Each recording is replayed
// with the artwork it names, wherever the game would find it: here A's
// beside the tool, B's in the current folder.
TEST_F(CompareTest, EachRecordingReplaysWithTheArtworkItNames) {
    RecordGame("a.zrec");
    constexpr std::size_t kPixel = 2 * 320 + 2;  // x 2, y 2 of the menu picture, ZELKO.PIC's first
    std::vector<uint8_t> pic = ReadFileBytes("ZELKO.PIC");
    const unsigned before = pic[kPixel];
    pic[kPixel] ^= 1;
    fs::create_directory("odd");
    WriteFileBytes("odd/ZELKO.PIC", pic);
    fs::current_path("odd");
    RecordGame("b.zrec");
    const ToolRun run = CompareTool("../a.zrec", "b.zrec");
    fs::current_path(dir_.path());

    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::string builtPic = (fs::path(ZELKO_BUILD_DIR) / "ZELKO.PIC").string();
    for (const std::string& part :
         {"note: recorded with different ZELKO.PIC files: A " + record::Describe(record::FingerprintOf("ZELKO.PIC")) +
              " (" + builtPic + "), B " + record::Describe(record::FingerprintOf("odd/ZELKO.PIC")) + " (ZELKO.PIC)\n",
          std::string("first difference: frame 1 "),
          "  video memory: 1 byte differs, the first at offset " + std::to_string(kPixel) + " (x 2, y 2: A " +
              std::to_string(before) + ", B " + std::to_string(before ^ 1) + "); all within x 2..2, y 2..2\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

TEST_F(CompareTest, BadFilesAreRefusedWithOneLine) {
    RecordGame("a.zrec");
    WriteFileBytes("notes.zrec", {'h', 'e', 'l', 'l', 'o', '\n'});
    record::Recording otherPic = record::LoadRecording("a.zrec").recording;
    otherPic.pic.crc ^= 1;
    WriteFileBytes("other-pic.zrec", record::Encode(otherPic));
    struct Case {
        const char* a;
        const char* b;
        const char* error;  // how the line starts
    };
    // Each names the file and why, in one line.
    const Case cases[] = {
        {"a.zrec", "missing.zrec", "zelko-replay: missing.zrec: No such file"},
        {"notes.zrec", "a.zrec", "zelko-replay: notes.zrec: "},
        {"a.zrec", "other-pic.zrec", "zelko-replay: other-pic.zrec: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        const ToolRun run = CompareTool(c.a, c.b);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.find(c.error), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
