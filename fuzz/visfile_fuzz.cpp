// Fuzz target: the FS98 scenery library files.
//
// The first input byte picks the reader, the rest is the file:
//   even: a VIS file, read by ReadVisAreas (both lists; list B entries read
//         the BSTINFO file of the folder they name);
//   odd:  a BSTINFO file, read by ReadBstInfoTitle.
// Windows paths in a VIS file resolve inside a Wine prefix of our own, where
// "C:\Area\" holds a BSTINFO file, so list B reaches a real title.
#include "fuzzfiles.h"
#include "scenerygen.h"
#include "scenerylib.h"

#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string g_folder;    // the scratch folder
std::string g_visPath;   // where a VIS input goes
std::string g_areaDir;   // where a BSTINFO input goes ("...\" form)
std::string g_areaFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = krvfuzz::scratchFolder("visfile");
    // Settings and the Wine prefix stay inside the scratch folder.
    setenv("KORVANE_SETTINGS", (g_folder + "/settings").c_str(), 1);
    const std::string prefix = g_folder + "/prefix";
    setenv("WINEPREFIX", prefix.c_str(), 1);
    const std::string area = prefix + "/drive_c/Area";
    std::string mk = "mkdir -p '" + area + "' '" + g_folder + "/bst'";
    if (std::system(mk.c_str()) != 0) std::abort();
    const krvtest::Bytes title = krvtest::bstInfo("Fuzz area");
    std::ofstream(area + "/BSTINFO", std::ios::binary)
        .write(reinterpret_cast<const char*>(title.data()), std::streamsize(title.size()));

    g_visPath = g_folder + "/WORLD.VIS";
    g_areaDir = g_folder + "/bst/";
    g_areaFile = g_folder + "/bst/BSTINFO";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool bst = data[0] & 1;
    ++data;
    --size;
    if (bst) {
        krvfuzz::writeInput(g_areaFile, data, size);
        TVisFileScanEngine vis;
        const std::string title = vis.ReadBstInfoTitle(g_areaDir);
        // The title is the text from byte 24 up to its NUL or the end.
        if (title.size() > (size > 24 ? size - 24 : 0) &&
            title != "Missing BstInfo File: This directory might fail scan!")
            std::abort();
        if (title.find('\0') != std::string::npos) std::abort();
        return 0;
    }
    krvfuzz::writeInput(g_visPath, data, size);
    SceneryAreaList areas;
    ReadVisAreas(g_visPath, areas, "C:\\FS98");
    if (areas.Titles.size() != areas.AreaPaths.size()) std::abort();
    for (const std::string& p : areas.AreaPaths)
        if (p.size() > 511) std::abort();  // a record holds 511 characters and the NUL
    for (const std::string& t : areas.Titles)
        if (t.size() > 511) std::abort();
    return 0;
}
