// Writes the seed corpus of fuzz_advsettings into the folder given: settings
// files written by the adventure maker's own writers (the record, add-ons,
// runways of both kinds and an alternate airport), one with the record
// only, and a write module list.
#include "advfiles.h"
#include "importfuzz.h"
#include "profile.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_advsettings_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    adv::SettingsContent content;
    adv::ResetRecord(content.record);
    content.record.ControllerRate = 12;
    adv::SetFieldText(content.record.SituationFile, "C:\\FS2000\\Flights\\Seattle.FLT");
    content.addOns = {"C:\\Adv\\Tower.apl", "Ground.apl"};
    adv::RunwayEntry dep;
    dep.id = "16L";
    dep.heading = "163";
    dep.length = "11900";
    dep.lat = "47.4638";
    dep.lon = "-122.3081";
    adv::RunwayEntry arr = dep;
    arr.id = "10R";
    arr.approachDistance = "10";
    arr.approachAltitude = "2000";
    arr.ilsFreq = "111.30";
    arr.ilsType = "ILS";
    arr.glideSlope = 3;
    content.departures = {dep};
    content.arrivals = {arr, arr};

    const std::string full = folder + "/full.ini";
    adv::Alternate alternate{"KPDX", "PORTLAND INTL", adv::RawLatitude(45.5887), adv::RawLongitude(-122.5975), 31};
    bool ok = adv::SaveSettingsFile(full, content) && adv::WriteAlternate(full, alternate);
    ok = ok && adv::SaveRecord(folder + "/record.ini", content.record);

    const std::string list = folder + "/AdvPlugs.Ini";
    krv::Profile modules(list);
    ok = ok && modules.writeString("Modules", "0", "C:\\Adv\\fs2000.dll,FS2000 adventure,1") &&
         modules.writeString("Modules", "1", "fs98.so,FS98 adventure");
    return ok ? 0 : 1;
}
