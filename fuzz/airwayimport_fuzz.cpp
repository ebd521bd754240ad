// Fuzz target: the fix and route import's reading of the waypoint and
// airway sections of a scenery file. The first input byte picks the entry
// (its low bit): 0, the whole import (TBglScanObject::BuildAirwayNetwork)
// over a simulator folder that holds the rest of the input as its one
// scenery file, with the import's files written to a temporary folder; 1,
// ReadWaypointsAndRoutes on the same file opened by OpenSceneryFile.
#include "airwaynet.h"
#include "bglscan.h"
#include "importfuzz.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_file;
TBglScanObject* g_scanner = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& base = importfuzz::Folder();
    for (const char* dir : {"/sim", "/sim/Scenery", "/sim/Scenery/World", "/sim/Scenery/World/scenery", "/out"})
        if (::mkdir((base + dir).c_str(), 0700) != 0) std::abort();
    g_file = base + "/sim/Scenery/World/scenery/nav.bgl";
    g_scanner = new TBglScanObject;
    g_scanner->ImportSimFolder = base + "/sim";
    g_scanner->ImportFolder = base + "/out";
    g_scanner->SystemFolder = base + "/out";
    g_scanner->SimType = stFs2000;
    g_scanner->OnBglErrorEvent = [](TBglScanObject*, uint32_t, const std::string&) {};
    g_scanner->OnShowError = [](const std::string&) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    importfuzz::WriteInput(g_file, data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        // The files of the last run go first: replacing a file by a rename
        // makes the file system write it out, which would be most of the
        // run's time.
        for (const char* file : {airwayfiles::FileList, airwayfiles::JetCache, airwayfiles::JetLegs,
                                 airwayfiles::VictorCache, airwayfiles::VictorLegs, airwayfiles::Waypoints,
                                 airwayfiles::JetList, airwayfiles::VictorList})
            ::unlink(g_scanner->AirwayFilePath(file).c_str());
        const AirwayImportResult r = g_scanner->BuildAirwayNetwork();
        if (r.outcome != AirwayImportResult::Outcome::Imported && r.outcome != AirwayImportResult::Outcome::Failed)
            std::abort();
        if (r.files > 1) std::abort();
        return 0;
    }
    g_scanner->FileToRead = g_file;
    if (g_scanner->OpenSceneryFile() == 0) {
        TWaypointTable table;
        RouteList jets, victors;
        try {
            g_scanner->ReadWaypointsAndRoutes(table, jets, victors);
        } catch (const EBglScanError&) {
        }
    }
    g_scanner->ResetScanState();
    return 0;
}
