#include "gfx/resource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "state/game_state.h"

namespace {

// Run-time error numbers of the file services.
constexpr int kErrFileNotFound = 2;
constexpr int kErrAccessDenied = 5;
constexpr int kErrDiskRead = 100;

[[noreturn]] void Fail(int code, const std::string& why, const void* where) {
    if (gs.resourceFile > 0) close(gs.resourceFile);
    gs.resourceFile = 0;
    platform::RuntimeError(code, std::string(kResourceName) + ": " + why, where);
}

int ErrorNumber(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG: return kErrFileNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return kErrAccessDenied;
        default: return kErrDiskRead;
    }
}

// What a file that is not a regular one is, for the reason line.
const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a file of an unusual kind";
}

// The game never writes the file, so it asks for reading only: a
// write-protected copy loads. It is looked for in the current folder, then
// beside the program, then in the folder it was installed with. Anything but
// a regular file is refused before the first read: opening does not wait
// for a FIFO's writer, and no read can block on a pipe or a terminal.
void OpenResource(const void* where) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    std::string missing;
    const std::string path = platform::FindDataFile(kResourceName, &missing);
    if (path.empty()) Fail(kErrFileNotFound, missing, where);
    const int fd = open(path.c_str(), kFlags);
    if (fd < 0) {
        const int err = errno;
        Fail(ErrorNumber(err), std::strerror(err) + (path == kResourceName ? "" : " (" + path + ")"), where);
    }
    gs.resourceFile = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0) Fail(ErrorNumber(errno), std::strerror(errno), where);
    if (!S_ISREG(st.st_mode))
        Fail(kErrAccessDenied, std::string("is ") + KindOfFile(st.st_mode) + ", not a regular file", where);
}

void SeekResource(long offset, const void* where) {
    off_t at = lseek(gs.resourceFile, offset, SEEK_SET);
    if (at < 0) Fail(ErrorNumber(errno), std::strerror(errno), where);
    if (at != offset) Fail(kErrDiskRead, "cannot move to byte " + std::to_string(offset), where);
}

void ReadBlock(uint8_t* dest, size_t size, const void* where) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(gs.resourceFile, dest + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(ErrorNumber(errno), std::strerror(errno), where);
        if (n == 0)
            Fail(kErrDiskRead,
                 "too short: the file ends before the end of a block (it must hold " + std::to_string(kResourceSize) +
                     " bytes)",
                 where);
        done += static_cast<size_t>(n);
    }
}

void CloseResource(const void* where) {
    int fd = gs.resourceFile;
    gs.resourceFile = 0;
    if (close(fd) != 0) platform::RuntimeError(kErrDiskRead, std::strerror(errno), where);
}

}  // namespace

void ReadPicture(int picture, uint8_t* dest) {
    const void* where = __builtin_return_address(0);
    OpenResource(where);
    if (picture != 0) SeekResource(kPictureOffset[picture], where);
    ReadBlock(dest, kPictureBytes, where);
    CloseResource(where);
}

void ReadStartupResources() {
    const void* where = __builtin_return_address(0);
    OpenResource(where);
    SeekResource(kSheetOffset, where);
    ReadBlock(gs.spriteSheet, kSheetBytes, where);
    ReadBlock(gs.gamePalette, kPaletteBytes, where);
    ReadBlock(gs.menuPalette, kPaletteBytes, where);
    CloseResource(where);
}
