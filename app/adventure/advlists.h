// The small files that the adventure maker window keeps in the program
// folder ("ProgramPath"): the callsign list "callsign.ini", the chatter
// combination files (".WCF", one sound file name per line) with the default
// "DEFAULT.WCF", and the weather module list "WEATHER.LST".
#pragma once
#include <string>
#include <vector>

namespace adv {

// The program folder of the adventure maker: "ProgramPath" with a trailing
// "/" (the system folder when the setting is empty).
std::string AdventureProgramFolder();

// ---- callsigns ----

// One line of "callsign.ini": the description, a comma, the sound file name.
struct CallsignLine {
    std::string name;   // up to 30 characters
    std::string sound;  // e.g. "FSAIR.WAV"
};
inline constexpr const char* kCallsignFileName = "callsign.ini";
// Writes the 34 default callsigns to PATH when there is no such file; false
// when it was missing and could not be written.
bool EnsureCallsignFile(const std::string& path);
// The lines of PATH (lines without a comma are left out).
std::vector<CallsignLine> ReadCallsignFile(const std::string& path);
// Sorts LINES (ignoring case) and writes them to PATH; false on failure.
bool WriteCallsignFile(const std::string& path, std::vector<CallsignLine> lines);
// The file column of a sound file name: the name up to its first ".".
std::string CallsignFileColumn(const std::string& sound);

// ---- chatter combination files ----

inline constexpr int kMaxChatterEntries = 2048;
inline constexpr const char* kDefaultChatterName = "DEFAULT.WCF";
// Writes "T001.Wav" ... "T080.Wav" to PATH when there is no such file.
bool EnsureDefaultChatter(const std::string& path);
// The chatter list of PATH: its lines upper-cased and trimmed, the first
// 2048 lines, duplicates and empty lines dropped. Empty when unreadable.
std::vector<std::string> ReadChatterFile(const std::string& path);
// One entry per line; false when the file could not be written.
bool WriteChatterFile(const std::string& path, const std::vector<std::string>& entries);

struct ChatterAddResult {
    int added = 0;
    bool limitReached = false;  // stopped at kMaxChatterEntries
    bool duplicates = false;    // some names were in the list already
};
// Appends FILES (upper-cased) to LIST, skipping names already in it and
// stopping when the list holds kMaxChatterEntries entries.
ChatterAddResult AddChatter(std::vector<std::string>& list, const std::vector<std::string>& files);

// ---- weather modules ----

inline constexpr const char* kWeatherListName = "WEATHER.LST";
// Writes the default weather module line (install folder + the default
// module, a comma and "Default weather dialog") when there is no such file.
bool EnsureWeatherList(const std::string& path, const std::string& installFolder);

}  // namespace adv
