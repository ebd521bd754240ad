// Writes the seed corpus of fuzz_visfile into the folder given: VIS files
// with both lists and BSTINFO files, made by the tests' scenery generator.
// Each file starts with the byte that picks its reader (0 VIS, 1 BSTINFO).
#include "scenerygen.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace krvtest;

namespace {

void write(const std::string& folder, const std::string& name, uint8_t kind, const Bytes& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.put(char(kind));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_visfile_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    write(folder, "both-lists.vis", 0,
          visFile({{1, 2, "=:\\=\\Scenery\\World\\*.bgl", "World"}, {0, 7, "D:\\Addon\\*.bgl", "Addon"}},
                  {{3, "C:\\Area\\Scenery", "C:\\Area\\"}, {4, "E:\\Missing", "E:\\Missing\\"}}));
    write(folder, "list-a.vis", 0, visFile({{1, 1, "C:\\FS98\\Scenery\\*.bgl", "Default"}}, {}, 5));
    write(folder, "list-b.vis", 0, visFile({}, {{9, "C:\\Area", "C:\\Area\\"}}, 3, true));
    write(folder, "title.bst", 1, bstInfo("Fuzz area"));
    write(folder, "open-title.bst", 1, bstInfo("Cut at the end", false));
    return 0;
}
