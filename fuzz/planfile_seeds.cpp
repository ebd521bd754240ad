// Writes the seed corpus of fuzz_planfile: plan files made by the program's
// writers (EncodePlanFile, plan::encodePlain) from the tests' plan items
// (tests/support/navitems.h), each behind the byte that picks its reader.
#include "binary_seeds.h"
#include "navitems.h"
#include "plan/plan_internal.h"
#include "planfile.h"
#include "planlz.h"

#include <cstring>

using namespace krvtest;

namespace {

// Puts the mode byte in front of the file, because the target picks its reader by the first byte
// modulo 5; for example behind(2, {a, b}) gives {2, a, b}.
std::vector<uint8_t> behind(uint8_t mode, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out{mode};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Six items from departure airport to destination airport; only the SID VOR and the two NDBs
// (indices 1, 2 and 4) get frequencies, and every item gets the same speed, wind and leg values.
std::vector<PlanItem> route() {
    std::vector<PlanItem> items = {
        planItem(NAV_APT, "KSEA", 47.449, -122.309, 433, "SEATTLE-TACOMA INTL"),
        planItem(NAV_SID_VOR, "SEA", 47.435, -122.31, 5000, "SEATTLE"),
        planItem(NAV_NDB, "AB", 47.5, -122.6, 12000, "ABBEY"),
        planItem(NAV_FIX, "ALPSE", 47.7, -122.9, 31000),
        planItem(NAV_STAR_NDB, "OL", 48.1, -123.2, 9000, "OLYMPIA"),
        planItem(NAV_APT, "KOLM", 46.97, -122.9, 209, "OLYMPIA RGNL"),
    };
    items[1].Freq = 116.8;
    items[2].Freq = 344.5;
    items[4].Freq = 388.0;
    for (PlanItem& p : items) {
        p.GroundSpeed = 310.5;
        p.Speed = 320;
        p.WindSpeed = 25;
        p.WindDir = 270;
        p.LegDist = 42.25;
        p.LegTime = 480;
        p.LegFuel = 900;
    }
    return items;
}

AircraftSpec aircraft() {
    AircraftSpec spec;
    std::memset(&spec, 0, sizeof spec);
    spec.InUse = 1;
    spec.CruiseSpeed = 450;
    spec.CruiseFuel = 5000;
    spec.MaxAltitude = 37000;
    std::strcpy(spec.CraftName, "Boeing 737-400");
    spec.CraftType = 1;
    return spec;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (!seedFolderArgument(argc, argv, folder)) return 2;
    const PlanFileKeys keys = DefaultPlanFileKeys();
    const std::vector<PlanItem> items = route();
    const AircraftSpec spec = aircraft();
    // Packs four small values at bits 25, 21, 16 and 11 into one word, so every encoded file
    // carries the same date field.
    const uint32_t date = (46u << 25) | (3u << 21) | (14u << 16) | (9u << 11);

    const auto full = EncodePlanFile(spec, items.data(), items.size(), date, keys);
    writeSeed(folder, "plan.pln", behind(0, full));
    writeSeed(folder, "plan-sealed.pln", behind(1, full));
    AircraftSpec none;
    std::memset(&none, 0, sizeof none);
    writeSeed(folder, "empty.pln", behind(0, EncodePlanFile(none, nullptr, 0, date, keys)));
    // Mode 1 makes the target recompute the checksums before decoding, so this one-item file with
    // an empty aircraft reaches the blob decoding.
    writeSeed(folder, "one-sealed.pln", behind(1, EncodePlanFile(none, items.data(), 1, date, keys)));

    uint8_t packed[kPackedPlanItemSize];
    PackPlanItem(items[0], packed);
    writeSeed(folder, "item.lz", behind(2, planlz::Compress(packed, sizeof packed)));
    writeSeed(folder, "aircraft.lz",
              behind(2, planlz::Compress(reinterpret_cast<const uint8_t*>(&spec), sizeof spec)));
    const std::vector<uint8_t> zeros(200, 0);
    // A long run of a single byte value, which exercises back references in the decompressor.
    writeSeed(folder, "run.lz", behind(2, planlz::Compress(zeros.data(), zeros.size())));

    // The file list starts with the byte 1 and is followed by the path, including its terminating
    // NUL, because sizeof counts it; mode 3 reads it through decodeFileList at the offset that
    // decodePlain reports.
    std::vector<uint8_t> list = {1};
    const char name[] = "/scenery/world/scenery/nav.bgl";
    list.insert(list.end(), name, name + sizeof name);  // with its NUL
    writeSeed(folder, "second.fpl", behind(3, plan::encodePlain(items.data(), items.size(), list)));
    // The first layout: signature and end of the items, then the items.
    auto first = plan::encodePlain(items.data(), 2, {});
    // Removes the 20 header bytes at offsets 8 to 27 and then writes the layout code at 0 and the
    // total size at 4; with no file list, the size is where the items end.
    first.erase(first.begin() + 8, first.begin() + 28);
    const int32_t layout = plan::kFirstLayout, end = int32_t(first.size());
    std::memcpy(first.data(), &layout, 4);
    std::memcpy(first.data() + 4, &end, 4);
    writeSeed(folder, "first.fpl", behind(3, first));

    // Mode 4 reads the same three files from disk through ReadPlanFile.
    writeSeed(folder, "disk.pln", behind(4, full));
    writeSeed(folder, "disk-second.fpl", behind(4, plan::encodePlain(items.data(), items.size(), list)));
    writeSeed(folder, "disk-first.fpl", behind(4, first));
    return 0;
}
