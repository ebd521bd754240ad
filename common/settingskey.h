// The registry key that holds every persistent setting of Korvane.
#pragma once

namespace krv {

inline constexpr const char* SettingsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon\\Korvane\\2.8";

}  // namespace krv
