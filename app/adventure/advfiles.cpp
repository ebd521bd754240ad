/*
 * Reads and writes the settings file kept beside each plan, and the tool's stored properties for
 * the adventure maker. The adventure record is stored as one binary struct under a single key.
 * Runways, add-ons and the alternate are kept as text values in their own sections, and
 * RepairRecord resets record fields that lie out of range. Numbered lists (write modules, add-ons)
 * are collected with their key numbers and stable-sorted, so file order matters only between equal
 * numbers. InitProperties fills missing tool properties from detected installs and writes what it
 * found back to the settings store.
 */
#include "advfiles.h"
#include "advlists.h"

#include "profile.h"
#include "settings.h"
#include "shell/dialogs.h"
#include "shell/programpaths.h"
#include "shell/startup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <cstring>

namespace adv {

namespace fs = std::filesystem;

std::string SettingsFileFor(const std::string& planPath) {
    // "/plans/trip.pln" gives "/plans/trip.ini".
    fs::path p(planPath);
    p.replace_extension(".ini");
    return p.string();
}

bool LoadRecord(const std::string& settingsFile, AdventureRecord& record) {
    // Resetting first leaves defaults when the read fails. Reading into STORED means RECORD is
    // replaced only when the read succeeds.
    ResetRecord(record);
    AdventureRecord stored;
    krv::Profile file(settingsFile);
    const bool read = file.readStruct(kSettingsSection, kRecordKey, &stored, sizeof stored);
    if (read) {
        record = stored;
        TerminateTexts(record);
    }
    // SettingsFile is set whether or not the read worked, so even a default record names its file.
    SetFieldText(record.SettingsFile, settingsFile);
    return read;
}

bool SaveRecord(const std::string& settingsFile, const AdventureRecord& record, int* error) {
    krv::Profile file(settingsFile);
    // Erasing first leaves only the record key in the section; if the erase fails, nothing is
    // written.
    const bool ok = file.eraseSection(kSettingsSection) &&
                    file.writeStruct(kSettingsSection, kRecordKey, &record, sizeof record);
    // ERROR gets 0 on success, otherwise the profile's last error, or EIO when that is 0, so a
    // failure never reports 0.
    if (error) *error = ok ? 0 : (file.lastError() ? file.lastError() : EIO);
    return ok;
}

int CountRunways(const std::string& settingsFile, const char* section) {
    krv::Profile file(settingsFile);
    int n = 0;
    // Only keys with a non-empty value are counted.
    for (const auto& [key, value] : file.sectionValues(section))
        if (!value.empty()) ++n;
    return n;
}

std::string WriteModuleListPath() { return ProgramEntry(AdventureProgramFolder(), "AdvPlugs.Ini"); }

std::vector<WriteModule> ReadWriteModules(const std::string& listFile) {
    krv::Profile file(listFile);
    std::vector<std::pair<long, WriteModule>> numbered;
    // Example: "1=b.dll,B" and "0=a.dll,A,extra" give a.dll (A) and then b.dll (B); text after a
    // second comma is dropped.
    for (const auto& [key, value] : file.sectionValues("Modules")) {
        char* end = nullptr;
        const long n = std::strtol(key.c_str(), &end, 10);
        // strtol must consume the whole key, so keys such as "x" or "1a" are skipped.
        if (key.empty() || *end) continue;  // keys are "0", "1", ...
        const size_t comma = value.find(',');
        WriteModule m;
        m.path = value.substr(0, comma);
        if (comma != std::string::npos) {
            const size_t next = value.find(',', comma + 1);
            m.description = value.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        }
        // Entries without a path are dropped; a value without a comma keeps an empty description.
        if (!m.path.empty()) numbered.emplace_back(n, std::move(m));
    }
    // stable_sort keeps the file's order among equal numbers.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<WriteModule> out;
    for (auto& e : numbered) out.push_back(std::move(e.second));
    return out;
}

// Read on every call, so a changed store value shows at once.
std::string OutputFolder() { return krv::Settings::Instance().readString(kToolKey, kOutputFolderValue); }

// ---- the rest of the settings file ----

namespace {

// Sets FIELD back to DEF when it lies outside LO..HI; counts the fields set back.
void keepInRange(int32_t& field, int32_t lo, int32_t hi, int32_t def, int& repaired) {
    // Both bounds are inclusive, and an outside value is replaced by DEF, not clamped.
    if (field < lo || field > hi) {
        field = def;
        ++repaired;
    }
}

std::vector<std::string> splitFields(std::string_view value) {
    // There is always at least one field: "" gives one empty field, and "a,,b" gives "a", "", "b".
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        fields.emplace_back(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

// The number of KEY ("<prefix><n>"), or -1.
long keyNumber(const std::string& key, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // The prefix match ignores case and needs at least one character after the prefix: "mod_3"
    // gives 3, while "MOD_" and "MOD_x" give -1.
    if (key.size() <= n || strncasecmp(key.c_str(), prefix, n) != 0) return -1;
    char* end = nullptr;
    const long v = std::strtol(key.c_str() + n, &end, 10);
    // Trailing characters after the number, or a negative number, also give -1.
    return *end || v < 0 ? -1 : v;
}

}  // namespace

int RepairRecord(AdventureRecord& r) {
    // def holds the default that each bad field falls back to.
    AdventureRecord def;
    ResetRecord(def);
    int repaired = 0;
    int32_t v;
    // Packed fields: go through locals.
#define KRV_RANGE(field, lo, hi)                   \
    v = r.field;                                   \
    keepInRange(v, lo, hi, def.field, repaired);   \
    r.field = v;
    // Example: ControllerRate 30 lies outside 0..25, so it becomes def.ControllerRate and repaired
    // rises by one.
    KRV_RANGE(ControllerRate, 0, 25)
    KRV_RANGE(ChatterRate, 0, 10)
    KRV_RANGE(MaxHeadingDeviation, 0, 15)
    KRV_RANGE(MaxSpeedDeviation, 0, 30)
    KRV_RANGE(MaxAltitudeDeviation, 0, 500)
    KRV_RANGE(WeatherConditions, 0, 2)
    KRV_RANGE(OutputFormat, 0, 3)
    KRV_RANGE(BufferSize, 0, 262144)
    KRV_RANGE(DepMinAlt, 0, 18000)
    KRV_RANGE(DepMaxAlt, 0, 18000)
    KRV_RANGE(ArrMinAlt, 0, 18000)
    KRV_RANGE(ArrMaxAlt, 0, 18000)
    KRV_RANGE(MissedApproachAlt, 0, 18000)
    KRV_RANGE(CallsignIndex, 0, 0x7fffffff)
    KRV_RANGE(MinApproachSpeed, 70, 250)
    KRV_RANGE(MaxApproachSpeed, 70, 250)
#undef KRV_RANGE
    if (r.Reliability > 100) {
        // Reliability is checked only against its upper bound.
        r.Reliability = def.Reliability;
        ++repaired;
    }
    // Flags keep their low 16 bits: 0x12345 becomes 0x2345 and counts as one repair.
    const int32_t flags = r.Flags;
    if (flags & ~0xFFFF) {
        r.Flags = flags & 0xFFFF;
        ++repaired;
    }
    // Texts are terminated on every call, and this is not counted as a repair.
    TerminateTexts(r);
    return repaired;
}

std::string FormatRunway(const RunwayEntry& w, bool arrival) {
    // Departure lines have five fields and arrival lines ten, ending with the glide slope as a
    // number; ParseRunway reads them back in the same order.
    if (!arrival) return w.id + "," + w.heading + "," + w.length + "," + w.lat + "," + w.lon;
    return w.id + "," + w.heading + "," + w.length + "," + w.approachDistance + "," + w.approachAltitude + "," +
           w.lat + "," + w.lon + "," + w.ilsFreq + "," + w.ilsType + "," + std::to_string(w.glideSlope);
}

RunwayEntry ParseRunway(std::string_view value, bool arrival) {
    std::vector<std::string> f = splitFields(value);
    // Padding to ten fields turns missing trailing fields into empty strings, so short lines never
    // index out of range.
    f.resize(10);
    RunwayEntry w;
    w.id = f[0];
    w.heading = f[1];
    w.length = f[2];
    if (!arrival) {
        w.lat = f[3];
        w.lon = f[4];
        return w;
    }
    w.approachDistance = f[3];
    w.approachAltitude = f[4];
    w.lat = f[5];
    w.lon = f[6];
    w.ilsFreq = f[7];
    w.ilsType = f[8];
    char* end = nullptr;
    const long gs = std::strtol(f[9].c_str(), &end, 10);
    // A value with no digits, or one outside the 16-bit range, gives 0.
    w.glideSlope = (end != f[9].c_str() && gs >= INT16_MIN && gs <= INT16_MAX) ? int(gs) : 0;
    return w;
}

std::vector<RunwayEntry> ReadRunways(const std::string& settingsFile, const char* section) {
    krv::Profile file(settingsFile);
    // The arrival format is chosen by section name, ignoring case; every other section is read as
    // departures.
    const bool arrival = strcasecmp(section, kArrivalRunways) == 0;
    std::vector<RunwayEntry> out;
    // Empty values are skipped, as in CountRunways.
    for (const auto& [key, value] : file.sectionValues(section))
        if (!value.empty()) out.push_back(ParseRunway(value, arrival));
    return out;
}

std::vector<std::string> ReadAddOns(const std::string& settingsFile) {
    krv::Profile file(settingsFile);
    std::vector<std::pair<long, std::string>> numbered;
    for (const auto& [key, value] : file.sectionValues(kAddOnSection)) {
        // Only "MOD_<n>" keys with a value count, ordered by n; SaveSettingsFile writes them back
        // from MOD_0 upward.
        const long n = keyNumber(key, "MOD_");
        if (n >= 0 && !value.empty()) numbered.emplace_back(n, value);
    }
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& e : numbered) out.push_back(std::move(e.second));
    return out;
}

// Scales: 90 degrees are 5000875 raw latitude units and 360 degrees are 16777216 raw longitude
// units, rounded by nearbyint. Example: 90 degrees of longitude give 4194304, and -180 give
// -8388608.
int32_t RawLatitude(double degrees) { return int32_t(std::nearbyint(degrees / 90.0 * 5000875.0)); }
int32_t RawLongitude(double degrees) { return int32_t(std::nearbyint(degrees * 16777216.0 / 360.0)); }
// The inverse scaling, without rounding: LatitudeOfRaw(5000875) is 90.0.
double LatitudeOfRaw(int32_t raw) { return double(raw) * 90.0 / 5000875.0; }
double LongitudeOfRaw(int32_t raw) { return double(raw) * 360.0 / 16777216.0; }

ReadState ReadAlternate(const std::string& settingsFile, Alternate& alternate) {
    // Cleared first, so Missing, Damaged, and Read without an id all leave an empty alternate.
    alternate = Alternate{};
    krv::Profile file(settingsFile);
    if (!file.sectionExists(kAlternateSection)) return ReadState::Missing;
    Alternate a;
    a.id = file.readString(kAlternateSection, "Id");
    a.name = file.readString(kAlternateSection, "Name");
    // An unreadable number reads as a value no coordinate can have.
    const int32_t bad = INT32_MIN;
    a.lat = file.readInt(kAlternateSection, "Lat", bad);
    a.lon = file.readInt(kAlternateSection, "Lon", bad);
    // Alt has no range check.
    a.alt = file.readInt(kAlternateSection, "Alt", 0);
    // An empty Id means no alternate chosen, and the other keys are then not checked.
    if (a.id.empty()) return ReadState::Read;  // no alternate chosen
    // The coordinate limits are the raw values of plus or minus 90 degrees latitude and 180
    // degrees longitude. The INT32_MIN read from an unreadable number always falls outside them.
    if (a.id.size() > 5 || a.name.size() > 31 || a.lat < -5000875 || a.lat > 5000875 || a.lon < -8388608 ||
        a.lon > 8388608)
        return ReadState::Damaged;
    alternate = a;
    return ReadState::Read;
}

bool WriteAlternate(const std::string& settingsFile, const Alternate& a) {
    krv::Profile file(settingsFile);
    // Erases, then writes in order; the first failure stops the chain and leaves the later keys
    // unwritten.
    return file.eraseSection(kAlternateSection) && file.writeString(kAlternateSection, "Id", a.id) &&
           file.writeString(kAlternateSection, "Name", a.name) && file.writeInt(kAlternateSection, "Lat", a.lat) &&
           file.writeInt(kAlternateSection, "Lon", a.lon) && file.writeInt(kAlternateSection, "Alt", a.alt);
}

std::string AlternateLabel(const Alternate& a) {
    std::string text = "Current alternate: ";
    // Without an id the label ends in "NONE"; coordinates, with two decimals, appear only when a
    // name is set.
    if (a.id.empty()) return text + "NONE";
    text += a.id;
    if (!a.name.empty()) {
        char coords[64];
        std::snprintf(coords, sizeof coords, "%.2f, %.2f", LatitudeOfRaw(a.lat), LongitudeOfRaw(a.lon));
        text += " @ " + a.name + " - " + coords + "at " + std::to_string(a.alt);
    }
    return text;
}

bool SaveSettingsFile(const std::string& settingsFile, const SettingsContent& c, std::string* failedSection) {
    krv::Profile file(settingsFile);
    auto fail = [&](const char* section) {
        if (failedSection) *failedSection = section;
        return false;
    };
    // Sections are written in the order add-ons, record, departures, arrivals, each erased and
    // rewritten. The first failure stops and reports that section, and sections written before it
    // stay replaced.
    if (!file.eraseSection(kAddOnSection)) return fail(kAddOnSection);
    // Add-ons are renumbered MOD_0, MOD_1, ... in vector order.
    for (size_t i = 0; i < c.addOns.size(); ++i)
        if (!file.writeString(kAddOnSection, "MOD_" + std::to_string(i), c.addOns[i])) return fail(kAddOnSection);
    if (!file.eraseSection(kSettingsSection) ||
        !file.writeStruct(kSettingsSection, kRecordKey, &c.record, sizeof c.record))
        return fail(kSettingsSection);
    for (const auto& [section, list] : {std::pair{kDepartureRunways, &c.departures},
                                        std::pair{kArrivalRunways, &c.arrivals}}) {
        if (!file.eraseSection(section)) return fail(section);
        // Compares the pointer taken from the pair, which is kArrivalRunways itself for the
        // arrival entry.
        const bool arrival = section == kArrivalRunways;
        // Runway keys are renumbered "0", "1", ..., so gaps left in the old file disappear.
        int key = 0;
        for (const RunwayEntry& w : *list)
            if (file.writeString(section, std::to_string(key), FormatRunway(w, arrival)))
                ++key;
            else
                return fail(section);
    }
    return true;
}

// ---- the tool's properties ----

namespace {

constexpr const char* kCompilerMissing =
    "APLC32 compiler-package version 3.0 not installed. Please download it from Internet\r"
    "(for example from www.aplc32.example.org or www.adventures.example.net)\r"
    "and install it, otherwise adventures cannot be compiled.";

}  // namespace

Properties InitProperties() {
    krv::Settings& store = krv::Settings::Instance();
    Properties p;
    // An out-of-range stored format is clamped to 0..3 but not written back here.
    p.outputFormat = std::clamp(store.readInt(kToolKey, kOutputFormatValue, 0), 0, 3);

    p.compilerPath = store.readString(kToolKey, kCompilerPathValue);
    // With no stored path, a folder from the compiler's own key gives that folder plus
    // "WAPLC32.EXE", which is saved. Without that folder only a warning is shown and the path
    // stays empty.
    if (p.compilerPath.empty()) {
        const std::string folder = store.readString(kCompilerKey, kCompilerFolderValue);
        if (!folder.empty()) {
            p.compilerPath = WithSlash(folder) + "WAPLC32.EXE";
            store.writeString(kToolKey, kCompilerPathValue, p.compilerPath);
            ShowInfo(FormatQ("WAPLC32 and APLC32 detected in %s", folder));
        } else {
            ShowWarning(kCompilerMissing);
        }
    }

    p.outputFolder = store.readString(kToolKey, kOutputFolderValue);
    if (p.outputFolder.empty()) {
        std::array<std::string, 4> folders;
        // Bit i of the mask marks folders[i] as a found simulator, and the loop takes the highest
        // set bit: mask 0b0101 gives newest 2.
        const int mask = DetectSimulators(folders);
        int newest = -1;
        for (int i = 3; i >= 0 && newest < 0; --i)
            if (mask & (1 << i)) newest = i;
        if (newest < 0) {
            ShowWarning("Flight Simulator doesn't seem to be installed!");
        } else {
            const std::string sim = WithSlash(folders[size_t(newest)]);
            // ADV_FS2002 uses the fs2kadv folder under the simulator's flights folder; other
            // versions use ADV under the simulator folder.
            p.outputFolder = newest == ADV_FS2002 ? ProgramEntry(WithSlash(ProgramEntry(sim, "flights")), "fs2kadv")
                                                  : ProgramEntry(sim, "ADV");
            // The output format follows the detected simulator and is stored together with the
            // folder.
            p.outputFormat = newest;
            store.writeString(kToolKey, kOutputFolderValue, p.outputFolder);
            store.writeInt(kToolKey, kOutputFormatValue, p.outputFormat);
            ShowInfo(QString::fromStdString("Adventure Output directory set to " + p.outputFolder));
        }
    }

    p.bufferSize = store.readInt(kToolKey, kBufferSizeValue, 0);
    // A missing, zero, negative or too-large (over 262144) value is replaced by 65535 and saved.
    if (p.bufferSize <= 0 || p.bufferSize > 262144) {
        p.bufferSize = 65535;
        store.writeInt(kToolKey, kBufferSizeValue, p.bufferSize);
    }
    return p;
}

}  // namespace adv
