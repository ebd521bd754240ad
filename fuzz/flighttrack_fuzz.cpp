// Fuzz target: the simulator's flight track files (FLTREC), read by
// ReadFlightTrack. Each input is the whole file; every whole 80-byte record
// must give one entry and the rest must be counted as left over.
#include "binary_tempfile.h"
#include "flighttrack.h"

#include <memory>

namespace {
std::unique_ptr<FuzzInputFile> g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = std::make_unique<FuzzInputFile>("FLTREC.DAT");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FlightTrackFile track = ReadFlightTrack(g_file->write(data, size));
    if (track.status != FlightTrackFile::Read || track.entries.size() != size / kTrackRecordSize ||
        track.leftover != size % kTrackRecordSize)
        __builtin_trap();
    for (size_t i = 0; i < track.entries.size(); ++i) {
        const int32_t number = track.entries[i].Number;
        if (number != int32_t(i)) __builtin_trap();
    }
    return 0;
}
