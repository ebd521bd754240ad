// The aircraft that travels with a plan, exchanged with the aircraft library.
//
// Opening a plan makes the plan's own record the active aircraft: its values
// go into the settings that the plan computation reads, so the plan is
// computed again for the aircraft it was saved with even when the aircraft
// file holds an aircraft of that name with other values. The aircraft file is
// left as it is. While the settings still describe that record (no other
// aircraft was chosen since), saving a plan stores it again.
#include "planfile.h"

#include "settings.h"
#include "settingskey.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace {

// The name of a record: its text up to the NUL, at most 79 characters.
std::string nameOf(const AircraftSpec& spec) {
    return std::string(spec.CraftName, strnlen(spec.CraftName, sizeof spec.CraftName - 1));
}

// The name without trailing blanks and control characters, as the aircraft
// list compares names.
std::string trimmedName(const AircraftSpec& spec) {
    std::string name = nameOf(spec);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
    return name;
}

// The record's performance values under the names the plan computation reads
// ("CruiseAlt" is the aircraft's maximum altitude).
std::array<std::pair<const char*, int32_t>, 9> performanceOf(const AircraftSpec& s) {
    // Copied out first: the record's fields are packed, not to be bound to
    // references.
    const int32_t maxAltitude = s.MaxAltitude, cruiseFuel = s.CruiseFuel, cruiseSpeed = s.CruiseSpeed,
                  descentFuel = s.DescentFuel, descentRate = s.DescentRate,
                  descentSpeed = s.DescentSpeed, climbRate = s.ClimbRate, climbSpeed = s.ClimbSpeed,
                  climbFuel = s.ClimbFuel;
    return {{{"CruiseAlt", maxAltitude},
             {"CruiseFuel", cruiseFuel},
             {"CruiseSpeed", cruiseSpeed},
             {"DescentFuel", descentFuel},
             {"DescentRate", descentRate},
             {"DescentSpeed", descentSpeed},
             {"ClimbRate", climbRate},
             {"ClimbSpeed", climbSpeed},
             {"ClimbFuel", climbFuel}}};
}

// True when the settings describe SPEC as the active aircraft.
bool settingsDescribe(krv::Settings& settings, const AircraftSpec& spec) {
    if (settings.readString(krv::SettingsKey, "CraftName") != nameOf(spec)) return false;
    for (const auto& [name, value] : performanceOf(spec))
        if (settings.getString(krv::SettingsKey, name) != std::to_string(value)) return false;
    return true;
}

// The index of the aircraft named like SPEC in the aircraft file, or -1.
int indexInAircraftFile(const AircraftSpec& spec) {
    const std::string name = trimmedName(spec);
    int found = -1;
    InitAircraftEngine();
    if (CraftLoadFromFile() != 0) {
        AircraftSpec entry;
        for (int i = 0; found < 0; ++i) {
            std::memset(&entry, 0, sizeof entry);
            if (GetAircraftSpec(i, &entry) == 0) break;
            if (trimmedName(entry) == name) found = i;
        }
    }
    DoneAircraftEngine();
    return found;
}

class CraftdlgAircraft final : public AircraftExchange {
public:
    bool activeAircraft(AircraftSpec& spec) override {
        if (fromPlan_ && settingsDescribe(krv::Settings::Instance(), *fromPlan_)) {
            spec = *fromPlan_;
            return true;
        }
        fromPlan_.reset();
        std::memset(&spec, 0, sizeof spec);
        InitAircraftEngine();
        const bool loaded = CraftLoadFromFile() != 0;
        if (loaded) GetAircraftSpec(GetActiveAircraft(), &spec);
        DoneAircraftEngine();
        return loaded;
    }

    // Writes the settings of SPEC; "ActiveCraft" names the aircraft of the
    // same name in the aircraft file and is left alone when there is none. A
    // record without a name or not in use (the empty record of a plan saved
    // without an aircraft) changes nothing.
    void setActiveAircraft(const AircraftSpec& spec) override {
        AircraftSpec record = spec;
        record.CraftName[sizeof record.CraftName - 1] = 0;
        if (record.InUse != 1 || trimmedName(record).empty()) return;
        krv::Settings& settings = krv::Settings::Instance();
        bool ok = settings.writeString(krv::SettingsKey, "CraftName", nameOf(record));
        for (const auto& [name, value] : performanceOf(record))
            ok = ok && settings.writeString(krv::SettingsKey, name, std::to_string(value));
        const int index = indexInAircraftFile(record);
        if (ok && index >= 0)
            ok = settings.writeString(krv::SettingsKey, "ActiveCraft", std::to_string(index));
        if (ok) fromPlan_ = record;
    }

private:
    std::optional<AircraftSpec> fromPlan_;  // the record the last opened plan made active
};

}  // namespace

AircraftExchange& DefaultAircraftExchange() {
    static CraftdlgAircraft exchange;
    return exchange;
}
