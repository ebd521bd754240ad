// Fuzz target: aircraft files. Each input is written to a file and read as
// "AIRCRAFT.KVN" (ReadAircraftFile: either version, the signature decides)
// and as a FltPln 4.0 ".FPA" file (ReadFpaFile). An aircraft file that was
// read must survive being encoded and decoded again.
#include "aircraftfile.h"
#include "binary_tempfile.h"

#include <memory>

using namespace krv::aircraft;

namespace {
std::unique_ptr<FuzzInputFile> g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = std::make_unique<FuzzInputFile>(kAircraftFileName);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = g_file->write(data, size);
    AircraftFileData file;
    bool version1 = false;
    if (!ReadAircraftFile(path, file, &version1)) {
        if (file.active < 0 || (file.active > 0 && size_t(file.active) >= file.records.size()))
            __builtin_trap();
        const std::vector<uint8_t> bytes = EncodeAircraftFile(file);
        AircraftFileData again;
        if (DecodeAircraftFile(bytes.data(), bytes.size(), again) != DecodeStatus::Version2 ||
            again.records.size() != file.records.size() || again.active != file.active)
            __builtin_trap();
    }
    AircraftSpec spec;
    if (!ReadFpaFile(path, spec) && spec.CraftName[sizeof spec.CraftName - 1] != 0) __builtin_trap();
    return 0;
}
