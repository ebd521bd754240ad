// Shared pieces of the import readers' fuzz targets: a folder of the
// target's own under /tmp and the input written there as a file, for the
// readers that take a path.
#pragma once
#include "fuzzfiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace importfuzz {

// A new folder below /tmp, made once per process.
inline const std::string& Folder() {
    static const std::string folder = krvfuzz::scratchFolder("imp");
    return folder;
}

// Writes SIZE bytes at DATA as PATH (replacing it); aborts when it cannot,
// as a run that feeds a reader nothing proves nothing.
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    krvfuzz::writeInput(path, data, size);
}

// The seed writers' file output.
inline bool WriteSeed(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace importfuzz
