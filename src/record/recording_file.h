// Recordings on disk: read with every check of the format, written so that
// the final name only ever holds a whole file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record/recording.h"

namespace record {

// The file's recording, or one line naming what is wrong with it (also when
// it cannot be read). Reads no more than a recording may hold.
Decoded LoadRecording(const std::string& path);

// Writes to a temporary file beside `path`, flushes it to the disk and
// renames it into place; on failure removes the temporary file and returns
// one line naming the problem, else an empty string. With `replace` false an
// existing `path` is left as it is (EEXIST).
std::string WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, bool replace = true);

// Where a recording goes. Opened when recording starts, which refuses (one
// line naming why) a name that is not a regular file or a new name (a
// symbolic link, a FIFO, a device, a folder), the game's own files
// (ZELKO.PIC wherever the game looks for it, and the program, told by device
// and inode), an existing file unless asked to replace it, a file another
// game is recording to (a lock, FILE.lock, held until the recording is
// written), and a folder that cannot take a short recording: the bytes are
// written for real to a temporary file of a unique name beside FILE, which is
// kept open and holds the recording at the end. Nothing else is ever created,
// changed or removed.
class RecordingTarget {
public:
    enum class Existing : uint8_t { Refuse, Replace };

    // Null, with `error` set, when recording to `path` is refused.
    static std::unique_ptr<RecordingTarget> Open(const std::string& path, Existing existing, std::string& error);
    // Without Write: the temporary file and the lock are removed.
    ~RecordingTarget();
    RecordingTarget(const RecordingTarget&) = delete;
    RecordingTarget& operator=(const RecordingTarget&) = delete;

    // Writes the recording into the temporary file and renames it into
    // place (never over a file that appeared meanwhile, unless replacing was
    // asked for). Empty when it is in place; otherwise one line saying what
    // went wrong and where the recording was kept instead (the temporary
    // file when it is whole, else the user's data folder or the temporary
    // folder), or that it is lost. Once only.
    std::string Write(const std::vector<uint8_t>& bytes);
    // Where the recording is after Write: Path(), the temporary file or the
    // place it was kept instead; empty when it is lost.
    const std::string& WrittenTo() const { return writtenTo_; }

    const std::string& Path() const { return path_; }
    // The temporary file while the game runs (for the tests).
    const std::string& TemporaryPath() const { return temporary_; }

private:
    RecordingTarget() = default;
    void Unlock();

    std::string path_, temporary_, lockPath_, writtenTo_;
    int fd_ = -1, lockFd_ = -1;
    bool lockCreated_ = false;
    bool replace_ = false;
};

// How many bytes the start-up test writes (and keeps) in the temporary file:
// a short recording's worth.
inline constexpr std::size_t kStartupWriteBytes = 4096;

// Keeps a recording that has no place of its own (or cannot be written to
// it) under a new name in the user's data folder
// ($XDG_DATA_HOME/zelko/recordings, else ~/.local/share/zelko/recordings),
// else in the temporary folder: the last part of `name`, or, when that is
// taken, the same with -2, -3 ... before its extension. Never replaces a
// file. The path written, or empty.
std::string KeepElsewhere(const std::string& name, const std::vector<uint8_t>& bytes);

// The size and CRC-32 of a ZELKO.PIC (kMissing when it cannot be read).
PicFingerprint FingerprintOf(const std::string& path);
// The fingerprint of the ZELKO.PIC the game reads, found where the game
// finds it (platform::FindDataFile); when there is none, `missing`, if
// given, names the places looked in.
PicFingerprint FingerprintOfGamePic(std::string* missing = nullptr);
// Whether this build can replay the recording with the ZELKO.PIC the game
// reads: empty, or why not in one line (naming the places looked in when
// there is none).
std::string CheckCompatibleHere(const Recording& recording);

}  // namespace record
