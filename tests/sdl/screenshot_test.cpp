// F12's pieces: which folder, and the files written there.
#include "platform/sdl/picture/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/picture/scaler.h"

namespace {

namespace fs = std::filesystem;
using platform::sdl::PicturesFolderFrom;
using platform::sdl::SaveScreenshot;
using platform::sdl::Snapshot;

// A fresh folder for one test, made by the constructor and removed with all its contents by the
// destructor. As a local it is also cleaned up when a failed ASSERT leaves the test early.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string name = (fs::temp_directory_path() / "zelko-shot-test-XXXXXX").string();
        // mkdtemp writes the chosen letters over the six X's, so it needs the writable buffer of a
        // named string. It returns that same buffer, and path takes its own copy before the string
        // goes.
        path = mkdtemp(name.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overloads report failure without throwing, since an exception out of a
        // destructor would end the whole test program. Only the top folder gets its rights back
        // here; an empty read-only folder inside it needs none, because removing it takes write
        // permission on its parent.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

// Streams do not create folders, so the parents come first. The stream is a temporary: the text is
// flushed and the file closed at the end of the statement, before the code under test reads it.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(PicturesFolder, FollowsUserDirsThenTheEnvironmentElseTheCurrentFolder) {
    TempDir t;
    const fs::path home = t.path / "home", pictures = home / "Bilder", elsewhere = t.path / "elsewhere";
    fs::create_directories(pictures);
    fs::create_directories(elsewhere);
    const fs::path here = fs::current_path();
    struct Case {
        const char* name;
        std::string userDirs;  // contents of ~/.config/user-dirs.dirs; "-" for no file
        const char* env;       // XDG_PICTURES_DIR
        fs::path want;
    };
    const std::string absolute = "XDG_PICTURES_DIR=\"" + elsewhere.string() + "\"\n";
    const Case cases[] = {
        {"$HOME form",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         nullptr, pictures},
        {"absolute path", absolute, nullptr, elsewhere},
        {"the file wins over the environment", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", elsewhere.c_str(), pictures},
        {"no file: the environment", "-", elsewhere.c_str(), elsewhere},
        {"no entry in the file: the environment", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", elsewhere.c_str(), elsewhere},
        {"a relative path is not a folder", "XDG_PICTURES_DIR=\"Bilder\"\n", nullptr, here},
        {"a relative environment value neither", "-", "Bilder", here},
        {"a folder that does not exist", "XDG_PICTURES_DIR=\"$HOME/Missing\"\n", nullptr, here},
        {"nothing set", "-", nullptr, here},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case marked "-" would find the file an earlier case had written.
        fs::remove_all(home / ".config");
        if (c.userDirs != "-") Write(home / ".config" / "user-dirs.dirs", c.userDirs);
        EXPECT_EQ(PicturesFolderFrom(nullptr, home.c_str(), c.env), c.want);
    }
    // XDG_CONFIG_HOME moves the file.
    Write(t.path / "config" / "user-dirs.dirs", absolute);
    // The last case above left no file under home and the environment value is null, so only the
    // moved file can lead to elsewhere.
    EXPECT_EQ(PicturesFolderFrom((t.path / "config").c_str(), home.c_str(), nullptr), elsewhere);
}

// Gives the same snapshot on every call, because the generator has a fixed seed.
Snapshot Pattern() {
    Snapshot shot{};
    std::mt19937 random(12);
    for (auto& v : shot.dac) v = static_cast<uint8_t>(random() % 256);  // high bits must be dropped
    // 7 shares no factor with 256, so 256 neighbours in a row use every colour once. Row 1 starts
    // at (2240 + 1) % 256 = 193.
    for (int i = 0; i < platform::kScreenBytes; ++i) shot.vram[i] = static_cast<uint8_t>((i * 7 + i / 320) % 256);
    // 1000/320 and 750/200 are 3.125 and 3.75; neither is whole, so the scaled picture has mixed
    // pixels as well as plain ones.
    shot.scaledWidth = 1000;
    shot.scaledHeight = 750;
    shot.when = 1797446705;  // a fixed moment: both shots below share it
    return shot;
}

// Returns rows packed at three bytes a pixel. On failure the result is empty and width and height
// keep their old values, so callers check the size before they index.
std::vector<uint8_t> ReadRgb(const fs::path& file, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    // Must stand between the two read calls: the first fills in the file's own format, and
    // PNG_IMAGE_SIZE depends on the one chosen here.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

std::vector<fs::path> Files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename());
    // The directory iterator promises no order, so a comparison with a fixed list needs this.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Screenshot, WritesTheExactColoursAndTheScaledPictureUnderFreeNames) {
    TempDir t;
    const Snapshot shot = Pattern();
    const auto start = std::chrono::steady_clock::now();
    const std::string first = SaveScreenshot(shot, t.path);
    const auto took = std::chrono::steady_clock::now() - start;
    std::cout << "both files written in " << std::chrono::duration<double, std::milli>(took).count() << " ms\n";
    // The same snapshot has the same moment and so the same stem; this save has to find another
    // name and leave the first pair alone.
    const std::string second = SaveScreenshot(shot, t.path);

    std::tm local{};
    localtime_r(&shot.when, &local);
    const std::string stem = platform::sdl::ScreenshotStem(local);
    EXPECT_EQ(first, "screenshot saved as " + (t.path / (stem + ".png")).string() + " and " + stem + "-1000x750.png");
    EXPECT_NE(second.find(stem + "-2.png"), std::string::npos) << second;
    // Listed in sorted order, as Files returns them: '-' comes before '.', so the plain name is
    // last.
    const std::vector<fs::path> want = {stem + "-1000x750.png", stem + "-2-1000x750.png", stem + "-2.png",
                                        stem + ".png"};
    EXPECT_EQ(Files(t.path), want);  // and no temporary file

    int w = 0, h = 0;
    const auto exact = ReadRgb(t.path / (stem + ".png"), w, h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    int wrong = 0;
    // Counts mismatches so that a bad file gives one failure, not thousands. Pixel 1 holds 7, for
    // example, so its colour is at dac[21] to dac[23].
    for (int i = 0; i < platform::kScreenBytes; ++i)
        for (int k = 0; k < 3; ++k) wrong += exact[i * 3 + k] != platform::Expand6(shot.dac[shot.vram[i] * 3 + k]);
    EXPECT_EQ(wrong, 0);
    const auto scaled = ReadRgb(t.path / (stem + "-1000x750.png"), w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 750);
    // Shows that the file holds what ScaledPixels returns; the scaling itself is not judged here.
    EXPECT_EQ(scaled, platform::sdl::ScaledPixels(shot));
}

TEST(Screenshot, AFolderThatCannotBeWrittenIsOneLineAndLeavesNothing) {
    TempDir t;
    // Root writes into any folder, but into /proc nobody does.
    fs::path locked = t.path / "locked";
    fs::create_directory(locked);
    // Reading and searching stay allowed, so Files can still list the folder afterwards.
    chmod(locked.c_str(), 0555);
    if (geteuid() == 0) locked = "/proc";
    const std::string line = SaveScreenshot(Pattern(), locked);
    // rfind from position 0 tests for a prefix; the system's reason after the colon is left open.
    EXPECT_EQ(line.rfind("cannot save the screenshot in " + locked.string() + ": ", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    if (geteuid() != 0) {
        EXPECT_TRUE(Files(locked).empty());
    }
}

}  // namespace
