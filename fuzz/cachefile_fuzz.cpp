// Fuzz target: cache files, read by CacheReadFromFile into an emptied
// navaid database. Each input is the whole file.
#include "binary_tempfile.h"
#include "navengine.h"

#include <memory>

namespace {
std::unique_ptr<FuzzInputFile> g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitBglArray(16);
    g_file = std::make_unique<FuzzInputFile>("NAV.DAT");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ClearBglArray();
    CacheReadFromFile(g_file->write(data, size).c_str());
    // Every navaid taken has a type and a position.
    const int n = GetBglItemsCount();
    BglItem item;
    for (int i = 0; i < n; ++i) {
        GetBglItem(&item, i);
        if (item.Type <= 0 || item.Lat == 0.0 || item.Lon == 0.0) __builtin_trap();
    }
    return 0;
}
