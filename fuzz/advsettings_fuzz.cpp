// Fuzz target: the adventure maker's settings file, each input as the whole
// file, read as the window reads it on opening a plan: the stored record
// (LoadRecord, then RepairRecord), the runway counts and runways of both
// sections, the add-ons, the alternate airport and its label, and the same
// bytes as the write module list "AdvPlugs.Ini" (ReadWriteModules).
#include "advfiles.h"
#include "importfuzz.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = importfuzz::Folder() + "/plan.ini";
    importfuzz::WriteInput(path, data, size);
    static AdventureRecord record;
    adv::LoadRecord(path, record);
    adv::RepairRecord(record);
    if (adv::RepairRecord(record) != 0) std::abort();  // repaired once is repaired
    for (const char* section : {adv::kDepartureRunways, adv::kArrivalRunways}) {
        const int count = adv::CountRunways(path, section);
        const std::vector<adv::RunwayEntry> runways = adv::ReadRunways(path, section);
        if (int(runways.size()) != count) std::abort();
        for (const adv::RunwayEntry& r : runways) (void)adv::FormatRunway(r, section == adv::kArrivalRunways);
    }
    (void)adv::ReadAddOns(path);
    adv::Alternate alternate;
    if (adv::ReadAlternate(path, alternate) != adv::ReadState::Read && !(alternate == adv::Alternate{})) std::abort();
    (void)adv::AlternateLabel(alternate);
    (void)adv::ReadWriteModules(path);
    return 0;
}
