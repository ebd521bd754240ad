// A file in a private temporary folder that each fuzz input is written to,
// for readers that take a path.
#pragma once
#include "fuzzfiles.h"

#include <cstdint>
#include <string>

class FuzzInputFile {
public:
    explicit FuzzInputFile(const char* name)
        : folder_(krvfuzz::scratchFolder("input")), path_(folder_ + "/" + name) {}

    // Replaces the file's contents by DATA[0..SIZE).
    const std::string& write(const uint8_t* data, size_t size) {
        krvfuzz::writeInput(path_, data, size);
        return path_;
    }

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_, path_;
};
