// Fuzz target: INI text (krv::Profile) and the scenery library "scenery.cfg"
// read through it.
//
// Each input is the whole file. It is read through every reading entry point
// (sections, keys, values, integers, the structure form), then as a
// scenery.cfg by ReadSceneryCfgAreas, then, for one input in four, edited once: the first value found
// is written to another key and must read back as written, and erasing that
// key must leave nothing of it.
#include "fuzzfiles.h"
#include "profile.h"
#include "scenerylib.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_path;

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = krvfuzz::scratchFolder("profile");
    setenv("KORVANE_SETTINGS", (folder + "/settings").c_str(), 1);
    setenv("WINEPREFIX", (folder + "/prefix").c_str(), 1);
    g_path = folder + "/scenery.cfg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krvfuzz::writeInput(g_path, data, size);

    std::string firstValue, firstSection;
    bool haveValue = false;
    {
        krv::Profile ini(g_path);
        const std::vector<std::string> sections = ini.sections();
        for (const std::string& section : sections) {
            check(ini.sectionExists(section));
            for (const auto& [key, value] : ini.sectionValues(section)) {
                check(ini.keyExists(section, key));
                check(ini.readString(section, key, "?") == value);
                ini.readInt(section, key, -1);
                std::vector<uint8_t> bytes(value.size() / 2 + 1);
                ini.readStruct(section, key, bytes.data(), value.size() >= 2 ? value.size() / 2 - 1 : 0);
                if (!haveValue) {
                    firstValue = value;
                    firstSection = section;
                    haveValue = true;
                }
            }
        }
    }

    SceneryAreaList areas;
    ReadSceneryCfgAreas(g_path, areas);
    check(areas.Titles.size() == areas.AreaPaths.size());

    if (haveValue && krvfuzz::oneIn(4, data, size)) {
        krv::Profile ini(g_path);
        const std::string key = "FuzzWritten";
        if (ini.writeString(firstSection, key, firstValue)) {
            check(ini.readString(firstSection, key, "?") == firstValue);
            check(ini.eraseKey(firstSection, key));
            check(!ini.keyExists(firstSection, key));
        }
    }
    return 0;
}
