// The files of the adventure maker that the generation reads and writes:
// the per-plan settings file (the record in [SETTINGS] "Flags", the runway
// sections), the write module list "AdvPlugs.Ini" and the adventure tool's
// properties. Only what the generation needs is here; the window adds the
// rest of the settings file around it.
#pragma once
#include "advrecord.h"

#include <string>
#include <vector>

namespace adv {

// Section and key names of the settings file.
inline constexpr const char* kSettingsSection = "SETTINGS";
inline constexpr const char* kRecordKey = "Flags";
inline constexpr const char* kDepartureRunways = "DEPARTURE_RWY";
inline constexpr const char* kArrivalRunways = "ARRIVAL_RWY";

// The adventure tool's key and its properties.
inline constexpr const char* kToolKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon\\Venturon";
inline constexpr const char* kOutputFolderValue = "AdvOutPut";

// The settings file of the plan file PLANPATH: its extension replaced by
// ".ini" (added when it has none).
std::string SettingsFileFor(const std::string& planPath);

// Resets RECORD to the defaults, then reads the stored record of the
// settings file SETTINGSFILE into it; SettingsFile is set to SETTINGSFILE
// either way. False when the file holds no readable record (missing, wrong
// size or checksum): the defaults stay.
bool LoadRecord(const std::string& settingsFile, AdventureRecord& record);

// Erases [SETTINGS] and writes RECORD as "Flags" in the structure form.
// False (and errno in *ERROR) when the file could not be written.
bool SaveRecord(const std::string& settingsFile, const AdventureRecord& record, int* error = nullptr);

// The number of installed runways of SECTION (kDepartureRunways,
// kArrivalRunways): its keys that hold a value.
int CountRunways(const std::string& settingsFile, const char* section);

// One entry of the write module list.
struct WriteModule {
    std::string path;
    std::string description;
};
// The write module list: "AdvPlugs.Ini" in the program folder.
std::string WriteModuleListPath();
// [Modules] of LISTFILE in key order: the path is the text before the first
// comma, the description the text after it up to the next comma. Entries
// without a path are left out.
std::vector<WriteModule> ReadWriteModules(const std::string& listFile);

// The adventure output folder ("AdvOutPut" of the tool's key).
std::string OutputFolder();

}  // namespace adv
