/*
 * Turns a copied frame into two PNG files, one of the unscaled pixels and one scaled, on a worker
 * thread. TakeScreenshot hands the machine's memory to a ScreenshotWriter, whose Take queues a
 * Snapshot under the mutex; Run takes snapshots off in order and passes them to SaveScreenshot.
 * That writes both pictures under temporary names in the target folder first, and gives them their
 * final names only when both are complete. The queue is the only state the two threads share, so
 * conversion and disk work run without the lock.
 */
#include "platform/sdl/picture/screenshot.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/picture/png_file.h"
#include "platform/picture/scaler.h"
#include "platform/time_of_day.h"

namespace platform::sdl {

namespace fs = std::filesystem;

namespace {

// The value of XDG_PICTURES_DIR in user-dirs.dirs: "$HOME/Pictures" or an
// absolute path in double quotes; anything else is not a folder.
fs::path PicturesFromUserDirs(const fs::path& file, const char* home) {
    // A file that cannot be opened yields no lines, so the result is then an empty path. When
    // several lines set the key, the last usable one wins.
    std::ifstream in(file);
    std::string line;
    fs::path found;
    while (std::getline(in, line)) {
        constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
        std::string_view value = std::string_view(line).substr(start + kKey.size());
        if (value.size() < 2 || value.front() != '"') continue;
        value.remove_prefix(1);
        std::string path;
        for (std::size_t i = 0; i < value.size() && value[i] != '"'; ++i) {
            // A backslash is dropped and the character after it taken as it is, so an escaped
            // quote does not end the value.
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            path += value[i];
        }
        if (path == "$HOME" || path.starts_with("$HOME/")) {
            if (!home || *home != '/') continue;
            // Cutting six characters removes the slash too: "$HOME/Pictures" leaves "Pictures".
            // With the slash left on, the path would count as absolute and replace home instead of
            // extending it. The minimum covers plain "$HOME", five characters long, where
            // substr(6) would throw.
            found = fs::path(home) / path.substr(std::min<std::size_t>(path.size(), 6));
        } else if (path.starts_with("/")) {
            found = path;
        }
    }
    return found;
}

fs::path CurrentFolder() {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    return ec ? fs::path(".") : here;
}

// Writes one PNG under a temporary name in `folder`; returns that name, or
// an empty path with the reason in `error`.
fs::path WriteTemporary(const fs::path& folder, int width, int height, const std::vector<uint8_t>& rgb,
                        std::string& error) {
    // Shared by all calls, so each attempt in this process gets a new number, also when an earlier
    // name was taken.
    static std::atomic<unsigned> counter{0};
    for (int tries = 0; tries < 100; ++tries) {
        const fs::path name =
            folder / (".zelko-shot-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp");
        // O_EXCL makes the call fail rather than open a file that exists, such as one left by an
        // earlier process with the same id; the loop then tries the next number.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = std::strerror(errno);
            return {};
        }
        std::FILE* file = fdopen(fd, "wb");
        if (!file) {
            error = std::strerror(errno);
            // Until fdopen succeeds the descriptor is still ours to close; afterwards fclose
            // closes it. The reason is copied first, as close and unlink may change errno.
            close(fd);
            unlink(name.c_str());
            return {};
        }
        bool ok = WritePng(file, width, height, rgb.data(), error);
        // Buffered bytes may reach the disk only here, so a full disk can show up first in fclose.
        // An error from WritePng is kept, being the earlier one.
        if (std::fclose(file) != 0 && ok) {
            error = std::strerror(errno);
            ok = false;
        }
        if (!ok) {
            unlink(name.c_str());
            return {};
        }
        return name;
    }
    error = "no free temporary name";
    return {};
}

// Renames into place without replacing a file that is there.
bool PlaceFile(const fs::path& from, const fs::path& to, std::string& error) {
    int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // A file system that cannot promise that: the names were free a moment ago.
    if (result != 0 && errno == EINVAL) result = std::rename(from.c_str(), to.c_str());
    if (result != 0) error = std::strerror(errno);
    return result == 0;
}

}  // namespace

fs::path PicturesFolderFrom(const char* configHome, const char* home, const char* pictures) {
    fs::path config;
    if (configHome && *configHome == '/')
        config = configHome;
    else if (home && *home == '/')
        config = fs::path(home) / ".config";
    fs::path folder;
    if (!config.empty()) folder = PicturesFromUserDirs(config / "user-dirs.dirs", home);
    // The environment's value counts only when the file gave no folder. A folder named in the file
    // that does not exist leads to the current folder, not to this value.
    if (folder.empty() && pictures && *pictures == '/') folder = pictures;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return CurrentFolder();
    return folder;
}

fs::path PicturesFolder() {
    return PicturesFolderFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), std::getenv("XDG_PICTURES_DIR"));
}

std::string ScreenshotStem(const std::tm& when) { return "zelko-" + DateTimeStamp(when); }

std::vector<uint8_t> ExactPixels(const Snapshot& shot) {
    std::vector<uint8_t> rgb(static_cast<std::size_t>(kScreenBytes) * 3);
    // Each byte of video memory picks three consecutive table entries: colour 5 reads dac[15],
    // dac[16] and dac[17].
    for (int i = 0; i < kScreenBytes; ++i)
        for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = Expand6(shot.dac[shot.vram[i] * 3 + k]);
    return rgb;
}

std::vector<uint8_t> ScaledPixels(const Snapshot& shot) {
    const int w = shot.scaledWidth, h = shot.scaledHeight;
    SharpScaler scaler;
    scaler.Resize(w, h);
    ColourTable colours;
    // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, which the shifts below rely
    // on: 0xFF102030 becomes the bytes 10, 20, 30 in hexadecimal, and the top byte is dropped.
    BuildColourTable(shot.dac.data(), PixelLayout{16, 8, 0, 0xFF000000u}, colours);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(w) * h);
    scaler.RenderArea(shot.vram.data(), colours, Rect{0, 0, kScreenWidth, kScreenHeight},
                      reinterpret_cast<uint8_t*>(pixels.data()), w * 4);
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    return rgb;
}

std::string SaveScreenshot(const Snapshot& shot, const fs::path& folder) {
    const std::string failed = "cannot save the screenshot in " + folder.string() + ": ";
    std::string error;
    const fs::path exact = WriteTemporary(folder, kScreenWidth, kScreenHeight, ExactPixels(shot), error);
    if (exact.empty()) return failed + error;
    const fs::path scaled = WriteTemporary(folder, shot.scaledWidth, shot.scaledHeight, ScaledPixels(shot), error);
    if (scaled.empty()) {
        unlink(exact.c_str());
        return failed + error;
    }
    std::tm local{};
    // Uses the time stored when the shot was queued, so a delay in writing does not change the
    // name.
    localtime_r(&shot.when, &local);
    const std::string stem = ScreenshotStem(local);
    const std::string size = "-" + std::to_string(shot.scaledWidth) + "x" + std::to_string(shot.scaledHeight);
    // A second shot within the same second gets "-2", and so on.
    for (int n = 1; n <= 99; ++n) {
        const std::string base = n == 1 ? stem : stem + "-" + std::to_string(n);
        const fs::path exactName = folder / (base + ".png"), scaledName = folder / (base + size + ".png");
        std::error_code ec;
        // Both names must be free, so that the pair shares one base: if either file of the plain
        // stem exists, both get "-2", the scaled one with its size after that.
        if (fs::exists(exactName, ec) || fs::exists(scaledName, ec)) continue;
        if (!PlaceFile(exact, exactName, error)) break;
        if (!PlaceFile(scaled, scaledName, error)) {
            // The exact picture already has its final name and stays; only the scaled one's
            // temporary file is removed.
            unlink(scaled.c_str());
            return failed + error + " (" + exactName.filename().string() + " was saved)";
        }
        return "screenshot saved as " + exactName.string() + " and " + scaledName.filename().string();
    }
    unlink(exact.c_str());
    unlink(scaled.c_str());
    return failed + (error.empty() ? "every name for this second is taken" : error);
}

ScreenshotWriter::ScreenshotWriter() : worker_([this](std::stop_token stop) { Run(stop); }) {}

// The shot being written has already left the queue, so up to four more can wait behind it. Sizes
// below 320 x 200 are raised to that.
bool ScreenshotWriter::Take(const Machine& machine, int scaledWidth, int scaledHeight) {
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= kMaxWaiting) return false;
    waiting_.push_back({machine.vram, machine.dac, std::max(scaledWidth, kScreenWidth),
                        std::max(scaledHeight, kScreenHeight), std::time(nullptr)});
    wake_.notify_one();
    return true;
}

void ScreenshotWriter::Run(std::stop_token stop) {
    // The game's frames come first: this thread yields to it on a busy machine.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    for (;;) {
        Snapshot shot;
        {
            // The wait returns false only when a stop is requested and the queue is empty. The
            // lock ends with this block, so Take is not held up while files are written.
            std::unique_lock lock(mutex_);
            // Once asked to stop, what is queued is still written.
            if (!wake_.wait(lock, stop, [this] { return !waiting_.empty(); })) return;
            shot = waiting_.front();
            waiting_.pop_front();
        }
        const std::string line = SaveScreenshot(shot, PicturesFolder());
        std::fprintf(stderr, "zelko: %s\n", line.c_str());
    }
}

void TakeScreenshot(const Machine& machine, int scaledWidth, int scaledHeight) {
    // Created at the first screenshot, which starts the thread; its destruction at normal program
    // exit waits for the queued shots.
    static ScreenshotWriter writer;
    if (!writer.Take(machine, scaledWidth, scaledHeight))
        std::fprintf(stderr, "zelko: screenshot skipped: the ones before are still being written\n");
}

}  // namespace platform::sdl
