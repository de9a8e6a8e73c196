// Recordings on disk: read with every check of the format, written so that
// the final name only ever holds a whole file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/recording.h"

namespace record {

// The file's recording, or one line naming what is wrong with it (also when
// it cannot be read). Reads no more than a recording may hold.
Decoded LoadRecording(const std::string& path);

// Writes to a temporary file beside `path`, flushes it to the disk and
// renames it into place; on failure removes the temporary file and returns
// one line naming the problem, else an empty string.
std::string WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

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
