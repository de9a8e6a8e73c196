#include "record/recording_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/data_files.h"
#include "platform/platform.h"
#include "record/checksum.h"

namespace record {

namespace {

// The whole file, up to `limit` bytes and one more (to tell a file that is
// too large); false with errno set when it cannot be read. Only a regular
// file is read: a FIFO or a terminal would make the reader wait for ever.
bool ReadUpTo(const std::string& path, std::size_t limit, std::vector<uint8_t>& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    out.clear();
    uint8_t chunk[65536];
    bool ok = true;
    while (out.size() <= limit) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return ok;
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Decoded LoadRecording(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadUpTo(path, kMaxFileBytes, bytes))
        return {.recording = {}, .error = errno == EINVAL ? "not a regular file" : std::strerror(errno)};
    return Decode(bytes);
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Which of the game's own files `st` is, or null: ZELKO.PIC in every place
// the game looks for it, and the program itself.
const char* GameFileKind(const struct stat& st) {
    std::vector<std::string> pictures = {platform::FindDataFile("ZELKO.PIC", nullptr), "ZELKO.PIC"};
    if (const std::string folder = platform::RunningProgramFolder(); !folder.empty())
        pictures.push_back(folder + "/ZELKO.PIC");
    if (const std::string folder = platform::InstalledDataFolder(); !folder.empty())
        pictures.push_back(folder + "/ZELKO.PIC");
    struct stat other {};
    for (const std::string& picture : pictures)
        if (!picture.empty() && stat(picture.c_str(), &other) == 0 && SameFile(st, other))
            return "the game's artwork ZELKO.PIC";
    if (stat("/proc/self/exe", &other) == 0 && SameFile(st, other)) return "the game's program";
    return nullptr;
}

const char* KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// A new file of a unique name beside `path` (path.XXXXXX), readable as an
// ordinary file; -1 with errno set when none can be made.
int CreateTemporary(const std::string& path, std::string& name) {
    name = path + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // mkostemp makes it private; a recording is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0644 & ~mask);
    return fd;
}

// Renames without replacing anything that is there (EEXIST then).
int RenameNew(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    // A file system (or C library) without it: a hard link fails on an
    // existing name too.
    if (link(from.c_str(), to.c_str()) != 0) return -1;
    unlink(from.c_str());
    return 0;
}

// Writes `bytes` over the file from its start, cuts it there and flushes it.
bool Rewrite(int fd, const std::vector<uint8_t>& bytes) {
    return lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes.data(), bytes.size()) &&
           ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

}  // namespace

std::string WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, bool replace) {
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return std::string("cannot create a file beside it: ") + std::strerror(errno);
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(temporary.c_str());
        return std::strerror(written ? errno : writeErrno);
    }
    if ((replace ? rename(temporary.c_str(), path.c_str()) : RenameNew(temporary, path)) != 0) {
        const int renameErrno = errno;
        unlink(temporary.c_str());
        return std::strerror(renameErrno);
    }
    return {};
}

std::string KeepElsewhere(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::vector<std::string> folders;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        folders.push_back(std::string(data) + "/zelko/recordings");
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        folders.push_back(std::string(home) + "/.local/share/zelko/recordings");
    const char* tmp = std::getenv("TMPDIR");
    folders.push_back(tmp && tmp[0] == '/' ? tmp : "/tmp");
    const std::string base = name.substr(name.find_last_of('/') + 1);
    // "game.zrec", "game-2.zrec": the number goes before the extension, so
    // the name still says what the file is.
    const std::size_t dot = base.find_last_of('.');
    const std::size_t stem = dot == std::string::npos || dot == 0 ? base.size() : dot;
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        for (int n = 1; n < 100; ++n) {
            const std::string numbered =
                n == 1 ? base : base.substr(0, stem) + "-" + std::to_string(n) + base.substr(stem);
            const std::string path = folder + "/" + numbered;
            const std::string error = WriteFileAtomically(path, bytes, false);
            if (error.empty()) return path;
            if (error != std::strerror(EEXIST)) break;
        }
    }
    return {};
}

std::unique_ptr<RecordingTarget> RecordingTarget::Open(const std::string& path, Existing existing, std::string& error) {
    std::unique_ptr<RecordingTarget> target(new RecordingTarget);
    target->path_ = path;
    target->replace_ = existing == Existing::Replace;

    // What is there now: nothing, or a regular file that may be replaced.
    struct stat there {};
    if (lstat(path.c_str(), &there) == 0) {
        if (!S_ISREG(there.st_mode)) {
            error = std::string("is ") + KindOf(there.st_mode) + "; a recording replaces only a regular file";
            return nullptr;
        }
        if (const char* kind = GameFileKind(there)) {
            error = std::string("is ") + kind + "; a recording never replaces it";
            return nullptr;
        }
        if (!target->replace_) {
            error = "already exists; --record-overwrite replaces it";
            return nullptr;
        }
    } else if (errno != ENOENT) {
        error = std::string("cannot record there: ") + std::strerror(errno);
        return nullptr;
    }

    // One game at a time records to a name: the lock FILE.lock, made here
    // unless it is there (left by a game that was killed), and locked.
    target->lockPath_ = path + ".lock";
    for (int attempt = 0;; ++attempt) {
        target->lockCreated_ = true;
        int fd = open(target->lockPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) {
            target->lockCreated_ = false;
            fd = open(target->lockPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT && attempt < 10) continue;  // gone meanwhile
        }
        if (fd < 0) {
            error = std::string("cannot write there: ") + std::strerror(errno);
            return nullptr;
        }
        struct stat held {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            error = "cannot record there: " + target->lockPath_ + " is " + KindOf(held.st_mode);
            return nullptr;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int lockErrno = errno;
            if (target->lockCreated_) unlink(target->lockPath_.c_str());
            close(fd);
            error = lockErrno == EWOULDBLOCK ? "another game is recording to it"
                                             : "cannot lock " + target->lockPath_ + ": " + std::strerror(lockErrno);
            return nullptr;
        }
        // The game that held it may have removed it just before: then the
        // name is another file's (or none), and the lock is taken afresh.
        struct stat named {};
        if (stat(target->lockPath_.c_str(), &named) == 0 && SameFile(named, held)) {
            target->lockFd_ = fd;
            break;
        }
        close(fd);
        if (attempt >= 10) {
            error = "cannot lock " + target->lockPath_ + ": it keeps changing";
            return nullptr;
        }
    }

    // The start-up write test: real bytes, flushed to the disk and kept, so
    // that a full disk or a read-only folder shows now, and the space of a
    // short recording is held until the end.
    target->fd_ = CreateTemporary(path, target->temporary_);
    if (target->fd_ < 0) {
        target->temporary_.clear();
        error = std::string("cannot write there: ") + std::strerror(errno);
        return nullptr;
    }
    const std::vector<uint8_t> trial(kStartupWriteBytes, 0);
    if (!WriteAll(target->fd_, trial.data(), trial.size()) || fsync(target->fd_) != 0) {
        error = std::string("cannot write there: ") + std::strerror(errno);
        return nullptr;  // the destructor removes the temporary file and the lock
    }
    return target;
}

RecordingTarget::~RecordingTarget() {
    if (fd_ >= 0) {
        close(fd_);
        unlink(temporary_.c_str());
    }
    Unlock();
}

void RecordingTarget::Unlock() {
    if (lockFd_ < 0) return;
    // Removed only by the game that made it, and only while it is still
    // the file locked.
    struct stat held {
    }, named{};
    if (lockCreated_ && fstat(lockFd_, &held) == 0 && stat(lockPath_.c_str(), &named) == 0 && SameFile(held, named))
        unlink(lockPath_.c_str());
    close(lockFd_);
    lockFd_ = -1;
}

std::string RecordingTarget::Write(const std::vector<uint8_t>& bytes) {
    if (fd_ < 0) return "cannot write the recording " + path_ + " twice";
    const bool written = Rewrite(fd_, bytes);
    const int writeErrno = errno;
    const bool closed = close(fd_) == 0;
    const int closeErrno = errno;
    fd_ = -1;
    std::string line;
    if (written && closed) {
        // Into place, unless something that is not a regular file took the
        // name meanwhile, or any file did and replacing was not asked for.
        struct stat there {};
        int placed = -1, placeErrno = 0;
        if (lstat(path_.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
            placeErrno = EEXIST;
        } else {
            placed = replace_ ? rename(temporary_.c_str(), path_.c_str()) : RenameNew(temporary_, path_);
            placeErrno = errno;
        }
        writtenTo_ = placed == 0 ? path_ : temporary_;
        if (placed != 0)
            line = "cannot put the recording in place as " + path_ + " (" + std::strerror(placeErrno) +
                   "); it is kept as " + temporary_;
    } else {
        unlink(temporary_.c_str());
        const std::string why = std::strerror(written ? closeErrno : writeErrno);
        const std::string kept = KeepElsewhere(path_, bytes);
        writtenTo_ = kept;
        line = "cannot write the recording " + path_ + " (" + why + "); " +
               (kept.empty() ? std::string("nowhere else could take it either, it is lost") : "it is kept as " + kept);
    }
    Unlock();
    return line;
}

PicFingerprint FingerprintOfGamePic(std::string* missing) {
    const std::string path = platform::FindDataFile("ZELKO.PIC", missing);
    return path.empty() ? PicFingerprint{} : FingerprintOf(path);
}

std::string CheckCompatibleHere(const Recording& recording) {
    std::string missing;
    const PicFingerprint here = FingerprintOfGamePic(&missing);
    std::string error = CheckCompatible(recording, here);
    if (!error.empty() && !missing.empty()) return "recorded with a ZELKO.PIC, which is " + missing;
    return error;
}

PicFingerprint FingerprintOf(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadUpTo(path, UINT32_MAX - 1, bytes)) return {};
    return {static_cast<uint32_t>(bytes.size()), Crc32(bytes)};
}

}  // namespace record
