// Whole-file reading shared by the library and the tool.
#pragma once
#include <cstdio>
#include <vector>

// The whole file at PATH, or false when it cannot be read.
inline bool ReadFileBytes(const char* path, std::vector<unsigned char>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
