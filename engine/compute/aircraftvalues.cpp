// The aircraft and mode values of the plan computation, read from the
// settings store at every computation (the aircraft dialog and the plan
// window write them).
#include "compute/compute_internal.h"

#include "settings.h"
#include "settingskey.h"

namespace compute {

AircraftValues readAircraftValues() {
    krv::Settings& s = krv::Settings::Instance();
    const char* key = krv::SettingsKey;
    AircraftValues a;
    auto get = [&](const char* name, int def) { return s.readInt(key, name, def); };
    a.climbSpeed = get("ClimbSpeed", 0);
    a.climbRate = get("ClimbRate", 0);
    a.climbFuel = get("ClimbFuel", 0);
    a.cruiseSpeed = get("CruiseSpeed", 0);
    a.cruiseFuel = get("CruiseFuel", 0);
    a.descentSpeed = get("DescentSpeed", 0);
    a.descentRate = get("DescentRate", 0);
    a.descentFuel = get("DescentFuel", 0);
    a.cruiseAlt = get("CruiseAlt", 10000);
    a.altitudeMode = get("AltitudeMode", 0);
    a.speedMode = get("SpeedMode", 0);
    a.useTocBod = get("UseTocBod", 0);
    a.manualSpeed = get("ManualSpeed", 280);
    a.manualAltitude = get("ManualAltitude", 9000);
    return a;
}

}  // namespace compute
