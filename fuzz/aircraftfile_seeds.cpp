// Writes the seed corpus of fuzz_aircraftfile: aircraft files of both
// versions and ".FPA" files made with the tests' generator
// (tests/craftdlg/aircraftgen.h).
#include "aircraftgen.h"
#include "binary_seeds.h"

using namespace krvtest;

// Builds one jet record and two copies of it that differ only in name, type and, for the light
// aircraft, cruise speed. It writes them into the folder given as the only argument, as version 2
// and version 1 aircraft files and as ".FPA" files. It returns 2 when that argument is missing.
int main(int argc, char** argv) {
    std::string folder;
    if (!seedFolderArgument(argc, argv, folder)) return 2;

    CraftRec jet;
    jet.name = "Boeing 737-400";
    jet.flags = 1;
    jet.cost = 4200;
    jet.climbRate = 2500;
    jet.climbFuel = 6000;
    jet.climbSpeed = 280;
    jet.maxAltitude = 37000;
    jet.cruiseFuel = 5000;
    jet.cruiseSpeed = 450;
    jet.descentSpeed = 300;
    jet.descentFuel = 2000;
    jet.descentRate = 1800;
    jet.type = 1;
    jet.v1 = 140;
    jet.v2 = 150;
    jet.vr = 145;
    CraftRec prop = jet;
    prop.name = "cessna 182";
    prop.type = 3;
    prop.cruiseSpeed = 140;
    CraftRec turbo = jet;
    turbo.name = "Dash 8";
    turbo.type = 2;

    writeSeed(folder, "v2.kvn", craftFileV2({jet, prop, turbo}, 1, 0x33));
    // A version 2 file that holds no records at all.
    writeSeed(folder, "v2-empty.kvn", craftFileV2({}, 0));
    writeSeed(folder, "v1.kvn", craftFileV1({jet, prop}, {0x00, 0x7F}));
    writeSeed(folder, "v1-plain.kvn", craftFileV1({turbo}));
    writeSeed(folder, "cessna.fpa", fpaFile(prop));
    writeSeed(folder, "long.fpa", fpaFile(jet, 4, 120));
    return 0;
}
