// Fuzz target: the scanner's decoding of a scenery file's contents.
//
// Each input is decoded as the whole readable contents of one file, once as
// FS2000 scenery and once as FS98 scenery (which adds the runway search),
// with duplicate removal on. Records go to /dev/null; "MAGVAR.DB" to a
// temporary folder.
#include "bglscan.h"
#include "navengine.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TBglScanObject> g_scanner;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitBglArray(16);
    InitMvTable(0);
    // One airport in the database, so that the duplicate test has work.
    BglItem apt{};
    apt.Type = NAV_APT;
    apt.Lat = 10;
    apt.Lon = 10;
    AddBglItem(&apt);
    SetDuplicateMode(1);

    char folder[] = "/tmp/krvfuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_scanner = std::make_unique<TBglScanObject>();
    g_scanner->SystemFolder = folder;
    g_scanner->FileToRead = "fuzz.bgl";
    g_scanner->OnBglErrorEvent = [](TBglScanObject*, uint32_t, const std::string&) {};
    g_scanner->OnShowError = [](const std::string&) {};
    g_scanner->CreateOutputFile("/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (TSimType sim : {stFs2000, stFs98}) {
        g_scanner->ClearDuplicateLists();
        g_scanner->SimType = sim;
        g_scanner->ScanBuffer(data, size);
    }
    return 0;
}
