// Writes the seed corpus of fuzz_colortable into the folder given: colour
// tables made by ColorTable itself (new, with combinations, with a deleted
// record) and a plain dBase table written by krv::dbf::Writer.
#include "colortable.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_colortable_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string empty = folder + "/empty.dbf", some = folder + "/combinations.dbf",
                      other = folder + "/plain.dbf";
    for (const std::string& p : {empty, some, other}) std::remove(p.c_str());

    ColorTable t;
    if (!t.open(empty)) return 1;

    ColorTable c;
    if (!c.open(some)) return 1;
    ColorSet set = DefaultColorSet;
    c.store("Night", set);
    set.MapBackGroundColor = TColor(0x80000000u);  // top bit set: written unsigned
    set.MapColor = -1;
    c.store("Blue sky", set);
    c.store("Night", set, 0);  // the first one deleted, not packed

    krv::dbf::Writer w;
    if (!w.create(other, {{"NAME", 'C', 8, 0}, {"GRID", 'N', 4, 0}, {"ACTIVE", 'L', 1, 0}}, 2, {1999, 12, 31}))
        return 1;
    w.append({"ONE", "12345", "T"});  // overflows its field
    w.append({"TWO", "-1"});
    w.finish();
    return 0;
}
