// Writing seed files for the binary readers' fuzz targets.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Creates or truncates FOLDER/NAME and writes BYTES into it unchanged, in binary mode.
inline void writeSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Takes the single argument as FOLDER and returns true; with any other count it prints usage with
// argv[0] ("seeds" when argc is 0) and returns false.
inline bool seedFolderArgument(int argc, char** argv, std::string& folder) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "seeds");
        return false;
    }
    folder = argv[1];
    return true;
}
