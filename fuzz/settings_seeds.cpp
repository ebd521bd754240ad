// Writes the seed corpus of fuzz_settings into the folder given: settings
// files written by the store itself (every kind of value, a long binary
// value that wraps, escapes, sub-keys) and a Wine registry file of the form
// Wine writes.
#include "colorset.h"
#include "settings.h"
#include "settingskey.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_settings_seeds FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path work = folder / "store.tmp";
    fs::remove_all(work);
    {
        krv::Settings s(work);
        const std::string key = krv::SettingsKey;
        s.writeString(key, "InstalledTo", "/opt/korvane/");
        s.writeString(key, "PlanPath", "C:\\Plans\\\"quoted\"\nsecond line");
        s.writeInt(key, "AltitudeMode", -2);
        s.writeInt(key, "ZoomLevel", 7);
        s.writeString(key, "ManualSpeed", " 280 ");
        WriteColorSet(s, DefaultColorSet);
        s.writeValue(key, "", {uint32_t(krv::ValueType::ExpandString), "%HOME%\\x"});
        s.writeValue(key, "Odd", {7, std::string("\x01\x02", 2)});
        s.writeString(key + "\\InitialDirs", "Plan", "D:\\Flights");
        s.writeString("HKCU\\Software\\Other", "Name", "value");
        s.createKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty");
    }
    fs::copy_file(work / "registry.reg", folder / "registry.reg", fs::copy_options::overwrite_existing);
    fs::remove_all(work);

    // A Wine system.reg: doubled backslashes, C escapes, "\x" units, a
    // continued hex list and a time stamp after each key.
    std::ofstream(folder / "system.reg", std::ios::binary)
        << "WINE REGISTRY Version 2\n"
           ";; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
           "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\8.0] 1700000000\n"
           "#time=1da0b0c0d0e0f00\n"
           "\"EXE Path\"=\"C:\\\\Program Files\\\\Microsoft Games\\\\FS2002\"\n"
           "\"Bytes\"=hex:01,02,\\\n  03\n"
           "\"Count\"=dword:00000003\n\n"
           "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\7.0] 1700000000\n"
           "\"path\"=str(2):\"C:\\\\FS2000\\\\Caf\\x00e9 \\\"x\\\" \\xd83d\\xde00\\101\"\n"
           "\"CdPath\"=\"D:\\\\\"\n";
    return 0;
}
