// F12: the picture as it is shown, saved as two PNG files in the player's
// pictures folder: 320 x 200 in the exact colours of the colour table, and
// one at the size the window shows it. The game's thread only copies the
// picture; a thread of its own scales, encodes and writes it.
#pragma once

#include <SDL.h>

#include <array>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"

namespace platform::sdl {

inline bool IsScreenshotKey(SDL_Keycode key) { return key == SDLK_F12; }

// The pictures folder of the XDG user directories: XDG_PICTURES_DIR from
// user-dirs.dirs (in XDG_CONFIG_HOME, else ~/.config), else from the
// environment; the current folder when none is set or it does not exist.
std::filesystem::path PicturesFolder();
// The same, from the given settings (each may be null).
std::filesystem::path PicturesFolderFrom(const char* configHome, const char* home, const char* pictures);

// "zelko-2026-12-16-204503": the file names' common part, by local time.
std::string ScreenshotStem(const std::tm& when);

// The picture at the moment F12 was pressed.
struct Snapshot {
    std::array<uint8_t, kScreenBytes> vram;
    std::array<uint8_t, kDacBytes> dac;
    int scaledWidth, scaledHeight;
    std::time_t when;
};

// 320 x 200 RGB: video memory through the colour table, v shown as round(v x 255 / 63).
std::vector<uint8_t> ExactPixels(const Snapshot& shot);
// The picture as the window shows it, sharp-bilinear at scaledWidth x scaledHeight.
std::vector<uint8_t> ScaledPixels(const Snapshot& shot);

// Writes both files of a snapshot into `folder` through temporary names;
// returns the line the terminal shows (where they went, or why not).
std::string SaveScreenshot(const Snapshot& shot, const std::filesystem::path& folder);

// Saves snapshots in turn on its own thread. Destroying it finishes the
// ones still queued.
class ScreenshotWriter {
public:
    ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    // Returns at once; false when too many are still waiting to be written.
    bool Take(const Machine& machine, int scaledWidth, int scaledHeight);

private:
    static constexpr std::size_t kMaxWaiting = 4;
    void Run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Snapshot> waiting_;
    std::jthread worker_;  // last: it starts once the rest is ready
};

// The host's F12: a screenshot of what the machine shows now.
void TakeScreenshot(const Machine& machine, int scaledWidth, int scaledHeight);

}  // namespace platform::sdl
