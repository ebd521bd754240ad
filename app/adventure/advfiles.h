// The files of the adventure maker: the per-plan settings file (the record
// in [SETTINGS] "Flags", the runway sections, the add-ons in [MODULES], the
// alternate airport in [Alternate]), the write module list "AdvPlugs.Ini"
// and the adventure tool's properties.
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

inline constexpr const char* kAddOnSection = "MODULES";
inline constexpr const char* kAlternateSection = "Alternate";

// The adventure tool's key and its properties.
inline constexpr const char* kToolKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon\\Venturon";
inline constexpr const char* kOutputFolderValue = "AdvOutPut";
inline constexpr const char* kCompilerPathValue = "AplcPath";
inline constexpr const char* kOutputFormatValue = "OutputFormat";
inline constexpr const char* kBufferSizeValue = "BufferSize";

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

// ---- the rest of the settings file ----

// Sets every number of RECORD that lies outside the range the window can
// show back to its default, clears the Flags bits no switch owns and
// terminates the text fields. Returns how many fields were set back.
int RepairRecord(AdventureRecord& record);

// An installed runway; every field is the text as entered, except the
// glide slope. Departure runways use identifier, heading, length, latitude
// and longitude only.
struct RunwayEntry {
    std::string id, heading, length;
    std::string approachDistance, approachAltitude;  // arrival only
    std::string lat, lon;
    std::string ilsFreq, ilsType;  // arrival only
    int glideSlope = 0;            // arrival only
    bool operator==(const RunwayEntry&) const = default;
};
// The value of a runway key: the fields separated by commas (departure:
// identifier, heading, length, latitude, longitude; arrival: identifier,
// heading, length, approach distance, approach altitude, latitude,
// longitude, ILS frequency, ILS type, glide slope).
std::string FormatRunway(const RunwayEntry& runway, bool arrival);
// The fields of VALUE in that order; a missing field reads as empty, a
// missing or unreadable glide slope as 0.
RunwayEntry ParseRunway(std::string_view value, bool arrival);
// Every runway of SECTION, in file order (keys without a value left out).
std::vector<RunwayEntry> ReadRunways(const std::string& settingsFile, const char* section);
// The add-on source files of [MODULES] ("MOD_0", "MOD_1", ...) in key order.
std::vector<std::string> ReadAddOns(const std::string& settingsFile);

// The alternate airport of [Alternate]. Latitude and longitude are raw
// values: latitude raw = round(latitude / 90 * 5000875), longitude raw =
// round(longitude * 16777216 / 360).
struct Alternate {
    std::string id;    // up to 5 characters; empty: no alternate
    std::string name;  // up to 31 characters
    int32_t lat = 0, lon = 0;
    int32_t alt = 0;   // feet
    bool operator==(const Alternate&) const = default;
};
int32_t RawLatitude(double degrees);
int32_t RawLongitude(double degrees);
double LatitudeOfRaw(int32_t raw);
double LongitudeOfRaw(int32_t raw);
enum class ReadState { Missing, Read, Damaged };
// Reads [Alternate] into ALTERNATE (cleared first). Damaged: the section is
// there but its identifier is too long or its coordinates lie outside the
// earth; ALTERNATE stays cleared then.
ReadState ReadAlternate(const std::string& settingsFile, Alternate& alternate);
// Erases [Alternate] and writes ALTERNATE. False when the file could not be
// written.
bool WriteAlternate(const std::string& settingsFile, const Alternate& alternate);
// "Current alternate: " and the identifier; with a name, " @ " name " - "
// latitude ", " longitude "at " altitude (coordinates with two decimals,
// converted back from the raw values); "NONE" without an alternate.
std::string AlternateLabel(const Alternate& alternate);

// Everything the window writes into the settings file.
struct SettingsContent {
    AdventureRecord record;
    std::vector<std::string> addOns;
    std::vector<RunwayEntry> departures, arrivals;
};
// Writes CONTENT section by section: [MODULES] erased and one "MOD_" key per
// add-on, [SETTINGS] erased and "Flags", then [DEPARTURE_RWY] and
// [ARRIVAL_RWY] erased and rewritten (keys counting only successful
// writes). Stops at the first section that cannot be written: false, and
// its name in *FAILEDSECTION; what was written before stays.
bool SaveSettingsFile(const std::string& settingsFile, const SettingsContent& content,
                      std::string* failedSection = nullptr);

// ---- the tool's properties ----

struct Properties {
    std::string compilerPath;  // "AplcPath"
    std::string outputFolder;  // "AdvOutPut"
    int outputFormat = 0;      // "OutputFormat", 0..3
    int bufferSize = 65535;    // "BufferSize"
};
// The compiler package's own key and its value naming its folder.
inline constexpr const char* kCompilerKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\APLC32\\3.0";
inline constexpr const char* kCompilerFolderValue = "InstalledTo";
// Reads the properties and completes them as on the window's creation:
// the compiler path from the compiler's own key when empty (announced),
// or a warning that the compiler is missing; the output folder and format
// from the newest installed simulator when the folder is empty
// (announced), or a warning that no simulator is installed; a buffer size
// of 0 becomes 65535. What was completed is stored.
Properties InitProperties();

}  // namespace adv
