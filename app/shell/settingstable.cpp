/*
 * Holds the table of named settings, each with its kind and default, and routes reads and writes
 * through the Settings singleton under SettingsKey. The one-argument readers look a name up with
 * Find and use the table default. The two-argument readers take the caller's default instead. The
 * sub-key helpers address SettingsKey joined with a sub-key name. Every write goes straight to the
 * store and returns its success.
 */
#include "settingstable.h"

#include "settings.h"
#include "settingskey.h"
#include "winpath.h"

#include <iterator>

namespace settings {

namespace {

using enum Kind;

// Where readers differ, the table holds the plan window's default (the
// window that owns the value); the others pass their own: "UseTocBod" false
// in the engine; "ManualAltitude" 10000 when adding from the map or the
// search window, 9000 in the engine; "ManualSpeed" 280 in the plan window's
// leg-speed lookup and in the engine; "CraftName" "UnNamed" in the engine;
// "IpcFlyToUpdateTime" 10 in the fly-to command.
constexpr Entry kTable[] = {
    {"FirstRun", Bool, 0, nullptr},
    {"SplashScreen", Bool, 1, nullptr},
    {"InstalledTo", Text, 0, ""},
    {"FsPath", Text, 0, ""},
    {"PlanPath", Text, 0, ""},
    {"ProgramPath", Text, 0, ""},
    {"PluginsPath", Text, 0, ""},
    {"ShowTips", Bool, 0, nullptr},
    {"LargeSymbols", Bool, 0, nullptr},
    {"SymbolTransition", Int, 6, nullptr},
    {"PlanOnly", Bool, 0, nullptr},
    {"AverageDistance", Int, 200, nullptr},
    {"MaxDeviation", Int, 22, nullptr},
    {"UseNdb", Int, 1, nullptr},
    {"GenGps", Int, 1, nullptr},
    {"ShowJRoutes", Bool, 0, nullptr},
    {"ShowVAwys", Bool, 0, nullptr},
    {"FontIndex", Int, 0, nullptr},
    {"FontSize", Int, 8, nullptr},
    {"ViewApt", Bool, 0, nullptr},
    {"ViewAtis", Bool, 0, nullptr},
    {"ViewVor", Bool, 0, nullptr},
    {"ViewIls", Bool, 0, nullptr},
    {"ViewNdb", Bool, 0, nullptr},
    {"ViewZones", Bool, 0, nullptr},
    {"ViewFlat", Bool, 0, nullptr},
    {"ViewGrid", Bool, 0, nullptr},
    {"ViewCC", Bool, 0, nullptr},
    {"ViewRound", Bool, 0, nullptr},
    {"ViewId", Bool, 0, nullptr},
    {"ViewFreq", Bool, 0, nullptr},
    {"ViewGps", Bool, 0, nullptr},
    {"ViewIms", Bool, 0, nullptr},
    {"ViewMms", Bool, 0, nullptr},
    {"ViewOms", Bool, 0, nullptr},
    {"ViewRwy", Bool, 0, nullptr},
    {"ReadRwy", Bool, 0, nullptr},
    {"ViewMap", Bool, 0, nullptr},
    {"Colors", Bytes, 0, nullptr},
    {"UseTocBod", Bool, 1, nullptr},
    {"AltitudeMode", Int, 0, nullptr},
    {"ManualAltitude", Int, 26000, nullptr},
    {"SpeedMode", Int, 0, nullptr},
    {"ManualSpeed", Int, 250, nullptr},
    {"CraftName", Text, 0, ""},
    {"ActiveCraft", Int, -1, nullptr},
    {"ClimbRate", Int, 0, nullptr},
    {"ClimbSpeed", Int, 0, nullptr},
    {"ClimbFuel", Int, 0, nullptr},
    {"CruiseAlt", Int, 10000, nullptr},
    {"CruiseSpeed", Int, 0, nullptr},
    {"CruiseFuel", Int, 0, nullptr},
    {"DescentRate", Int, 0, nullptr},
    {"DescentSpeed", Int, 0, nullptr},
    {"DescentFuel", Int, 0, nullptr},
    {"IpcMapUpdateTime", Int, 5, nullptr},
    {"IpcFlyToUpdateTime", Int, 5, nullptr},
    {"IpcAutoPilot", Bool, 0, nullptr},
};

// The singleton is fetched on every call; nothing is cached here.
krv::Settings& store() { return krv::Settings::Instance(); }

// For example, "InitialDirs" gives SettingsKey followed by "\InitialDirs".
std::string subKeyPath(std::string_view subKey) { return std::string(krv::SettingsKey) + "\\" + std::string(subKey); }

}  // namespace

// A span over the static table, valid for the whole run.
std::span<const Entry> Table() { return kTable; }

// A linear, case-insensitive search; with no match the caller falls back to 0, false or "".
const Entry* Find(std::string_view name) {
    for (const Entry& e : kTable)
        if (krv::EqualNoCase(e.name, name)) return &e;
    return nullptr;
}

// Booleans are stored as integers, so a caller's default is passed as 1 or 0, and any non-zero
// stored value reads true.
bool ReadBool(std::string_view name, bool def) { return store().readInt(krv::SettingsKey, name, def ? 1 : 0) != 0; }

int32_t ReadInt(std::string_view name, int32_t def) { return store().readInt(krv::SettingsKey, name, def); }

bool ReadBool(std::string_view name) {
    const Entry* e = Find(name);
    // The entry's kind is not checked; only its number matters. A missing "SplashScreen" reads
    // true from its default 1, and a name not in the table reads false.
    return ReadBool(name, e && e->number != 0);
}

int32_t ReadInt(std::string_view name) {
    const Entry* e = Find(name);
    // A missing "ManualAltitude" reads 26000. Windows with another default use the two-argument
    // form.
    return ReadInt(name, e ? e->number : 0);
}

std::string ReadString(std::string_view name) {
    const Entry* e = Find(name);
    // Only entries with a non-null text have a text default; every other entry, and any unknown
    // name, defaults to "".
    return store().readString(krv::SettingsKey, name, e && e->text ? e->text : "");
}

// Writes 1 or 0, matching how ReadBool reads the value.
bool WriteBool(std::string_view name, bool value) { return store().writeInt(krv::SettingsKey, name, value ? 1 : 0); }

bool WriteInt(std::string_view name, int32_t value) { return store().writeInt(krv::SettingsKey, name, value); }

bool WriteString(std::string_view name, std::string_view value) {
    return store().writeString(krv::SettingsKey, name, value);
}

std::string ReadSubKeyString(std::string_view subKey, std::string_view name) {
    // No default is passed, so a missing value yields whatever readString returns without one.
    return store().readString(subKeyPath(subKey), name);
}

bool WriteSubKeyString(std::string_view subKey, std::string_view name, std::string_view value) {
    return store().writeString(subKeyPath(subKey), name, value);
}

}  // namespace settings
