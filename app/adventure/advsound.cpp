/*
 * Checks that a file opens and starts with "RIFF" and has "WAVE" at bytes 8 to 11, then logs its
 * path and keeps it as the last played; nothing is sounded.
 */
#include "advsound.h"

#include <QtGlobal>

#include <cstring>
#include <fstream>

namespace adv {

namespace {
std::string lastPlayed;
}

bool PlaySoundFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[12] = {};
    if (!in.read(header, sizeof header)) return false;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
    lastPlayed = path;
    qInfo("sound: %s", path.c_str());
    return true;
}

const std::string& LastPlayedSound() { return lastPlayed; }

}  // namespace adv
