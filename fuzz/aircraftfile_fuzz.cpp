// Fuzz target: aircraft files. Each input is decoded as "AIRCRAFT.KVN"
// (either version; the signature decides) and as a FltPln 4.0 ".FPA" file.
// A decoded aircraft file must survive being written and read back.
#include "aircraftfile.h"

#include <cstring>

using namespace krv::aircraft;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AircraftFileData file;
    const DecodeStatus status = DecodeAircraftFile(data, size, file);
    if (status == DecodeStatus::Version1 || status == DecodeStatus::Version2) {
        if (file.active < 0 || (file.active > 0 && size_t(file.active) >= file.records.size()))
            __builtin_trap();
        const std::vector<uint8_t> bytes = EncodeAircraftFile(file);
        AircraftFileData again;
        if (DecodeAircraftFile(bytes.data(), bytes.size(), again) != DecodeStatus::Version2 ||
            again.records.size() != file.records.size() || again.active != file.active)
            __builtin_trap();
    }
    AircraftSpec spec;
    if (DecodeFpa(data, size, spec) && spec.CraftName[sizeof spec.CraftName - 1] != 0) __builtin_trap();
    return 0;
}
