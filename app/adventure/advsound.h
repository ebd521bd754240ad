// Playing a sound file (PlaySound of the design). The build carries no
// audio back end, so playing checks that the file opens and is a RIFF WAVE
// file, and reports its name instead of sounding it.
#pragma once
#include <string>

namespace adv {

// False when PATH cannot be opened or is no WAVE file (nothing played).
bool PlaySoundFile(const std::string& path);
// The file the last successful PlaySoundFile played ("" before the first).
const std::string& LastPlayedSound();

}  // namespace adv
