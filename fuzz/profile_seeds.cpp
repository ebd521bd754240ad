// Writes the seed corpus of fuzz_profile into the folder given: scenery.cfg
// files made by the tests' generator and INI files written by krv::Profile
// itself (structure form, integers, quoted values, several copies of a
// section).
#include "profile.h"
#include "scenerygen.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using namespace krvtest;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_profile_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::ofstream(folder + "/scenery.cfg", std::ios::binary)
        << sceneryCfg({
               {"Area.001", "Abc Scenery", "scenedb\\abc", ""},
               {"Area.002", "On the CD", "", "[FS2000CD]\\Scenery\\Xyz"},
               {"Area.003", "Rooted", "\\\\Addon\\Scenery", ""},
               {"Area.004", "Elsewhere", "E:\\Other", ""},
               {"Area.005", "Remote only", "", "  \\\\server\\share\\x  ", false},
               {"General2", "Not an area", "x", ""},
           });

    const std::string ini = folder + "/written.ini";
    std::remove(ini.c_str());
    krv::Profile p(ini);
    const uint8_t bytes[] = {0x0A, 0x0B, 0xFF, 0x00};
    p.writeStruct("Window", "Placement", bytes, sizeof bytes);
    p.writeInt("Window", "Left", -120);
    p.writeString("Window", "Hex", "$7FFFFFFF");
    p.writeString("Plugins", "Name", "  blanks kept  ");
    p.writeString("Plugins", "Quoted", "\"already quoted\"");
    p.writeString("Area.010", "Title", "Second");
    p.writeString("Area.010", "Local", "C:\\Scenery\\Second");
    std::ofstream(ini, std::ios::binary | std::ios::app) << "; a comment\r\n[window]\r\nTop=0x10\r\n[damaged\r\n";
    return 0;
}
