/*
 * Draws all the artwork in memory, flattens it to one block of bytes and puts that on disk.
 * DrawArtwork fills an Artwork, ResourceBytes joins its parts in file order, and WriteResourceFile
 * stores the bytes it is given without checking their layout.
 */
#include "artwork.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pictures/credits_picture.h"
#include "pictures/field_picture.h"
#include "pictures/menu_picture.h"
#include "pictures/sprites.h"

namespace mkpic {

Artwork DrawArtwork() {
    Artwork art;
    art.menuPicture = DrawMenuPicture();
    art.fieldPicture = DrawFieldPicture();
    art.creditsPicture = DrawCreditsPicture();
    // The sheet is drawn from the menu picture, so that picture must be finished first.
    art.sheet = DrawSpriteSheet(art.menuPicture);
    art.gamePalette = BuildGamePalette();
    art.menuPalette = BuildMenuPalette();
    return art;
}

std::vector<uint8_t> ResourceBytes(const Artwork& art) {
    std::vector<uint8_t> out;
    out.reserve(kResourceFileSize);
    auto append = [&out](const auto& block) { out.insert(out.end(), block.begin(), block.end()); };
    // The append order alone sets the layout and must follow the offsets in artwork.h: three
    // pictures of 64000 bytes put the sheet at 192000.
    append(art.menuPicture.pixels);
    append(art.fieldPicture.pixels);
    append(art.creditsPicture.pixels);
    append(art.sheet.pixels);
    append(art.gamePalette);
    append(art.menuPalette);
    return out;
}

bool WriteResourceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* errorText) {
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        *errorText = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Saved now because fclose may change errno; a failed write is reported ahead of a failed
    // close.
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        *errorText = "cannot write " + tmp + ": " + std::strerror(written ? errno : writeErrno);
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        *errorText = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace mkpic
