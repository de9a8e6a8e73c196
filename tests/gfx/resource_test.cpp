// ZELKO.PIC as it may be found: missing, short, long, a folder, protected,
// or something that is not a file at all (a pipe, a device, a terminal).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "support/harness.h"

using namespace zelko_test;
namespace fs = std::filesystem;

namespace {

enum class Setup {
    Missing,
    Empty,
    OneByteShort,
    ExactSize,
    Longer,
    Directory,
    ReadOnly,
    Unreadable,
    Fifo,
    EndlessDevice,
    Terminal
};

struct FileCase {
    const char* name;
    Setup setup;
    int exitCode;        // 0: the file loads and the menu quits normally
    const char* reason;  // what the line on the error stream must say, if anything
};

// The terminal that ZELKO.PIC points to in the Terminal case; kept open
// for the run.
int gTerminalMaster = -1;

void Prepare(Setup setup) {
    const auto pic = ReadFileBytes(BuiltPic());
    ASSERT_EQ(pic.size(), 253056u);
    switch (setup) {
        case Setup::Missing: break;
        case Setup::Empty: WriteFileBytes("ZELKO.PIC", {}); break;
        case Setup::OneByteShort: WriteFileBytes("ZELKO.PIC", {pic.begin(), pic.end() - 1}); break;
        case Setup::ExactSize:
        case Setup::ReadOnly:
        case Setup::Unreadable: WriteFileBytes("ZELKO.PIC", pic); break;
        case Setup::Longer: {
            auto longer = pic;
            longer.resize(pic.size() + 5000, 0xEE);
            WriteFileBytes("ZELKO.PIC", longer);
            break;
        }
        case Setup::Directory: fs::create_directory("ZELKO.PIC"); break;
        case Setup::Fifo: ASSERT_EQ(mkfifo("ZELKO.PIC", 0644), 0); break;
        case Setup::EndlessDevice: fs::create_symlink("/dev/zero", "ZELKO.PIC"); break;
        case Setup::Terminal:
            gTerminalMaster = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(gTerminalMaster, 0);
            ASSERT_EQ(grantpt(gTerminalMaster), 0);
            ASSERT_EQ(unlockpt(gTerminalMaster), 0);
            fs::create_symlink(ptsname(gTerminalMaster), "ZELKO.PIC");
            break;
    }
    if (setup == Setup::ReadOnly) chmod("ZELKO.PIC", 0444);
    if (setup == Setup::Unreadable) chmod("ZELKO.PIC", 0);
}

// Checks one run; returns a description of what was wrong, or "".
std::string CheckRun(const FileCase& c) {
    headless::Reset();
    headless::KeyAtMs(8000, 'q');
    RunResult r = RunZelko();
    std::string wrong;
    if (r.exitCode != c.exitCode)
        wrong += "exit code " + std::to_string(r.exitCode) + " instead of " + std::to_string(c.exitCode) + "; ";
    if (c.exitCode == 0) return wrong;
    static const std::regex report(R"(ZELKO 1\.00\nRuntime error (\d+) at [0-9A-F]{4}:[0-9A-F]{4}\.\n)");
    std::smatch m;
    if (!std::regex_match(r.console, m, report) || m[1] != std::to_string(c.exitCode))
        wrong += "console was '" + r.console + "'; ";
    if (r.errors.find("ZELKO.PIC") == std::string::npos) wrong += "no reason on stderr; ";
    if (c.reason && r.errors.find(c.reason) == std::string::npos)
        wrong += "reason was '" + r.errors + "', want it to say '" + c.reason + "'; ";
    if (r.graphicsSwitches != 0) wrong += "switched to graphics; ";
    return wrong;
}

}  // namespace

class ResourceFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ResourceFileTest, LoadsOrFailsWithItsRuntimeError) {
    const FileCase& c = GetParam();
    // Should a read of the file wait for ever (a pipe nobody writes), the
    // alarm ends the suite instead of hanging it.
    alarm(60);
    ScopedWorkDir dir;
    Prepare(c.setup);
    if (c.setup == Setup::Unreadable && geteuid() == 0) {
        // Root reads anything: check the protected file as an ordinary user.
        chmod(dir.path().c_str(), 0755);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(97);
            std::string wrong = CheckRun(c);
            _exit(wrong.empty() ? 0 : 98);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the run as an ordinary user went wrong";
        return;
    }
    EXPECT_EQ(CheckRun(c), "");
    alarm(0);
    if (gTerminalMaster >= 0) close(gTerminalMaster);
    gTerminalMaster = -1;
}

INSTANTIATE_TEST_SUITE_P(Files, ResourceFileTest,
                         ::testing::Values(FileCase{"Missing", Setup::Missing, 2, "not found"},
                                           FileCase{"Empty", Setup::Empty, 100, "too short"},
                                           FileCase{"OneByteShort", Setup::OneByteShort, 100, "too short"},
                                           FileCase{"ExactSize", Setup::ExactSize, 0, nullptr},
                                           FileCase{"Longer", Setup::Longer, 0, nullptr},
                                           FileCase{"Directory", Setup::Directory, 5, "is a directory"},
                                           FileCase{"WriteProtected", Setup::ReadOnly, 0, nullptr},
                                           FileCase{"Unreadable", Setup::Unreadable, 5, nullptr},
                                           FileCase{"Fifo", Setup::Fifo, 5, "is a FIFO"},
                                           FileCase{"EndlessDevice", Setup::EndlessDevice, 5, "is a character device"},
                                           FileCase{"Terminal", Setup::Terminal, 5, "is a character device"}),
                         [](const auto& info) { return std::string(info.param.name); });
