// zelko-mkpic: draws ZELKO.PIC, the game's pictures, sprites and palettes.
//   zelko-mkpic OUT            writes the resource file OUT
//   zelko-mkpic --preview DIR  writes PNG previews into DIR
//   zelko-mkpic --icons DIR HEADER  writes the desktop icons into DIR and
//                                   the window's icon into HEADER
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "artwork.h"
#include "icons.h"
#include "preview.h"

namespace {

constexpr const char* kUsage =
    "usage: zelko-mkpic OUT | zelko-mkpic --preview DIR | zelko-mkpic --icons DIR HEADER\n"
    "Draws ZELKO.PIC, the game's pictures, sprites and palettes, into OUT;\n"
    "--preview writes PNG previews of them into DIR; --icons writes the\n"
    "desktop icons into DIR and the window's icon into HEADER.\n";

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if ((first == "--help" || first == "-h") && argc == 2) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (first == "--icons" && argc == 4) {
        std::string error;
        if (mkpic::WriteIcons(mkpic::DrawArtwork(), argv[2], argv[3], &error)) return 0;
        std::fprintf(stderr, "zelko-mkpic: %s\n", error.c_str());
        return 1;
    }
    const bool preview = first == "--preview";
    // A word that starts with '-' is an option, never the file to write.
    if ((preview && argc != 3) || (!preview && argc != 2) || first.empty() || (!preview && first[0] == '-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const mkpic::Artwork art = mkpic::DrawArtwork();
    std::string error;
    if (preview) {
        std::error_code ec;
        std::filesystem::create_directories(argv[2], ec);
    }
    const bool ok = preview ? mkpic::WritePreviews(art, argv[2], &error)
                            : mkpic::WriteResourceFile(argv[1], mkpic::ResourceBytes(art), &error);
    if (!ok) {
        std::fprintf(stderr, "zelko-mkpic: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
