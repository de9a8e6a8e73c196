#include "record/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::string WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::string("cannot create a file beside it: ") + std::strerror(errno);
    // mkostemp makes it private; a recording is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0644 & ~mask);
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(temporary.c_str());
        return std::strerror(written ? errno : writeErrno);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        unlink(temporary.c_str());
        return std::strerror(renameErrno);
    }
    return {};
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
