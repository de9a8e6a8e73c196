/*
 * Writes RGB pixels as a PNG through libpng, whose errors do not come back as return values:
 * OnError stores the reason and jumps to the setjmp in WritePng, which frees the structs.
 * WritePngFile adds the file handling around it.
 */
#include "platform/picture/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// libpng reports its errors here; the message is kept and the write unwinds
// through the jump buffer.
void OnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    // A failed fwrite leaves errno with the system's reason (disk full).
    *error = errno ? std::strerror(errno) : message;
    // libpng requires that its error handler does not return.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(std::FILE* file, int width, int height, const uint8_t* rgb, std::string& error) {
    // Cleared so that OnError does not report a stale reason from an earlier call.
    errno = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only here, so a full disk can first show up now.
    if (std::fflush(file) != 0 || std::ferror(file)) {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    // A 320 x 200 picture needs exactly 192000 bytes.
    if (rgb.size() != static_cast<std::size_t>(width) * height * 3) return false;
    const std::string tmp = path + ".tmp";
    std::FILE* file = std::fopen(tmp.c_str(), "wb");
    if (!file) return false;
    std::string error;
    bool ok = WritePng(file, width, height, rgb.data(), error);
    // fclose stands first so that the file is closed even after a failed write.
    ok = std::fclose(file) == 0 && ok;
    // A failed write skips the rename, leaving the file already at `path` untouched.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
